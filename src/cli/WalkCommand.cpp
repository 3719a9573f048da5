/*
 * Runs the walk command: the options are read into WalkOptions, a CommandWalk joins the HTTP
 * client, the database and the walk, and TerminalHost shows what happens on the error stream. The
 * database is opened first, then browser cookies and the sign-in are set up, so that the walk's
 * requests go out with them. walkOnce locks the thread, opens the walk at its starting page and
 * runs it, leaving the counts in m_summary for printSummary. With an interval given, keepCurrent
 * repeats walkOnce on a schedule and adds the counts up. A stop request is a flag, polled on
 * progress, by a timer and between the schedule's waits.
 */
#include "cli/WalkCommand.h"

#include "cli/CliCommon.h"
#include "cli/Console.h"
#include "common/AppError.h"
#include "common/Gbk.h"
#include "harvest/BrowserSession.h"
#include "forum/ForumPages.h"
#include "forum/ThreadReader.h"
#include "forum/HttpClient.h"
#include "harvest/ForumAccess.h"
#include "harvest/KeepCurrent.h"
#include "harvest/LockedWalk.h"
#include "harvest/ThreadOpening.h"
#include "harvest/ThreadWalk.h"
#include "harvest/UpdateSchedule.h"
#include "harvest/WalkOpening.h"
#include "harvest/WalkHost.h"
#include "harvest/WalkTexts.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySql.h"
#include "store/WalkStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <memory>
#include <utility>
#include <QTimer>

namespace {

// What the walk shows: on a terminal one progress line, rewritten; otherwise its log lines, one by one.
class TerminalHost : public WalkHost
{
public:
    // The error stream is asked about once, here, because progress and log lines go there and the
    // summary alone goes to the output stream, where a script can read it.
    explicit TerminalHost(bool quiet) : m_terminal(Cli::errIsTerminal()), m_quiet(quiet) {}

    void showPageCount(const QString &) override {}
    void log(const QString &line) override
    {
        if (m_quiet)
            return;
        // The progress line has no line break of its own; without closing it first, the log text
        // would run on behind the page count.
        endProgressLine();
        Cli::err(line + u'\n');
    }
    void showPending(const PendingBytes &) override {}
    bool showsRows() const override { return false; }

    // On a terminal the progress line says which page is walked; elsewhere a line for each page.
    void showPageStarted(int page)
    {
        // log() applies the quiet setting, so it is not asked about again here.
        if (!m_terminal)
            log(WalkTexts::pageStarted(page));
    }
    // A retry's wait can last minutes: every one gets a line, on a terminal too.
    void showRetryWait(int page, int seconds, int attempt) { log(WalkTexts::retryWait(page, seconds, attempt)); }

