/*
 * Reads TOML descriptions of forum engines and uses them to recognise thread addresses and to
 * build the address of each page. readForumEngine checks one file and throws at the first fault it
 * meets. Built-in engines are read once from resources, while user files join a list kept for the
 * run, which knownEngines puts ahead of them. threadAddressOf tests an address against an engine's
 * hosts and forms and returns a ThreadAddress that points back to that engine; pageAddress then
 * fills in its template. Engines are handed out by pointer or reference, so the container that
 * holds them must keep them in place.
 */
#include "forum/ForumEngine.h"

#include "common/AppError.h"
#include "forum/HtmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>
#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <toml++/toml.h>

namespace {

// Reads one engine file's TOML into the description, naming the line of every fault.
class EngineReader
{
public:
    explicit EngineReader(QString file) : m_file(std::move(file)) {}

    // Throws, so callers can use the pointer they have just tested for null without another
    // branch.
    [[noreturn]] void fail(const toml::node &node, const QString &fault) const
    {
        throw EngineFileError(m_file, int(node.source().begin.line), fault);
    }
    [[noreturn]] void fail(int line, const QString &fault) const { throw EngineFileError(m_file, line, fault); }

    QString text(const toml::node &node, const QString &key) const
    {
        const auto *value = node.as_string();
        if (!value)
            fail(node, QStringLiteral("%1 is not a text in quotes").arg(key));
        return QString::fromStdString(value->get());
    }
    // One text reads as a list of one, so a key may be written either way. An empty list passes
    // here; for a required key the check at the end of readForumEngine refuses it.
    QStringList texts(const toml::node &node, const QString &key) const
    {
        if (node.is_string())
            return {text(node, key)};
        const auto *array = node.as_array();
        if (!array)
            fail(node, QStringLiteral("%1 is neither a text nor a list of texts").arg(key));
        QStringList values;
        for (const toml::node &element : *array)
            values << text(element, key);
        return values;
    }
    // Expressions are compiled while the file is read, so a bad one is reported with its line in
    // the file instead of surfacing on some forum page.
    ForumEngine::Field xpaths(const toml::node &node, const QString &key) const
    {
        ForumEngine::Field field{texts(node, key), int(node.source().begin.line)};
        for (const QString &expression : field.expressions) {
            const QString fault = HtmlDocument::compileError(expression);
            if (!fault.isEmpty())
                fail(node, QStringLiteral("%1: the XPath %2 does not compile (%3)").arg(key, expression, fault));
        }
        return field;
    }
    // Every key of the table, each handled by its reader; a key without one is a fault.
    void keys(const toml::table &table, const QString &where,
              const QHash<QString, std::function<void(const toml::node &)>> &readers) const
    {
        // toml++ keeps a table sorted by key, not in file order. A reader therefore must not count
        // on another key having been read, and checks that span several keys have to wait until
        // this loop is done.
        for (auto &&[key, node] : table) {
            const QString name = QString::fromStdString(std::string(key.str()));
            const auto reader = readers.constFind(name);
            if (reader == readers.constEnd())
                fail(int(key.source().begin.line), QStringLiteral("unknown key %1%2").arg(where, name));
            (*reader)(node);
        }
    }
    const toml::table &table(const toml::node &node, const QString &key) const
    {
        const auto *value = node.as_table();
        if (!value)
            fail(node, QStringLiteral("%1 is not a table").arg(key));
        return *value;
    }

private:
    QString m_file;
};

// A time format must read back the day and the hour of a time written in it.
bool formatReadsATime(const QString &format)
{
    // The hour is 12 so that a format without a time fails: "yyyy-MM-dd" reads back as midnight,
    // hour 0. A format without a year fails on the date. Minutes and seconds are not compared, so
    // "yyyy-MM-dd HH:mm" passes although it drops the seconds.
    const QDateTime sample(QDate(2012, 3, 4), QTime(12, 34, 56));
    const QDateTime read = wallClockTime(sample.toString(format), format);
    return read.isValid() && read.date() == sample.date() && read.time().hour() == sample.time().hour();
}

} // namespace

// m_what is built from the three members initialised before it, so the class has to declare them
// ahead of it: C++ initialises in declaration order, whatever this list says. The text is UTF-8,
// as profileFaultText expects.
EngineFileError::EngineFileError(QString file, int line, QString fault)
    : m_file(std::move(file)), m_line(line), m_fault(std::move(fault)),
      m_what(QStringLiteral("%1 第 %2 行：%3").arg(m_file).arg(m_line).arg(m_fault).toUtf8())
{
}

