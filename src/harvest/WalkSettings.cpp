/*
 * Keeps a walk's pace, retry choice and last save folder in a QSettings store, each under a key of
 * its own. The getters supply a default where nothing is stored, and each setter syncs at once, so
 * a change does not wait for the object's end.
 */
#include "harvest/WalkSettings.h"

#include <QSettings>

namespace {
const QString paceKey = QStringLiteral("walk/pace");
const QString retryKey = QStringLiteral("walk/retryOnError");
const QString saveFolderKey = QStringLiteral("files/saveFolder");
}

WalkSettings::WalkSettings(const QString &filePath)
    : m_settings(filePath.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("Vantorel"), QStringLiteral("Vantorel"))
                                    : std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

WalkSettings::~WalkSettings() = default;

PagePace WalkSettings::pace() const
{
    const int value = m_settings->value(paceKey, 0).toInt();
    // The stored number is the enumerator's position, so reordering PagePace changes what saved
    // settings mean. A number outside 0 to 3 reads as None.
    return value >= 0 && value <= int(PagePace::RandomTwoToFive) ? PagePace(value) : PagePace::None;
}

void WalkSettings::setPace(PagePace pace)
{
    m_settings->setValue(paceKey, int(pace));
    m_settings->sync();
}

bool WalkSettings::retryOnError() const
{
    return m_settings->value(retryKey, false).toBool();
}

void WalkSettings::setRetryOnError(bool on)
{
    m_settings->setValue(retryKey, on);
    m_settings->sync();
}

QString WalkSettings::saveFolder() const
{
    return m_settings->value(saveFolderKey).toString();
}

void WalkSettings::setSaveFolder(const QString &folder)
{
    m_settings->setValue(saveFolderKey, folder);
    m_settings->sync();
}

const PaceEntry &paceEntry(PagePace pace)
{
    for (const PaceEntry &entry : paceTable) {
        if (entry.pace == pace)
            return entry;
    }
    // Reached only for a value with no entry in the table.
    return paceTable[0];
}