    // With force the time limit below is passed over, so the last counts of a walk are shown even
    // when they come right after another update. A quiet host or one without a terminal shows
    // nothing either way.
    void showProgress(const WalkProgress &progress, bool force)
    {
        if (!m_terminal || m_quiet)
            return;
        // An unstarted timer is not valid, so the first call draws at once. Calls at 0, 40 and 120
        // ms draw at 0 and 120; the one at 40 is dropped, not postponed.
        if (!force && m_shown.isValid() && m_shown.elapsed() < 100)
            return;
        m_shown.start();
        // A total of 0 means the page count is not known yet or not given: page 3 is then shown
        // alone, not as 3 of 0.
        const QString pages = progress.total > 0 ? QStringLiteral("第 %1 / %2 页").arg(progress.page).arg(progress.total)
                                                 : QStringLiteral("第 %1 页").arg(progress.page);
        // The carriage return goes back to the first column and the escape sequence clears to the
        // end of the line, so a shorter text leaves no tail of a longer one. No line break
        // follows, which m_lineOpen records.
        Cli::err(QStringLiteral("\r\x1b[K") + pages + QStringLiteral("  ") + WalkTexts::progress(progress));
        m_lineOpen = true;
    }
    // Can be called at any time: the flag makes a second call, or one with no progress line drawn,
    // write nothing.
    void endProgressLine()
    {
        if (m_lineOpen)
            Cli::err(QStringLiteral("\n"));
        m_lineOpen = false;
    }

private:
    bool m_terminal;
    bool m_quiet;
    bool m_lineOpen = false;
    QElapsedTimer m_shown;
};

// The word must match the table exactly, case included. The option's default goes through here
// too, so "none" has to stay in paceTable.
PagePace paceOf(const QString &text)
{
    for (const PaceEntry &entry : paceTable) {
        if (text == QLatin1String(entry.word))
            return entry.pace;
    }
    throw CommandFailed(ExitStatus::Usage, QStringLiteral("--pace 只能是 none、1、3 或 random"));
}

// One name and value on each line, for scripts to read. Milliseconds become seconds with three
// decimals: 1234 is printed as 1.234.
void printSummary(const WalkProgress &summary, const QString &state)
{
    Cli::out(QStringLiteral("status %1\npages %2\nstored %3\nrecognised %4\nedited %5\nempty_pages %6\nseconds %7\n")
                 .arg(state)
                 .arg(summary.pagesWalked)
                 .arg(summary.stored)
                 .arg(summary.skipped)
                 .arg(summary.edited)
                 .arg(summary.emptyPages)
                 .arg(double(summary.elapsedMs) / 1000.0, 0, 'f', 3));
}

// Adds the counts alone; page and total are left as they are, since they tell a position in one
// walk and have no meaningful sum.
void addUp(WalkProgress &total, const WalkProgress &one)
{
    total.pagesWalked += one.pagesWalked;
    total.stored += one.stored;
    total.skipped += one.skipped;
    total.edited += one.edited;
    total.emptyPages += one.emptyPages;
    total.elapsedMs += one.elapsedMs;
}

// The walk's options, read and checked before anything is opened.
struct WalkOptions
{
    QCommandLineOption forum{QStringLiteral("forum"), QStringLiteral("论坛地址，登录时用。"), QStringLiteral("BASE")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("登录的用户名。"), QStringLiteral("NAME")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"),
                                    QStringLiteral("密码所在的文件（第一行）；- 为标准输入。密码从不写在命令行上。"), QStringLiteral("FILE")};
    QCommandLineOption question{QStringLiteral("question"),
                                QStringLiteral("安全提问：窗口里问题列表的序号（1-8），或论坛自己列出的问题的文字（Discuz! X 的“母亲的名字”等）。"),
                                QStringLiteral("N|问题")};
    QCommandLineOption answerFile{QStringLiteral("answer-file"), QStringLiteral("安全提问的答案所在的文件。"), QStringLiteral("FILE")};
    QCommandLineOption restart{QStringLiteral("restart"), QStringLiteral("重新统计：删去这个帖子已存的回复，从第 1 页开始。")};
    QCommandLineOption pace{QStringLiteral("pace"), QStringLiteral("每页之间的间隔：none（默认）、1、3 或 random（2-5 秒）。"),
                            QStringLiteral("PACE"), QStringLiteral("none")};
    QCommandLineOption retries{QStringLiteral("retries"), QStringLiteral("出错的页过一会儿再试（最多 3 次）。")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")}, QStringLiteral("不显示进度，只在结束时输出摘要。")};
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("回复数据库（默认程序旁边的 data.mdb）。"), QStringLiteral("PATH")};
    // Declared so that it can be recognised and refused with a pointer to the file option;
    // undeclared, it would be just an unknown option to the parser.
    QCommandLineOption password{QStringLiteral("password"), QStringLiteral("不可用：请用 --password-file。"), QStringLiteral("PASSWORD")};
    QCommandLineOption every{QStringLiteral("every"),
                             QStringLiteral("一直更新：每隔这么久接着统计一次（如 10m、1h），直到 --until（默认帖子存的截止时间）或 Ctrl+C。"),
                             QStringLiteral("MINUTES")};
    QCommandLineOption engine{QStringLiteral("engine"),
                              QStringLiteral("按这个论坛引擎读帖子：%1（默认按地址认）。").arg(threadReaderNames().join(QStringLiteral("、"))),
                              QStringLiteral("NAME")};
    QCommandLineOption profile{QStringLiteral("profile"), QStringLiteral("按这个论坛配置文件（TOML）读帖子。"),
                               QStringLiteral("FILE")};
    QCommandLineOption cookies{QStringLiteral("cookies"),
                               QStringLiteral("用浏览器的登录：浏览器开发者工具里复制的 Cookie 请求头，或 cookies.txt（Netscape 格式）所在的文件；- 为标准输入。"),
                               QStringLiteral("FILE")};
    QCommandLineOption keepCookies{QStringLiteral("keep-cookies"),
                                   QStringLiteral("把 --cookies 给的登录存进系统的密码库，以后对这个论坛自动用。")};
    QCommandLineOption forgetCookies{QStringLiteral("forget-cookies"),
                                     QStringLiteral("从系统的密码库里删去这个论坛记住的浏览器登录（这次也不用它）。")};
    QCommandLineOption until{QStringLiteral("until"), QStringLiteral("截止时间：到时最后统计一次，然后结束（YYYY-MM-DDTHH:MM）。"),
                             QStringLiteral("TIME")};

