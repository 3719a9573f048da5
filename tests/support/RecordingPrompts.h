/*
 * Stands in for the user in window tests: each prompt is written to one list and answered at once
 * from values the test set beforehand. Answers come from queues used up in order, from single
 * values that stay the same, or from a function that sees the proposal. Where nothing was
 * prepared, most prompts count as cancelled, while confirming says yes and a choice takes its
 * default. A test sets the answers first, runs the window's action, then reads what was shown.
 */
#pragma once

#include "app/UserPrompts.h"

#include <QStringList>
#include <deque>
#include <functional>

// Answers the window's boxes and dialogs without showing anything, and remembers what was asked.
class RecordingPrompts : public UserPrompts
{
public:
    // The fields hold whatever the prompt has to say: "confirm" has no caption, and "save" puts
    // the file filter in caption and the offered name in text. Later prompts add the kinds "open",
    // "folder", "text", "cookies" and "rule".
    struct Shown
    {
        QString kind; // "error", "warning", "confirm", "choose", "information", "save"
        QString caption;
        QString text;
    };

    void showError(QWidget *, const QString &caption, const QString &text) override
    {
        shown.push_back({QStringLiteral("error"), caption, text});
    }
    void showWarning(QWidget *, const QString &caption, const QString &text) override
    {
        shown.push_back({QStringLiteral("warning"), caption, text});
    }
    bool confirm(QWidget *, const QString &text) override
    {
        shown.push_back({QStringLiteral("confirm"), QString(), text});
        return confirmAnswer;
    }
    // The buttons are kept apart from the entry, and only those of the latest choice. A prepared
    // answer is returned without checking it against the number of buttons.
    int choose(QWidget *, const QString &caption, const QString &text, const QStringList &buttons,
               int defaultButton) override
    {
        shown.push_back({QStringLiteral("choose"), caption, text});
        choiceButtons = buttons;
        if (chooseAnswers.empty())
            return defaultButton;
        const int answer = chooseAnswers.front();
        chooseAnswers.pop_front();
        return answer;
    }
    void showInformation(QWidget *, const QString &caption, const QString &text) override
    {
        shown.push_back({QStringLiteral("information"), caption, text});
    }
    std::optional<QString> saveFileName(QWidget *, const QString &filter, const QString &defaultName) override
    {
        shown.push_back({QStringLiteral("save"), filter, defaultName});
        // Runs after the prompt is recorded but before an answer is picked, so the function can
        // change the window's state or even queue the answer.
        if (whileSaveAsked)
            whileSaveAsked();
        // An empty queue and a queued empty value differ: the first falls back to
        // acceptOfferedName, the second is a cancel even when that is set.
        if (saveAnswers.empty())
            return acceptOfferedName ? std::optional<QString>(defaultName) : std::nullopt;
        const auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    std::optional<QString> openFileName(QWidget *, const QString &caption, const QString &) override
    {
        shown.push_back({QStringLiteral("open"), caption, QString()});
        // The three prompts using next() differ only in their kind and queue, so answers for
        // files, folders and texts cannot be mixed up.
        return next(openAnswers);
    }
    std::optional<QString> folderToWrite(QWidget *, const QString &caption) override
    {
        shown.push_back({QStringLiteral("folder"), caption, QString()});
        return next(folderAnswers);
    }
    std::optional<QString> askText(QWidget *, const QString &caption, const QString &label) override
    {
        shown.push_back({QStringLiteral("text"), caption, label});
        return next(textAnswers);
    }
    std::optional<BrowserSessionGiven> browserCookies(QWidget *) override
    {
        shown.push_back({QStringLiteral("cookies"), QString(), QString()});
        // Not used up: asking twice gives the same session twice.
        return cookiesAnswer;
    }
    std::optional<PublicDraw::Rule> askDrawRule(QWidget *, const PublicDraw::Rule &proposal,
                                                const QStringList &threads) override
    {
        // Recorded as the rule's readable text, so a test can compare the proposal as words.
        shown.push_back({QStringLiteral("rule"), QString(), PublicDraw::ruleText(proposal)});
        ruleThreads = threads;
        // Calling an empty std::function would throw, so no function set means cancelled.
        if (!ruleAnswer)
            return std::nullopt;
        return ruleAnswer(proposal);
    }

    // Filters by kind and keeps the order of asking. After a warning, an error and a warning,
    // "warning" gives two texts, first to last.
    QStringList texts(const QString &kind) const
    {
        QStringList result;
        for (const Shown &s : shown) {
            if (s.kind == kind)
                result << s.text;
        }
        return result;
    }

    // Grows with each prompt and is not emptied here, so a test with several steps sees the
    // earlier prompts too.
    std::vector<Shown> shown;
    bool confirmAnswer = true;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<int> chooseAnswers; // answers of choose(), by button index; the default when empty
    QStringList choiceButtons;     // the buttons of the last choice asked
    std::function<void()> whileSaveAsked; // runs while the save dialog would be open
    bool acceptOfferedName = false;       // with no answer left, the save dialog's offered name is accepted
    std::deque<std::optional<QString>> openAnswers, folderAnswers, textAnswers; // nothing: cancelled
    std::optional<BrowserSessionGiven> cookiesAnswer; // what 用浏览器的登录… is given; nothing: cancelled
    // Gets the proposed rule and may return it as it is, changed, or nothing, as a user could in
    // the dialog.
    std::function<std::optional<PublicDraw::Rule>(const PublicDraw::Rule &proposal)> ruleAnswer; // empty: cancelled
    QStringList ruleThreads; // the threads the rule dialog offered last

private:
    // Takes the oldest answer off its queue. The emptiness check has to come first, as front() on
    // an empty deque is undefined.
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
