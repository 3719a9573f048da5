#pragma once

#include "forum/PageText.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <optional>
#include <vector>

// A forum engine as data: which addresses are its threads, where page n of a thread is, and how its pages say
// what the walk needs (XPath per field, time formats, the texts of its message pages). Read from a small TOML
// file (forum/engines/*.toml; docs/forum-engines.md gives every key).
struct ForumEngine
{
    // One way the engine's addresses name a thread: the last part of the path (with {tid}, {page} as numbers
    // and {*} as anything) and the query parameters it must have ({tid}, {page} as numbers).
    struct AddressForm
    {
        QString path;
        QList<QPair<QString, QString>> query;
        QString queryName; // a query parameter named like the path ("?tid-{tid}.html"), without a value
        QString pageAddress; // page n of a thread this form names, where it is not the engine's address.page
        int line = 0;
    };
    // A field read from a reply's node: the first expression that finds text wins.
    struct Field
    {
        QStringList expressions;
        int line = 0;
    };

    QString id;   // the file's name without .toml: what --engine takes
    QString name; // as the log names it ("Discuz! X")
    QString file;
    PageCharset charset = PageCharset::Gbk; // where neither the header nor the page says
    QStringList generators;                 // a <meta name="generator"> content starting with one is this engine
    // How a member signs in where the forum's front page names this engine: empty for the archive forum's own
    // login.php, "discuz-x" for Discuz! X's member.php form (its formhash first, its own questions).
    QString signIn;

    QStringList hosts; // the hosts whose addresses it reads ("bbs.example.com", "*.example.com"); none: any host
    std::vector<AddressForm> addressForms;
    QString pageAddress; // page n of a thread: {base}, {tid}, {page}

    Field replies; // the reply nodes of a page, in order
    Field author, time, floor, postId, text, edited;
    Field textLeftOut; // nodes under a reply's text that are not its words (quotes, edit notes)
    QStringList timeFormats; // QDateTime formats; text before the time (发表于) is passed over
    int utcOffsetSeconds = 8 * 3600; // the forum's wall clock against UTC (a relative time counts from the Date header)
    QHash<QString, int> floorNames; // floors the forum names instead of numbering, in its own count (沙发 = 2)
    int floorNumbersFrom = 1;       // the number the forum gives the thread's first post (its 楼主)
    Field shownAgain;               // finds something in a reply shown again away from its floor (a sticky copy)
    Field removed;                  // finds something in a reply the forum shows as removed (banned, its author banned)
    // On page 1 the forum shows replies again right after its first post, unmarked (the Discuz! X archiver's
    // stuck replies): a reply there dated later than the one after it, or the same as one further down, is a copy.
    bool copiesAfterFirstPost = false;
    Field pager;                    // the pager: where it is, the page total must read
    Field pageTotal;                // the page total: the first number in its text
    int pageTotalWhenMissing = 1;   // a thread of one page has no pager

    Field message; // a message page's text (no replies on it)
    QStringList loginTexts, goneTexts, refusedTexts, captchaTexts;
    QStringList challengeTexts; // the forum holds the page back for a while (too fast, a reload it asks for)
};