    QString thread;     // the thread's one address, whichever spelling was typed
    QString engineName; // --engine; empty: the one the address calls for
    PagePace walkPace = PagePace::None;
    // 0 when no question is given, a positive index into ForumPages::securityQuestions(), or -1
    // for a question known by its text alone.
    int questionNo = 0;
    QString questionText;
    int everyMinutes = 0;
    std::optional<QDateTime> deadline;

    // Fills the fields below the options and throws CommandFailed with the usage status at the
    // first thing that does not read. The options must be added before Cli::parse, and the values
    // are valid only after it.
    void read(QCommandLineParser &parser, const QStringList &arguments)
    {
        parser.addPositionalArgument(
            QStringLiteral("THREAD-ADDRESS"),
            QStringLiteral("帖子的地址：浏览器里的任何一页（Discuz! X），或存档页，如 http://bbs.example.com/read/123.html"));
        parser.addOptions({forum, user, passwordFile, question, answerFile, restart, pace, retries, quiet, db, password,
                           engine, profile, every, until, cookies, keepCookies, forgetCookies});
        Cli::parse(parser, arguments,
                   QStringLiteral("统计一个帖子：登录（如需要）、读取页数、接着上次的进度（或 --restart 重新统计）走到最后一页。"), 1);
        if (parser.isSet(password))
            throw CommandFailed(ExitStatus::Usage,
                                QStringLiteral("密码不能写在命令行上（别的用户看得到）：请用 --password-file FILE，或 --password-file - 从标准输入读。"));
        // The user name and the password file come as a pair, and the pair needs the forum. A
        // forum address without them passes; no sign-in is made then.
        if (parser.isSet(user) != parser.isSet(passwordFile) || (parser.isSet(user) && !parser.isSet(forum)))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("登录需要 --forum、--user 和 --password-file 三项"));
        if (parser.isSet(question) != parser.isSet(answerFile))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("安全提问需要 --question 和 --answer-file 两项"));
        walkPace = paceOf(parser.value(pace));
        bool questionIsNumber = false;
        questionText = parser.value(question).trimmed();
        // toInt gives 0 and a false flag for text, so the flag, not the number, tells the two
        // spellings apart: "3" is the number 3, while a written question goes to the lookup below.
        questionNo = parser.isSet(question) ? questionText.toInt(&questionIsNumber) : 0;
        if (parser.isSet(question) && !questionIsNumber) {
            // A question's text: one of the window's list, or one the forum lists itself.
            questionNo = std::max<int>(-1, int(ForumPages::securityQuestions().indexOf(questionText)));
            // A text that is not in the list has index -1 and is kept as typed for the forum's own
            // questions. The list's first entry, index 0, cannot be chosen by its text, because 0
            // stands for no question.
            if (questionNo == 0 || questionText.isEmpty())
                throw CommandFailed(ExitStatus::Usage, QStringLiteral("--question 是序号或问题的文字"));
        } else if (questionNo < 0 || questionNo >= ForumPages::securityQuestions().size()) {
            throw CommandFailed(ExitStatus::Usage,
                                QStringLiteral("--question 是 1 到 %1 的序号").arg(ForumPages::securityQuestions().size() - 1));
        } else {
            // The number is turned into the list's own text, so the login gets the number and the
            // wording together, whichever was typed.
            questionText = ForumPages::securityQuestions().value(questionNo);
        }
        const QString typed = parser.positionalArguments().at(0).trimmed();
        // Tested without the suffix, so that an address which is nothing but the suffix counts as
        // empty too.
        if (Gbk::isBlank(ForumPages::withoutHtmlSuffix(typed)))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("帖子地址是空的"));
        Cli::checkWebAddress(ForumPages::withoutHtmlSuffix(typed), QStringLiteral("帖子地址"));
        engineName = Cli::engineOption(parser.value(engine), parser.value(profile));
        try {
            // The reader is made just for the address it works out and is dropped again. Its
            // AppError is turned into a usage failure, because what was typed is at fault and the
            // exit status should say so.
            thread = threadReaderFor(typed, engineName)->thread();
        } catch (const AppError &error) {
            throw CommandFailed(ExitStatus::Usage, error.message());
        }
        if (parser.isSet(forum))
            Cli::checkWebAddress(parser.value(forum), QStringLiteral("--forum"));
        readSchedule(parser);
    }

    // Kept current: an update every so often, up to a deadline, as the window's 自动更新 does.
    void readSchedule(const QCommandLineParser &parser)
    {
        // 0 stands for a single walk in runWalkCommand. An interval that does not read must
        // therefore be refused below, or it would quietly turn into one walk.
        everyMinutes = parser.isSet(every) ? UpdateSchedule::readMinutes(parser.value(every)) : 0;
        if (parser.isSet(every) && everyMinutes <= 0)
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--every 写作 分钟数，如 10m、1h 或 30：%1").arg(parser.value(every)));
        if (!parser.isSet(until))
            return;
        if (!parser.isSet(every))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--until 只和 --every 一起用"));
        // From here on the optional holds a value even when the text does not read, so the check
        // asks the QDateTime itself.
        deadline = UpdateSchedule::readTime(parser.value(until));
        if (!deadline->isValid())
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--until 写作 YYYY-MM-DDTHH:MM：%1").arg(parser.value(until)));
    }

    // The secret files are read here and not in read(), after the options have been checked. The
    // parts of a braced list are evaluated in order, so the password is read before the answer;
    // the answer is read for question -1 as well.
    ThreadOpening::Login login(const QCommandLineParser &parser) const
    {
        return {parser.value(forum),
                parser.value(user),
                Cli::readSecret(parser.value(passwordFile), QStringLiteral("密码")),
                questionNo,
                questionText,
                questionNo != 0 ? Cli::readSecret(parser.value(answerFile), QStringLiteral("答案")) : QString()};
    }
};

