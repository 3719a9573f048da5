#include "cli/WalkCommand.h"

#include "cli/CliCommon.h"
#include "cli/Console.h"
#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/HttpClient.h"
#include "harvest/ForumAccess.h"
#include "harvest/ThreadOpening.h"
#include "harvest/ThreadWalk.h"
#include "harvest/UpdateSchedule.h"
#include "harvest/WalkOpening.h"
#include "harvest/WalkHost.h"
#include "harvest/WalkTexts.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySql.h"
#include "store/WalkLock.h"
#include "store/WalkStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <memory>
#include <QTimer>

namespace {

// What the walk shows: on a terminal one progress line, rewritten; otherwise its log lines, one by one.
class TerminalHost : public WalkHost
{
public:
    explicit TerminalHost(bool quiet) : m_terminal(Cli::errIsTerminal()), m_quiet(quiet) {}

    void showPageCount(const QString &) override {}
    void log(const QString &line) override
    {
        if (m_quiet)
            return;
        endProgressLine();
        Cli::err(line + u'\n');
    }
    void showPending(const PendingBytes &) override {}
    bool showsRows() const override { return false; }

    // On a terminal the progress line says which page is walked; elsewhere a line for each page.
    void showPageStarted(int page)
    {
        if (!m_terminal)
            log(WalkTexts::pageStarted(page));
    }
    // A retry's wait can last minutes: every one gets a line, on a terminal too.
    void showRetryWait(int page, int seconds, int attempt) { log(WalkTexts::retryWait(page, seconds, attempt)); }