// A fault in an engine's file: the file, the line and what is wrong.
class EngineFileError : public std::exception
{
public:
    EngineFileError(QString file, int line, QString fault);
    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &fault() const { return m_fault; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_file;
    int m_line;
    QString m_fault;
    QByteArray m_what;
};

// Reads an engine's file; throws EngineFileError naming the line of an unknown key, a value of the wrong type, an
// XPath that does not compile, a time format that reads no time.
ForumEngine readForumEngine(const QByteArray &content, const QString &fileName);

// The engines built into the program, in the order they are tried.
const std::vector<ForumEngine> &builtInEngines();
const ForumEngine *builtInEngine(const QString &id);

// An engine read from a file of the user's own (a site profile), kept for the program's life and tried before the
// built-in ones (the latest read first); the id is the file's name without .toml. Throws EngineFileError, for a
// file that cannot be read too.
const ForumEngine &addEngineFile(const QString &path);
// The folder of the user's own profiles: VANTOREL_PROFILES where set, else "Vantorel/profiles" in the system's
// folder for settings (~/.config/Vantorel/profiles on Debian, %LOCALAPPDATA%\Vantorel\profiles on Windows).
QString userProfileFolder();
// Reads every .toml file of the folder as a profile of the user's own, in the order of their names; a file with a
// fault is left out and its fault returned. A folder that is not there holds none.
std::vector<EngineFileError> addUserProfiles(const QString &folder = userProfileFolder());
// How a face says a fault of a profile: "论坛配置 mine.toml 第 14 行：unknown key page.colour".
QString profileFaultText(const EngineFileError &fault);

// Every engine in the order they are tried: the user's, then the built-in ones.
std::vector<const ForumEngine *> knownEngines();
const ForumEngine *knownEngine(const QString &id);

// A thread as an address names it.
struct ThreadAddress
{
    const ForumEngine *engine = nullptr;
    QString base; // the address up to the last '/' of its path
    qint64 tid = 0;
    int page = 1;
    QString pageAddress; // page n's address: {base}, {tid}, {page}
};

// Whether the address is on one of the engine's hosts (an engine that names none reads every host).
bool engineReadsHost(const ForumEngine &engine, const QUrl &address);

// What engine, thread and page an address names; none where no form of the engine reads it. Fragments and query
// parameters the forms do not name are passed over.
std::optional<ThreadAddress> threadAddressOf(const ForumEngine &engine, const QUrl &address);
// The first of the engines that reads the address.
std::optional<ThreadAddress> threadAddressOf(const std::vector<ForumEngine> &engines, const QUrl &address);
// Page n of the thread; page 1 is the thread's canonical address (the key it is stored under).
QString pageAddress(const ThreadAddress &thread, int page);

// A reply as an engine's page shows it.
struct EngineReply
{
    QString author;
    QString text; // the reply's own words, blanks folded
    QDateTime time;
    // The floor as the table labels it: 0 for the thread's first post (楼主), else the number the forum writes
    // beside the reply (Discuz! X's 沙发 is 2, "5#" 5; PHPWind's 沙发 1, "5楼" 5); -1 where it writes none.
    int floor = -1;
    QString postId;
    bool edited = false;
    // Shown as removed (banned) on a forum that writes no floors: not a reply to store, but its place counts.
    bool placeOnly = false;
};

struct EnginePage
{
    PageCharset charset = PageCharset::Gbk;
    QString generator;
    QString title; // the page's <title>, blanks folded
    int pageTotal = 1;
    std::vector<EngineReply> replies;
};

// A page of the thread read by the engine. A message page in place of the thread's is a failure of its kind
// (AppError: Login where the forum asks to sign in, NotThreadPage for a thread gone, a refusal or a captcha);
// a page that does not decode in its charset, or where the engine finds no replies or a reply without author or
// time, is PageContent. A time the page writes relative to now ("3 小时前") without the whole time beside it counts
// from answeredAt (the response's Date header, UTC; the clock where it is invalid) in the forum's time zone.
EnginePage readEnginePage(const ForumEngine &engine, QByteArrayView body, QByteArrayView contentType, int pageNo,
                          const QDateTime &answeredAt = {});

// A forum's wall-clock time written in a Qt format, kept without a time zone (as UTC) like every stored time; invalid
// where the text does not read. Read as a date and a time apart, so that neither the machine's time zone (a
// daylight-saving gap) nor its zone file is consulted.
QDateTime wallClockTime(const QString &text, const QString &format);

// A page read to see what an engine finds on it, before anything is stored: every reply as it reads (author or
// time possibly missing), and for each the fields that found nothing, named with their expressions ("作者：.//b
// 什么也没找到", a time that does not read with the formats). A message page, or bytes that are no text of the
// page's charset, throw as readEnginePage throws.
struct EngineProbe
{
    EnginePage page;
    std::vector<QStringList> faults; // for each reply of page.replies
};
EngineProbe probeEnginePage(const ForumEngine &engine, QByteArrayView body, QByteArrayView contentType, int pageNo,
                            const QDateTime &answeredAt = {});

// A reply's words as the table's 回复内容 keeps them: GBK, at most 50 bytes, a character cut in two dropped (a
// character GBK has no form for reads as '?').
QByteArray replyExcerpt(const QString &words);

class HtmlDocument;
// What a page's <meta name="generator"> says ("Discuz! X3.4"), blanks folded; empty where it has none.
QString pageGenerator(const HtmlDocument &page);

// The engine a page's <meta name="generator"> names ("Discuz! X3.4" is Discuz! X); none where no engine claims it.
const ForumEngine *engineOfGenerator(const std::vector<ForumEngine> &engines, const QString &generator);