// A walk of one thread from the command line: the forum client, the database, the walk and what shows it.
class CommandWalk
{
public:
    // Keeps a reference to options, which must outlive this object. The lambdas run directly
    // inside the walk's signals, so the host and m_summary are up to date before the walk goes on.
    CommandWalk(const WalkOptions &options, bool quiet)
        : m_options(options), m_host(quiet), m_replies(QStringLiteral("ADOQuery1"), &m_connection), m_store(m_connection),
          m_walk(m_host, m_forumAccess, m_replies, m_store)
    {
        QObject::connect(&m_walk, &ThreadWalk::pageStarted, [this](int page) { m_host.showPageStarted(page); });
        QObject::connect(&m_walk, &ThreadWalk::retryWaiting,
                         [this](int page, int seconds, int attempt) { m_host.showRetryWait(page, seconds, attempt); });
        // The counts are shown before the stop is looked at, so the page just reported still
        // appears in the progress.
        QObject::connect(&m_walk, &ThreadWalk::progressChanged, [this](const WalkProgress &progress) {
            m_host.showProgress(progress, false);
            if (stopAsked())
                m_walk.stop();
        });
        // While the walk waits (a slow forum, a pace, a retry) the event loop runs: a stop is heard there too.
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            if (stopAsked())
                m_walk.stop();
        });
        QObject::connect(&m_walk, &ThreadWalk::finished, [this](const WalkProgress &progress) { m_summary = progress; });
    }

    // The browser's session, for every request of the walks: the file's, or the one kept for the forum.
    bool useBrowserCookies(const QString &file, bool keep) { return Cli::useBrowserCookies(m_http, file, m_options.thread, keep); }

    // Must be called before walkOnce and store() are used. The connection comes first, since the
    // data set opened at the end runs its query on it.
    void open(const QString &databasePath, bool retries)
    {
        Cli::openDatabase(m_connection, databasePath);
        m_walk.setPace(m_options.walkPace);
        m_walk.setRetryOnError(retries);
        // The walk adds rows through the data set; no row needs to be read into it.
        const ReplySql::Query none = ReplySql::allReplies({QStringLiteral("0"), {}});
        m_replies.setSql(none.sql, none.parameters);
        m_replies.open();
    }

    // The login goes through the same m_forumAccess as the walk's pages. A forum that answers but
    // shows no signed-in member gives false, which becomes an error of kind Login here.
    void signIn(const ThreadOpening::Login &login)
    {
        const bool signedIn = ThreadOpening::signIn(
            login, [this](const QByteArray &address) { return m_forumAccess.get(address); },
            [this](const QByteArray &address, const QList<QByteArray> &form) { return m_forumAccess.post(address, form); },
            [this](const QString &line) { m_host.log(line); });
        if (!signedIn)
            throw AppError(login.user + QStringLiteral(" 登录失败：论坛首页没有显示已登录"), ErrorKind::Login);
    }

    // One walk, the thread locked for its time: the page count read from the page it goes on at (startAgain
    // answers the question the window asks), then every page to the end. False when stopped.
    bool walkOnce(bool startAgain)
    {
        // The same object walks again and again in keepCurrent. A walk stopped during its opening
        // never reaches run(), and without this reset the counts of the walk before would be added
        // to the total a second time.
        m_summary = WalkProgress{};
        m_ran = false;
        bool finished = false;
        // The work runs inside the lock, and finished is set by the lambda. An exception from it
        // leaves walkOnce without a result, so false means stopped and not failed.
        runLocked(m_connection, threadKey(m_options.thread), m_options.thread, QStringLiteral("vantorel-cli"),
                  [&] { finished = openAndRun(startAgain); });
        return finished;
    }

    bool stopAsked() const { return bool(Console::stopRequests()); }
    // Whether the last walk got past its opening (a failure before it has no summary to print).
    bool ran() const { return m_ran; }
    const WalkProgress &summary() const { return m_summary; }
    WalkStore &store() { return m_store; }