ForumEngine readForumEngine(const QByteArray &content, const QString &fileName)
{
    EngineReader reader(fileName);
    toml::table document;
    // Syntax errors become EngineFileError like the other faults, so addUserProfiles has a single
    // type to catch.
    try {
        document = toml::parse(std::string_view(content.constData(), size_t(content.size())),
                               fileName.toStdString());
    } catch (const toml::parse_error &error) {
        reader.fail(int(error.source().begin.line), QString::fromStdString(std::string(error.description())));
    }
    ForumEngine engine;
    engine.file = fileName;
    // The id comes from the file name, not from the content: "my.forum.toml" gives "my.forum".
    // Renaming a file changes the id that knownEngine finds it by.
    engine.id = QFileInfo(fileName).completeBaseName();
    // Both helpers return a reader that runs later, inside reader.keys. It holds the address of
    // the engine's member and a copy of the key, because the helper's own parameters are gone by
    // then; engine and reader outlive the call.
    const auto field = [&reader](ForumEngine::Field &target, const QString &key) {
        return [&reader, into = &target, key](const toml::node &node) { *into = reader.xpaths(node, key); };
    };
    const auto list = [&reader](QStringList &target, const QString &key) {
        return [&reader, into = &target, key](const toml::node &node) { *into = reader.texts(node, key); };
    };
    reader.keys(document, QString(), {
        {QStringLiteral("name"), [&](const toml::node &node) { engine.name = reader.text(node, QStringLiteral("name")); }},
        {QStringLiteral("charset"), [&](const toml::node &node) {
             const QString name = reader.text(node, QStringLiteral("charset"));
             const auto charset = charsetNamed(name);
             if (!charset)
                 reader.fail(node, QStringLiteral("charset %1 is not one of utf-8, gbk, gb18030, big5").arg(name));
             engine.charset = *charset;
         }},
        {QStringLiteral("generators"), list(engine.generators, QStringLiteral("generators"))},
        {QStringLiteral("sign_in"), [&](const toml::node &node) {
             engine.signIn = reader.text(node, QStringLiteral("sign_in"));
             if (engine.signIn != QLatin1String("discuz-x"))
                 reader.fail(node, QStringLiteral("sign_in is \"discuz-x\" or left out"));
         }},
        {QStringLiteral("utc_offset"), [&](const toml::node &node) {
             static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
             const QString text = reader.text(node, QStringLiteral("utc_offset"));
             const QRegularExpressionMatch matched = offset.match(text);
             if (!matched.hasMatch() || matched.captured(2).toInt() > 14 || matched.captured(3).toInt() > 59)
                 reader.fail(node, QStringLiteral("utc_offset %1 is not written +HH:MM").arg(text));
             // The sign applies to the whole sum: "+08:00" gives 28800 and "-03:30" gives -(10800
             // + 1800) = -12600 seconds. readPage adds this to the UTC time of the answer to get
             // the forum's wall clock.
             engine.utcOffsetSeconds = (matched.captured(1) == QLatin1String("-") ? -1 : 1)
                 * (matched.captured(2).toInt() * 3600 + matched.captured(3).toInt() * 60);
         }},
        {QStringLiteral("address"), [&](const toml::node &node) {
             reader.keys(reader.table(node, QStringLiteral("address")), QStringLiteral("address."), {
                 {QStringLiteral("hosts"), [&](const toml::node &hosts) {
                      // A "*." may stand only in front and a port only at the end. Hosts are
                      // checked and stored in lower case because engineReadsHost compares them
                      // with a lower-cased host.
                      static const QRegularExpression hostPattern(
                          QStringLiteral("^(\\*\\.)?[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*(:[0-9]+)?$"));
                      for (const QString &host : reader.texts(hosts, QStringLiteral("address.hosts"))) {
                          if (!hostPattern.match(host.toLower()).hasMatch())
                              reader.fail(hosts, QStringLiteral("address.hosts: %1 is not a host name (bbs.example.com, *.example.com)").arg(host));
                          engine.hosts << host.toLower();
                      }
                  }},
                 {QStringLiteral("page"), [&](const toml::node &page) {
                      engine.pageAddress = reader.text(page, QStringLiteral("address.page"));
                      // Without {tid} pageAddress would give the same address for every thread.
                      // {page} is not demanded.
                      if (!engine.pageAddress.contains(QLatin1String("{tid}")))
                          reader.fail(page, QStringLiteral("address.page does not name {tid}"));
                  }},
                 {QStringLiteral("forms"), [&](const toml::node &forms) {
                      const auto *array = forms.as_array();
                      if (!array)
                          reader.fail(forms, QStringLiteral("address.forms is not a list"));
                      for (const toml::node &element : *array) {
                          ForumEngine::AddressForm form;
                          // Kept because the missing {tid} is found only after all of the form's
                          // keys are read, when no single node is at fault.
                          form.line = int(element.source().begin.line);
                          reader.keys(reader.table(element, QStringLiteral("an address form")),
                                      QStringLiteral("address.forms."), {
                              {QStringLiteral("path"), [&](const toml::node &path) {
                                   form.path = reader.text(path, QStringLiteral("path"));
                                   // Only the last part of an address's path is matched: a '/' matches nothing.
                                   if (form.path.contains(QLatin1Char('/')))
                                       reader.fail(path, QStringLiteral("the address form's path %1 has a '/': it is matched "
                                                                        "against the last part of an address's path only, and "
                                                                        "would match no address").arg(form.path));
                               }},
                              {QStringLiteral("page"), [&](const toml::node &page) {
                                   form.pageAddress = reader.text(page, QStringLiteral("address.forms.page"));
                                   if (!form.pageAddress.contains(QLatin1String("{tid}")))
                                       reader.fail(page, QStringLiteral("address.forms.page does not name {tid}"));
                               }},
                              {QStringLiteral("query_name"), [&](const toml::node &name) {
                                   form.queryName = reader.text(name, QStringLiteral("query_name"));
                               }},
                              {QStringLiteral("query"), [&](const toml::node &query) {
                                   for (auto &&[key, value] : reader.table(query, QStringLiteral("query")))
                                       form.query.append({QString::fromStdString(std::string(key.str())),
                                                          reader.text(value, QStringLiteral("a query value"))});
                               }},
                          });
                          // The thread number may come from the path, from a parameter's name or
                          // from a parameter's value. A value counts only when it is exactly
                          // {tid}: threadAddressOf compares any other value literally, so "x{tid}"
                          // would capture nothing.
                          const bool namesThread = form.path.contains(QLatin1String("{tid}"))
                              || form.queryName.contains(QLatin1String("{tid}"))
                              || std::any_of(form.query.cbegin(), form.query.cend(),
                                             [](const auto &pair) { return pair.second == QLatin1String("{tid}"); });
                          if (!namesThread)
                              reader.fail(form.line, QStringLiteral("the address form names no {tid}"));
                          engine.addressForms.push_back(form);
                      }
                  }},
             });
         }},
        {QStringLiteral("page"), [&](const toml::node &node) {
             reader.keys(reader.table(node, QStringLiteral("page")), QStringLiteral("page."), {
                 {QStringLiteral("replies"), field(engine.replies, QStringLiteral("page.replies"))},
                 {QStringLiteral("author"), field(engine.author, QStringLiteral("page.author"))},
                 {QStringLiteral("time"), field(engine.time, QStringLiteral("page.time"))},
                 {QStringLiteral("floor"), field(engine.floor, QStringLiteral("page.floor"))},
                 {QStringLiteral("post_id"), field(engine.postId, QStringLiteral("page.post_id"))},
                 {QStringLiteral("text"), field(engine.text, QStringLiteral("page.text"))},
                 {QStringLiteral("edited"), field(engine.edited, QStringLiteral("page.edited"))},
                 {QStringLiteral("text_left_out"), field(engine.textLeftOut, QStringLiteral("page.text_left_out"))},
                 {QStringLiteral("time_formats"), [&](const toml::node &formats) {
                      engine.timeFormats = reader.texts(formats, QStringLiteral("page.time_formats"));
                      for (const QString &format : std::as_const(engine.timeFormats)) {
                          // The check goes through wallClockTime, the same function that reads the
                          // times on pages, so a format accepted here is one that it can read.
                          if (!formatReadsATime(format))
                              reader.fail(formats, QStringLiteral("the time format %1 reads no time").arg(format));
                      }
                  }},
                 {QStringLiteral("floor_names"), [&](const toml::node &names) {
                      for (auto &&[key, value] : reader.table(names, QStringLiteral("page.floor_names"))) {
                          const auto *number = value.as_integer();
                          if (!number)
                              reader.fail(value, QStringLiteral("page.floor_names: a floor is a number"));
                          engine.floorNames.insert(QString::fromStdString(std::string(key.str())), int(number->get()));
                      }
                  }},
                 {QStringLiteral("floor_numbers_from"), [&](const toml::node &from) {
                      const auto *number = from.as_integer();
                      // The number the forum gives its first post, which floorLabel turns into 0.
                      // With 1, a written 1 becomes floor 0 and a written 2 stays 2. Numbers from
                      // floor_names go through the same step, so they are written in the forum's
                      // own count.
                      if (!number || number->get() < 0 || number->get() > 1)
                          reader.fail(from, QStringLiteral("page.floor_numbers_from is 0 or 1"));
                      engine.floorNumbersFrom = int(number->get());
                  }},
                 {QStringLiteral("shown_again"), field(engine.shownAgain, QStringLiteral("page.shown_again"))},
                 {QStringLiteral("removed"), field(engine.removed, QStringLiteral("page.removed"))},
                 {QStringLiteral("copies_after_first_post"), [&](const toml::node &copies) {
                      const auto *flag = copies.as_boolean();
                      if (!flag)
                          reader.fail(copies, QStringLiteral("page.copies_after_first_post is true or false"));
                      engine.copiesAfterFirstPost = flag->get();
                  }},
                 {QStringLiteral("pager"), field(engine.pager, QStringLiteral("page.pager"))},
                 {QStringLiteral("page_total"), field(engine.pageTotal, QStringLiteral("page.page_total"))},
                 {QStringLiteral("page_total_when_missing"), [&](const toml::node &missing) {
                      const auto *number = missing.as_integer();
                      // pageTotal falls back on this when the page shows no positive total and no
                      // known pager, so it has to be a real page count of at least 1.
                      if (!number || number->get() < 1)
                          reader.fail(missing, QStringLiteral("page.page_total_when_missing is not a page number"));
                      engine.pageTotalWhenMissing = int(number->get());
                  }},
             });
         }},
        {QStringLiteral("messages"), [&](const toml::node &node) {
             reader.keys(reader.table(node, QStringLiteral("messages")), QStringLiteral("messages."), {
                 {QStringLiteral("text"), field(engine.message, QStringLiteral("messages.text"))},
                 {QStringLiteral("login"), list(engine.loginTexts, QStringLiteral("messages.login"))},
                 {QStringLiteral("gone"), list(engine.goneTexts, QStringLiteral("messages.gone"))},
                 {QStringLiteral("refused"), list(engine.refusedTexts, QStringLiteral("messages.refused"))},
                 {QStringLiteral("captcha"), list(engine.captchaTexts, QStringLiteral("messages.captcha"))},
                 {QStringLiteral("challenge"), list(engine.challengeTexts, QStringLiteral("messages.challenge"))},
             });
         }},
    });
    for (const auto &[required, value] : {std::pair{"name", !engine.name.isEmpty()},
                                          std::pair{"address.page", !engine.pageAddress.isEmpty()},
                                          std::pair{"address.forms", !engine.addressForms.empty()},
                                          std::pair{"page.replies", !engine.replies.expressions.isEmpty()},
                                          std::pair{"page.author", !engine.author.expressions.isEmpty()},
                                          std::pair{"page.time", !engine.time.expressions.isEmpty()},
                                          std::pair{"page.time_formats", !engine.timeFormats.isEmpty()},
                                          std::pair{"page.text", !engine.text.expressions.isEmpty()}}) {
        if (!value)
            reader.fail(1, QStringLiteral("%1 is missing").arg(QLatin1String(required)));
    }
    return engine;
}

