#pragma once

#include <QString>
#include <memory>

class QSettings;

// How a walk paces itself and whether it tries a failed page again; remembered between runs.
enum class PagePace { None, OneSecond, ThreeSeconds, RandomTwoToFive };

// Every pace as both faces name it: the command line's word, the menu's text, the wait in milliseconds (from, to).
struct PaceEntry
{
    PagePace pace;
    const char *word;
    const char *menuText;
    int fromMs;
    int toMs;
};
inline constexpr PaceEntry paceTable[] = {{PagePace::None, "none", "无", 0, 0},
                                          {PagePace::OneSecond, "1", "1 秒", 1000, 1000},
                                          {PagePace::ThreeSeconds, "3", "3 秒", 3000, 3000},
                                          {PagePace::RandomTwoToFive, "random", "随机 2–5 秒", 2000, 5000}};
const PaceEntry &paceEntry(PagePace pace);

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