private:
    bool openAndRun(bool startAgain)
    {
        WalkOpening::Faces faces;
        faces.fetch = [this](const QByteArray &address) { return m_forumAccess.getPage(address); };
        faces.log = [this](const QString &line) { m_host.log(line); };
        faces.engine = m_options.engineName;
        // Asked when the store holds earlier progress for the thread. The command line cannot put
        // the question to anyone, so the restart option has answered it beforehand.
        faces.ask = [this, startAgain](const SavedWalk &saved) {
            if (startAgain)
                return WalkOpening::Answer::StartAgain;
            m_host.log(QStringLiteral("接着上次的进度：从第%1页开始，已存 %2 条").arg(saved.start.page).arg(saved.rowsPresent));
            return WalkOpening::Answer::Continue;
        };
        WalkOpening::openOrFail(m_walk, m_store, m_options.thread, faces);
        // The timer that listens for a stop is not running during the opening, so a request made
        // meanwhile is picked up here. m_ran is still false, and m_summary is empty.
        if (stopAsked()) {
            m_host.log(QStringLiteral("统计已停止(第%1页)").arg(m_walk.pageNo()));
            return false;
        }
        m_watch.start(50);
        // Runs on a normal return and when run() throws. The timer must not call stop() on a walk
        // that is over, and the progress line must be closed before the error message or the
        // summary is written.
        const auto quiet = qScopeGuard([this] {
            m_watch.stop();
            m_host.showProgress(m_summary, true);
            m_host.endProgressLine();
        });
        // Set before run(), so a walk that fails on a later page still has its summary printed.
        m_ran = true;
        m_walk.run();
        // The flag decides, not the page reached: a stop request that arrives during the last page
        // still reports the walk as stopped.
        return !stopAsked();
    }

    const WalkOptions &m_options;
    // Members are built in this order and destroyed in reverse. The connection and the client must
    // stay ahead of the data set, the store and the walk that refer to them.
    ADOConnection m_connection{QStringLiteral("ADOConnection1")};
    HttpClient m_http;
    ForumAccess m_forumAccess{m_http};
    TerminalHost m_host;
    ADODataSet m_replies;
    WalkStore m_store;
    ThreadWalk m_walk;
    QTimer m_watch;
    WalkProgress m_summary;
    bool m_ran = false;
};