const std::vector<ForumEngine> &builtInEngines()
{
    // A function-local static, so the files are read at the first call and not again once that
    // succeeds. If one of them is faulty the exception reaches the caller and the next call tries
    // afresh.
    static const std::vector<ForumEngine> engines = [] {
        // Qt resources linked in from a static library are not registered unless they are named
        // like this; without it the folder could list as empty.
        Q_INIT_RESOURCE(forum_engines);
        std::vector<ForumEngine> read;
        const QDir folder(QStringLiteral(":/engines"));
        // Sorting by name fixes the order of the engines, and with it which one is tried first for
        // an address that several would accept.
        for (const QString &name : folder.entryList({QStringLiteral("*.toml")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            file.open(QIODevice::ReadOnly);
            read.push_back(readForumEngine(file.readAll(), name));
        }
        return read;
    }();
    return engines;
}

namespace {
// The engines read from the user's files this run; a deque keeps every engine where it is while more are added.
std::deque<ForumEngine> &userEngines()
{
    static std::deque<ForumEngine> engines;
    return engines;
}
} // namespace

const ForumEngine &addEngineFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineFileError(path, 0, file.errorString());
    // Reading comes first, so a faulty file throws before the list changes. push_front puts the
    // newest file ahead of the earlier ones, and a deque keeps references to its elements valid
    // through it, so those returned before still hold. Adding a file twice makes two entries, with
    // the later one found first.
    userEngines().push_front(readForumEngine(file.readAll(), QFileInfo(path).fileName()));
    userEngines().front().file = path;
    return userEngines().front();
}

QString userProfileFolder()
{
    // A value set here replaces the default folder entirely; a variable that is set but empty
    // counts as not set.
    const QString named = qEnvironmentVariable("VANTOREL_PROFILES");
    if (!named.isEmpty())
        return named;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Vantorel/profiles"));
}

std::vector<EngineFileError> addUserProfiles(const QString &folder)
{
    std::vector<EngineFileError> faults;
    const QDir profiles(folder);
    // A folder that does not exist lists nothing and so gives no fault, and files that cannot be
    // read are filtered out unreported. Each file goes to the front of the list, so the last by
    // name ends up first.
    for (const QString &name : profiles.entryList({QStringLiteral("*.toml")}, QDir::Files | QDir::Readable, QDir::Name)) {
        // Caught for each file, so one faulty profile does not keep the others from being added.
        try {
            addEngineFile(profiles.filePath(name));
        } catch (const EngineFileError &fault) {
            faults.push_back(fault);
        }
    }
    return faults;
}

QString profileFaultText(const EngineFileError &fault)
{
    return QStringLiteral("论坛配置 ") + QString::fromUtf8(fault.what());
}

std::vector<const ForumEngine *> knownEngines()
{
    // The vector is built anew at each call, so an engine added later is not in a list taken
    // earlier. The pointers stay valid, since neither container drops or moves an engine.
    std::vector<const ForumEngine *> engines;
    for (const ForumEngine &engine : userEngines())
        engines.push_back(&engine);
    for (const ForumEngine &engine : builtInEngines())
        engines.push_back(&engine);
    return engines;
}

const ForumEngine *knownEngine(const QString &id)
{
    // The first match wins and user files come first, so a user's file with the same base name as
    // a built-in one hides it here. builtInEngine still finds the built-in one.
    for (const ForumEngine *engine : knownEngines()) {
        if (engine->id == id)
            return engine;
    }
    return nullptr;
}

const ForumEngine *builtInEngine(const QString &id)
{
    for (const ForumEngine &engine : builtInEngines()) {
        if (engine.id == id)
            return &engine;
    }
    return nullptr;
}

namespace {
// A form's path as a pattern over the last part of an address's path: {tid} and {page} numbers, {*} anything.
QRegularExpression pathPattern(const QString &path)
{
    // Escaping comes first so that dots and the like match literally; it also turns {tid} into
    // \{tid\}, the form the replacements look for. "thread-{tid}-{page}-{*}.html" then matches
    // "thread-123-2-1.html" with tid 123 and page 2. The pattern is anchored, so the whole text
    // has to fit, and {tid} and {page} can each stand once, as a group name may not repeat.
    QString pattern = QRegularExpression::escape(path);
    pattern.replace(QLatin1String("\\{tid\\}"), QLatin1String("(?<tid>[0-9]+)"));
    pattern.replace(QLatin1String("\\{page\\}"), QLatin1String("(?<page>[0-9]+)"));
    pattern.replace(QLatin1String("\\{\\*\\}"), QLatin1String(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}
} // namespace

bool engineReadsHost(const ForumEngine &engine, const QUrl &address)
{
    // An engine that lists no hosts may be used on any host.
    if (engine.hosts.isEmpty())
        return true;
    const QString host = address.host().toLower();
    // QUrl gives -1 when the address writes no port, and a scheme's default port is not filled in.
    // A pattern with a port therefore needs that port written in the address, while one without a
    // port fits whatever port is there.
    const QString hostAndPort = address.port() >= 0 ? host + QLatin1Char(':') + QString::number(address.port()) : host;
    return std::any_of(engine.hosts.cbegin(), engine.hosts.cend(), [&](const QString &pattern) {
        const QString &named = pattern.contains(QLatin1Char(':')) ? hostAndPort : host;
        // For "*.example.com", mid(1) is ".example.com" and matches "bbs.example.com", while
        // mid(2) matches the bare "example.com". Keeping the dot stops "myexample.com" from
        // matching.
        if (pattern.startsWith(QLatin1String("*.")))
            return named.endsWith(pattern.mid(1)) || named == pattern.mid(2);
        return named == pattern;
    });
}

std::optional<ThreadAddress> threadAddressOf(const ForumEngine &engine, const QUrl &address)
{
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return std::nullopt;
    if (!engineReadsHost(engine, address))
        return std::nullopt;
    const QString path = address.path();
    // "/forum/thread-5-1-1.html" splits into "/forum/", used for the base below, and
    // "thread-5-1-1.html", matched against the forms. Without a slash the index is -1 and the
    // whole path is the last part.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = path.mid(slash + 1);
    const QUrlQuery query(address);
    // Forms are tried in the file's order and the first that fits is taken, so a narrow form has
    // to stand before a wide one that would also match.
    for (const ForumEngine::AddressForm &form : engine.addressForms) {
        const QRegularExpressionMatch matched = pathPattern(form.path).match(last);
        if (!matched.hasMatch())
            continue;
        // A group the pattern lacks is captured as empty. These values are only a start: the
        // parameter name and then the form's query values below may replace them.
        QString tid = matched.captured(QStringLiteral("tid"));
        QString page = matched.captured(QStringLiteral("page"));
        if (!form.queryName.isEmpty()) {
            // The thread named by a parameter's name: "?tid-123.html&page=2".
            const QRegularExpression namePattern = pathPattern(form.queryName);
            QRegularExpressionMatch named;
            for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
                // Only a parameter without a value can name the thread. Leaving the loop here
                // keeps the successful match in named; otherwise it holds no match and the form is
                // passed over.
                if (value.isEmpty() && (named = namePattern.match(key)).hasMatch())
                    break;
            }
            if (!named.hasMatch())
                continue;
            tid = named.captured(QStringLiteral("tid"));
            // Replaced only when the name holds a page, so one taken from the path is not wiped.
            if (named.captured(QStringLiteral("page")).size() > 0)
                page = named.captured(QStringLiteral("page"));
        }
        bool fits = true;
        for (const auto &[key, wanted] : form.query) {
            // A parameter that is absent reads as empty, so it fails a {tid} or a non-empty
            // literal but is accepted for {page}. Parameters the form does not list are ignored.
            const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
            if (wanted == QLatin1String("{tid}")) {
                tid = value;
                fits = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.isDigit(); });
            } else if (wanted == QLatin1String("{page}")) {
                page = value; // a thread's first page often has none
            } else {
                fits = value == wanted;
            }
            // Leaving at the first misfit matters: the next pair could set fits back to true.
            if (!fits)
                break;
        }
        if (!fits || tid.isEmpty())
            continue;
        QUrl base = address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        base.setPath(path.left(slash + 1));
        ThreadAddress thread;
        // Points at the caller's engine without owning it, so that engine has to outlive the
        // result.
        thread.engine = &engine;
        thread.pageAddress = form.pageAddress.isEmpty() ? engine.pageAddress : form.pageAddress;
        thread.base = base.toString();
        thread.tid = tid.toLongLong();
        bool pageReads = false;
        const int pageNo = page.toInt(&pageReads);
        // A page that is empty, not a number, too large for an int or below 1 becomes 1; "3" stays
        // 3.
        thread.page = pageReads && pageNo > 0 ? pageNo : 1;
        return thread;
    }
    return std::nullopt;
}

std::optional<ThreadAddress> threadAddressOf(const std::vector<ForumEngine> &engines, const QUrl &address)
{
    // The order of the vector decides between engines that both fit. The result points into that
    // vector, which must stay alive and must not reallocate while the result is in use.
    for (const ForumEngine &engine : engines) {
        if (auto thread = threadAddressOf(engine, address))
            return thread;
    }
    return std::nullopt;
}

QString pageAddress(const ThreadAddress &thread, int page)
{
    QString address = thread.pageAddress;
    address.replace(QLatin1String("{base}"), thread.base);
    address.replace(QLatin1String("{tid}"), QString::number(thread.tid));
    address.replace(QLatin1String("{page}"), QString::number(page));
    return address;
}