    void showProgress(const WalkProgress &progress, bool force)
    {
        if (!m_terminal || m_quiet)
            return;
        if (!force && m_shown.isValid() && m_shown.elapsed() < 100)
            return;
        m_shown.start();
        const QString pages = progress.total > 0 ? QStringLiteral("第 %1 / %2 页").arg(progress.page).arg(progress.total)
                                                 : QStringLiteral("第 %1 页").arg(progress.page);
        Cli::err(QStringLiteral("\r\x1b[K") + pages + QStringLiteral("  ") + WalkTexts::progress(progress));
        m_lineOpen = true;
    }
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

PagePace paceOf(const QString &text)
{
    if (text == QLatin1String("none"))
        return PagePace::None;
    if (text == QLatin1String("1"))
        return PagePace::OneSecond;
    if (text == QLatin1String("3"))
        return PagePace::ThreeSeconds;
    if (text == QLatin1String("random"))
        return PagePace::RandomTwoToFive;
    throw CommandFailed(ExitStatus::Usage, QStringLiteral("--pace 只能是 none、1、3 或 random"));
}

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

} // namespace

int runWalkCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("THREAD-ADDRESS"), QStringLiteral("帖子的存档页地址，如 http://bbs.example.com/read/123.html"));
    const QCommandLineOption forum(QStringLiteral("forum"), QStringLiteral("论坛地址，登录时用。"), QStringLiteral("BASE"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("登录的用户名。"), QStringLiteral("NAME"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("密码所在的文件（第一行）；- 为标准输入。密码从不写在命令行上。"),
                                          QStringLiteral("FILE"));
    const QCommandLineOption question(QStringLiteral("question"), QStringLiteral("安全提问的序号（1-8，见窗口里的问题列表）。"), QStringLiteral("N"));
    const QCommandLineOption answerFile(QStringLiteral("answer-file"), QStringLiteral("安全提问的答案所在的文件。"),
                                        QStringLiteral("FILE"));
    const QCommandLineOption restart(QStringLiteral("restart"), QStringLiteral("重新统计：删去这个帖子已存的回复，从第 1 页开始。"));
    const QCommandLineOption pace(QStringLiteral("pace"), QStringLiteral("每页之间的间隔：none（默认）、1、3 或 random（2-5 秒）。"),
                                  QStringLiteral("PACE"), QStringLiteral("none"));
    const QCommandLineOption retries(QStringLiteral("retries"), QStringLiteral("出错的页过一会儿再试（最多 3 次）。"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")}, QStringLiteral("不显示进度，只在结束时输出摘要。"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("回复数据库（默认程序旁边的 data.mdb）。"), QStringLiteral("PATH"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("不可用：请用 --password-file。"),
                                      QStringLiteral("PASSWORD"));
    const QCommandLineOption every(QStringLiteral("every"),
                                   QStringLiteral("一直更新：每隔这么久接着统计一次（如 10m、1h），直到 --until（默认帖子存的截止时间）或 Ctrl+C。"),
                                   QStringLiteral("MINUTES"));
    const QCommandLineOption until(QStringLiteral("until"),
                                   QStringLiteral("截止时间：到时最后统计一次，然后结束（YYYY-MM-DDTHH:MM）。"), QStringLiteral("TIME"));
    parser.addOptions({forum, user, passwordFile, question, answerFile, restart, pace, retries, quiet, db, password,
                       every, until});
    Cli::parse(parser, arguments,
               QStringLiteral("统计一个帖子：登录（如需要）、读取页数、接着上次的进度（或 --restart 重新统计）走到最后一页。"), 1);
    if (parser.isSet(password))
        throw CommandFailed(ExitStatus::Usage,
                            QStringLiteral("密码不能写在命令行上（别的用户看得到）：请用 --password-file FILE，或 --password-file - 从标准输入读。"));
    if (parser.isSet(user) != parser.isSet(passwordFile) || (parser.isSet(user) && !parser.isSet(forum)))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("登录需要 --forum、--user 和 --password-file 三项"));
    if (parser.isSet(question) != parser.isSet(answerFile))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("安全提问需要 --question 和 --answer-file 两项"));
    const PagePace walkPace = paceOf(parser.value(pace));
    bool questionOk = true;
    const int questionNo = parser.isSet(question) ? parser.value(question).toInt(&questionOk) : 0;
    if (!questionOk || questionNo < 0 || questionNo >= ForumPages::securityQuestions().size())
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--question 是 1 到 %1 的序号").arg(ForumPages::securityQuestions().size() - 1));
    const QString thread = ForumPages::withoutHtmlSuffix(parser.positionalArguments().at(0).trimmed());
    if (Gbk::isBlank(thread))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("帖子地址是空的"));
    Cli::checkWebAddress(thread, QStringLiteral("帖子地址"));
    if (parser.isSet(forum))
        Cli::checkWebAddress(parser.value(forum), QStringLiteral("--forum"));

    // Kept current: an update every so often, up to a deadline, as the window's 自动更新 does.
    const int everyMinutes = parser.isSet(every) ? UpdateSchedule::readMinutes(parser.value(every)) : 0;
    if (parser.isSet(every) && everyMinutes <= 0)
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--every 写作 分钟数，如 10m、1h 或 30：%1").arg(parser.value(every)));
    std::optional<QDateTime> deadline;
    if (parser.isSet(until)) {
        if (!parser.isSet(every))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--until 只和 --every 一起用"));
        deadline = UpdateSchedule::readTime(parser.value(until));
        if (!deadline->isValid())
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--until 写作 YYYY-MM-DDTHH:MM：%1").arg(parser.value(until)));
    }

    ADOConnection connection(QStringLiteral("ADOConnection1"));
    Cli::openDatabase(connection, Cli::databasePath(parser));

    // Ctrl+C or SIGTERM: the walk looks at it between pages and while it waits; a second one ends the program.
    const volatile bool &stopAsked = Console::stopRequests();

    HttpClient http;
    ForumAccess forumAccess(http);
    TerminalHost host(parser.isSet(quiet));
    ADODataSet replies(QStringLiteral("ADOQuery1"), &connection);
    WalkStore store(connection);
    ThreadWalk walk(host, forumAccess, replies, store);
    walk.setPace(walkPace);
    walk.setRetryOnError(parser.isSet(retries));
    const auto stopped = [&stopAsked] {
        return bool(stopAsked);
    };

    // The walk adds rows through the data set; no row needs to be read into it.
    const ReplySql::Query none = ReplySql::allReplies({QStringLiteral("0"), {}});
    replies.setSql(none.sql, none.parameters);
    replies.open();

    if (parser.isSet(user)) {
        const ThreadOpening::Login login{parser.value(forum),
                                         parser.value(user),
                                         Cli::readSecret(parser.value(passwordFile), QStringLiteral("密码")),
                                         questionNo,
                                         ForumPages::securityQuestions().value(questionNo),
                                         questionNo > 0 ? Cli::readSecret(parser.value(answerFile), QStringLiteral("答案"))
                                                        : QString()};
        const bool signedIn = ThreadOpening::signIn(
            login, [&](const QByteArray &address) { return forumAccess.get(address); },
            [&](const QByteArray &address, const QList<QByteArray> &form) { return forumAccess.post(address, form); },
            [&](const QString &line) { host.log(line); });
        if (!signedIn)
            throw AppError(login.user + QStringLiteral(" 登录失败：论坛首页没有显示已登录"), ErrorKind::Login);
    }

    WalkLock *held = nullptr; // the lock of the update in hand
    QObject::connect(&walk, &ThreadWalk::pageStarted, [&](int page) { host.showPageStarted(page); });
    QObject::connect(&walk, &ThreadWalk::retryWaiting,
                     [&](int page, int seconds, int attempt) { host.showRetryWait(page, seconds, attempt); });
    QObject::connect(&walk, &ThreadWalk::progressChanged, [&](const WalkProgress &progress) {
        if (held)
            held->beat();
        host.showProgress(progress, false);
        if (stopped())
            walk.stop();
    });
    // While the walk waits (a slow forum, a pace, a retry) the event loop runs: a stop is heard there too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (held)
            held->beat();
        if (stopped())
            walk.stop();
    });
    WalkProgress summary;
    QObject::connect(&walk, &ThreadWalk::finished, [&](const WalkProgress &progress) { summary = progress; });

    // One walk: the thread locked for its time, the page count read from the page it goes on at (--restart
    // answers the question the window asks), then every page to the end. False when stopped.
    bool restartAsked = parser.isSet(restart);
    const auto walkOnce = [&]() -> bool {
        WalkLock lock(connection, threadKey(thread), QStringLiteral("vantorel-cli"));
        if (const std::optional<WalkLock::Holder> other = lock.acquire())
            throw CommandFailed(ExitStatus::ThreadBusy, WalkLock::refusal(thread, *other));
        held = &lock;
        const auto release = qScopeGuard([&] { held = nullptr; });
        summary = WalkProgress{};
        WalkOpening::Faces faces;
        faces.fetch = [&](const QByteArray &address) { return forumAccess.get(address); };
        faces.log = [&](const QString &line) { host.log(line); };
        faces.ask = [&](const SavedWalk &saved) {
            if (restartAsked)
                return WalkOpening::Answer::StartAgain;
            host.log(QStringLiteral("接着上次的进度：从第%1页开始，已存 %2 条").arg(saved.start.page).arg(saved.rowsPresent));
            return WalkOpening::Answer::Continue;
        };
        if (!WalkOpening::open(walk, store, thread, faces))
            throw AppError(ThreadOpening::pageCountLines({}).value(0), ErrorKind::NotArchivePage);
        restartAsked = false;
        if (stopped()) {
            host.log(QStringLiteral("统计已停止(第%1页)").arg(walk.pageNo()));
            return false;
        }
        watch.start(50);
        const auto quiet = qScopeGuard([&] { watch.stop(); });
        try {
            walk.run();
        } catch (...) {
            host.showProgress(summary, true);
            host.endProgressLine();
            if (everyMinutes == 0)
                printSummary(summary, QStringLiteral("failed"));
            throw;
        }
        host.showProgress(summary, true);
        host.endProgressLine();
        return !stopped();
    };

    if (everyMinutes == 0) {
        const bool finished = walkOnce();
        printSummary(summary, finished ? QStringLiteral("done") : QStringLiteral("stopped"));
        return int(finished ? ExitStatus::Done : ExitStatus::Stopped);
    }

    // Updates: a network failure waits for the next one; anything else (a soft block, a login that expired, the
    // lock held elsewhere, the database) ends them with its status.
    std::unique_ptr<UpdateClock> clock;
    if (qEnvironmentVariable("VANTOREL_TEST_CLOCK") == QLatin1String("stdin"))
        clock = std::make_unique<InputClock>();
    else
        clock = std::make_unique<SystemClock>();
    // Without --until, the thread's stored deadline ends the updates, as it ends the window's.
    if (!deadline) {
        const QString stored = store.deadline(threadKey(thread));
        if (!stored.isEmpty()) {
            deadline = UpdateSchedule::readTime(stored);
            Cli::err(QStringLiteral("截止时间 %1：到时最后统计一次\n").arg(stored));
        }
    }
    UpdateSchedule schedule;
    schedule.start(clock->now(), everyMinutes, deadline);
    WalkProgress total;
    ExitStatus last = ExitStatus::Done;
    int networkFailures = 0;
    while (schedule.running()) {
        while (!schedule.due(clock->now())) {
            schedule.clockSeen(clock->now());
            if (stopped() || !clock->waitStep()) {
                printSummary(total, QStringLiteral("stopped"));
                return int(ExitStatus::Stopped);
            }
        }
        const QDateTime began = clock->now();
        const QString at = began.toString(QStringLiteral("HH:mm"));
        try {
            const bool finished = walkOnce();
            total.pagesWalked += summary.pagesWalked;
            total.stored += summary.stored;
            total.skipped += summary.skipped;
            total.edited += summary.edited;
            total.emptyPages += summary.emptyPages;
            total.elapsedMs += summary.elapsedMs;
            if (!finished) {
                printSummary(total, QStringLiteral("stopped"));
                return int(ExitStatus::Stopped);
            }
            Cli::err(QStringLiteral("自动更新 %1：新增 %2 条\n").arg(at).arg(summary.stored));
            last = ExitStatus::Done;
        } catch (const AppError &error) {
            if (error.kind() != ErrorKind::Network) {
                printSummary(total, QStringLiteral("failed"));
                throw;
            }
            ++networkFailures;
            last = ExitStatus::Network;
            Cli::err(QStringLiteral("自动更新 %1 失败（第 %2 次）：%3\n").arg(at).arg(networkFailures).arg(oneLine(error.message())));
        }
        schedule.updated(began, clock->now());
    }
    printSummary(total, last == ExitStatus::Done ? QStringLiteral("done") : QStringLiteral("failed"));
    return int(last);
}