// Updates on the schedule until the deadline's walk: the one loop the window's 自动更新 runs too.
int keepCurrent(CommandWalk &walk, const WalkOptions &options, bool startAgain)
{
    std::optional<QDateTime> deadline = options.deadline;
    // Without --until, the thread's stored deadline ends the updates, as it ends the window's.
    if (!deadline) {
        const QString stored = walk.store().deadline(threadKey(options.thread));
        if (!stored.isEmpty()) {
            deadline = UpdateSchedule::readTime(stored);
            Cli::err(QStringLiteral("截止时间 %1：到时最后统计一次\n").arg(stored));
        }
    }
    std::unique_ptr<UpdateClock> clock;
    // With this value in the environment the schedule takes its time from InputClock in place of
    // the system's clock; any other value, or none, leaves the system's.
    if (qEnvironmentVariable("VANTOREL_TEST_CLOCK") == QLatin1String("stdin"))
        clock = std::make_unique<InputClock>();
    else
        clock = std::make_unique<SystemClock>();
    KeepCurrent keeping;
    keeping.start(clock->now(), options.everyMinutes, deadline);
    WalkProgress total;
    ExitStatus last = ExitStatus::Done;
    while (keeping.running()) {
        while (!keeping.due(clock->now())) {
            // A false waitStep ends the wait just as a stop request does, so a clock with no more
            // time to give does not leave the loop spinning.
            if (walk.stopAsked() || !clock->waitStep()) {
                printSummary(total, QStringLiteral("stopped"));
                return int(ExitStatus::Stopped);
            }
        }
        // Starts as true because an exception from walkOnce skips the assignment. Such an update
        // must be judged by the outcome's failure and not be taken for a stop.
        bool finished = true;
        const KeepCurrent::Outcome outcome = keeping.runDue(*clock, [&] {
            // The restart holds for the first update alone: the values passed are true, false,
            // false. Passing true each time would delete the stored replies at every update.
            finished = walk.walkOnce(std::exchange(startAgain, false));
            addUp(total, walk.summary());
            return walk.summary().stored;
        });
        if (!finished) {
            printSummary(total, QStringLiteral("stopped"));
            return int(ExitStatus::Stopped);
        }
        // Here the schedule itself gives up. The error is thrown on to main for its message and
        // exit status, which relies on failure being set whenever stopped is.
        if (outcome.stopped) {
            printSummary(total, QStringLiteral("failed"));
            throw *outcome.failure;
        }
        Cli::err(outcome.line + u'\n');
        // The latest update decides the exit status: a failure followed by a good update ends as
        // done, the other way round as a network failure, whatever kind the failure was.
        last = outcome.failure ? ExitStatus::Network : ExitStatus::Done;
    }
    printSummary(total, last == ExitStatus::Done ? QStringLiteral("done") : QStringLiteral("failed"));
    return int(last);
}

} // namespace

// options is declared before walk and so outlives it, as the reference inside CommandWalk
// requires. Failures pass through to main, which turns them into the exit status.
int runWalkCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    WalkOptions options;
    options.read(parser, arguments);
    CommandWalk walk(options, parser.isSet(options.quiet));
    walk.open(Cli::databasePath(parser), parser.isSet(options.retries));
    // Ctrl+C or SIGTERM: the walk looks at it between pages and while it waits; a second one ends the program.
    [[maybe_unused]] const volatile bool &stopRequested = Console::stopRequests();
    if (parser.isSet(options.keepCookies) && !parser.isSet(options.cookies))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--keep-cookies 存的是 --cookies 给的登录"));
    // Forgetting comes before any session is taken up. Given alone it leaves this walk without a
    // browser session; given with a cookie file, the kept session goes and the file's is used.
    if (parser.isSet(options.forgetCookies)) {
        BrowserSession::forget(options.thread);
        Cli::err(QStringLiteral("系统的密码库里不再有这个论坛的浏览器登录\n"));
    }
    const bool browserSession = parser.isSet(options.forgetCookies) && !parser.isSet(options.cookies)
        ? false
        : walk.useBrowserCookies(parser.value(options.cookies), parser.isSet(options.keepCookies));
    if (parser.isSet(options.user))
        walk.signIn(options.login(parser));
    // Updates leave here, past the handlers below, because keepCurrent prints its own totals.
    if (options.everyMinutes > 0)
        return keepCurrent(walk, options, parser.isSet(options.restart));
    bool finished = false;
    try {
        finished = walk.walkOnce(parser.isSet(options.restart));
    } catch (const AppError &error) {
        if (walk.ran())
            printSummary(walk.summary(), QStringLiteral("failed"));
        // The text is replaced to suit a browser session, but the kind is kept, so the exit status
        // stays that of the original failure.
        if (browserSession)
            throw AppError(BrowserSession::failureText(error), error.kind());
        // A bare throw keeps the error's own type, such as HttpError; throwing the variable would
        // cut it down to AppError.
        throw;
    } catch (...) {
        if (walk.ran())
            printSummary(walk.summary(), QStringLiteral("failed"));
        throw;
    }
    printSummary(walk.summary(), finished ? QStringLiteral("done") : QStringLiteral("stopped"));
    return int(finished ? ExitStatus::Done : ExitStatus::Stopped);
}
