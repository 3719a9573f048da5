#pragma once

#include <QString>
#include <memory>

class QSettings;

// How a walk paces itself and whether it tries a failed page again; remembered between runs.
enum class PagePace { None, OneSecond, ThreeSeconds, RandomTwoToFive };

class WalkSettings
{
public:
    // The user's settings file; a path instead (tests) keeps them there.
    explicit WalkSettings(const QString &filePath = {});
    ~WalkSettings();

    PagePace pace() const;
    void setPace(PagePace pace);
    bool retryOnError() const;
    void setRetryOnError(bool on);
    // The folder files were saved to last (exports, the chart); empty before the first save.
    QString saveFolder() const;
    void setSaveFolder(const QString &folder);

private:
    std::unique_ptr<QSettings> m_settings;
};
