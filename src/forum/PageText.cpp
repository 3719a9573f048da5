/*
 * Decides which charset a page is in and converts between its bytes and text. pageCharset picks
 * the charset from the Content-Type header, the page's meta elements or a default; pageText then
 * decodes with that choice, and inCharset encodes text the other way. UTF-8 goes through Qt, the
 * other charsets through GbkCodec.
 */
#include "forum/PageText.h"

#include "common/GbkCodec.h"
#include "forum/HtmlDocument.h"

#include <QStringDecoder>

namespace {
// The value of "charset=" in a Content-Type value, without quotes.
QString charsetParameter(const QString &contentType)
{
    // From text/html; charset="gbk" this returns gbk; 8 is the length of "charset=".
    for (const QString &part : contentType.split(QLatin1Char(';'))) {
        const QString trimmed = part.trimmed();
        if (trimmed.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString value = trimmed.mid(8).trimmed();
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\''))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}
} // namespace

// An unknown or empty name gives nullopt, which lets pageCharset go on to its next source.
std::optional<PageCharset> charsetNamed(QString name)
{
    name = name.trimmed().toLower();
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        return PageCharset::Utf8;
    if (name == QLatin1String("gbk") || name == QLatin1String("gb2312") || name == QLatin1String("cp936")
        || name == QLatin1String("x-gbk"))
        return PageCharset::Gbk;
    if (name == QLatin1String("gb18030"))
        return PageCharset::Gb18030;
    if (name == QLatin1String("big5") || name == QLatin1String("big5-hkscs") || name == QLatin1String("cp950"))
        return PageCharset::Big5;
    return std::nullopt;
}

QString charsetName(PageCharset charset)
{
    switch (charset) {
    case PageCharset::Utf8: return QStringLiteral("UTF-8");
    case PageCharset::Gbk: return QStringLiteral("GBK");
    case PageCharset::Gb18030: return QStringLiteral("GB18030");
    case PageCharset::Big5: return QStringLiteral("Big5");
    }
    return {};
}

// The first source that names a known charset wins: header, then meta charset, then meta
// http-equiv, then the default. Only the first 4096 bytes are searched for meta elements.
PageCharset pageCharset(QByteArrayView contentType, QByteArrayView body, PageCharset engineDefault)
{
    if (const auto named = charsetNamed(charsetParameter(QString::fromLatin1(contentType))))
        return *named;
    // The markup is ASCII in every one of these charsets: read as Latin-1 it says what its meta says.
    const HtmlDocument head(QString::fromLatin1(body.first(std::min<qsizetype>(body.size(), 4096))));
    const QString declared = head.string(QStringLiteral("string(//meta[@charset][1]/@charset)"));
    if (const auto named = charsetNamed(declared))
        return *named;
    // XPath 1.0 has no lower-case function, so translate maps just the capitals of CONTENT-TYPE
    // before the comparison.
    const QString httpEquiv = head.string(QStringLiteral(
        "string(//meta[translate(@http-equiv,'CONTENT-TYPE','content-type')='content-type'][1]/@content)"));
    if (const auto named = charsetNamed(charsetParameter(httpEquiv)))
        return *named;
    return engineDefault;
}

namespace {
// The Utf8 case only completes the switch: both callers handle UTF-8 before they come here.
GbkCodec::CodePage codePageOf(PageCharset charset)
{
    switch (charset) {
    case PageCharset::Gb18030: return GbkCodec::CodePage::Gb18030;
    case PageCharset::Big5: return GbkCodec::CodePage::Big5;
    case PageCharset::Gbk:
    case PageCharset::Utf8: break;
    }
    return GbkCodec::CodePage::Gbk;
}
} // namespace

std::optional<QString> pageText(QByteArrayView body, PageCharset charset)
{
    if (charset != PageCharset::Utf8)
        return GbkCodec::strictText(body, codePageOf(charset));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    // The decoder replaces bad bytes instead of stopping, so errors can be asked for only after
    // decode, and text with replacements is not returned.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QByteArray inCharset(const QString &text, PageCharset charset)
{
    return charset == PageCharset::Utf8 ? text.toUtf8() : GbkCodec::encodedIn(text, codePageOf(charset));
}
