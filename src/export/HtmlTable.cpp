/*
 * Streams a table to a device as a GBK web page table. writeHtmlTable builds the opening tag,
 * caption and title row as one QString, and on the way turns each column's repeated tags into
 * ready bytes; then it walks the rows and sets each cell's text between those bytes. Cell text
 * comes either as UTF-8 held by the table or as an ExportCell, and both roads apply the same
 * escaping. Output gathers in one buffer, which is written out once it reaches 1 MiB and again at
 * the end.
 */
#include "export/HtmlTable.h"

#include "common/Gbk.h"
#include "export/ExportTable.h"
#include "export/WriteFailure.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

namespace HtmlText {

QString escaped(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    if (!text.contains(u'&') && !text.contains(u'<') && !text.contains(u'>'))
        return text;
    QString result = text;
    // The ampersand has to go first: replaced last, it would turn the "&LT;" just made from "<"
    // into "&AMP;LT;".
    result.replace(u'&', QStringLiteral("&AMP;"));
    result.replace(u'<', QStringLiteral("&LT;"));
    result.replace(u'>', QStringLiteral("&GT;"));
    return result;
}

void appendWithLineBreaks(QString &out, const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n')) {
        out += text;
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            // A CR LF pair counts as one break, so its LF is skipped here; without this "a\r\nb"
            // would gain an empty line. A lone CR or LF also becomes CR LF.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
}

int percentOf(qint64 width, qint64 total)
{
    // Under the default rounding mode 1 of 8 (12.5) gives 12 and 3 of 8 (37.5) gives 38. Shares
    // are rounded one by one and need not add up to 100: three equal columns get 33 each. A total
    // of zero gives 0 instead of a division by zero.
    return total > 0 ? int(std::nearbyint(double(width) / double(total) * 100.0)) : 0;
}

} // namespace HtmlText

QString HtmlFontLook::openTags() const
{
    QString tags = QStringLiteral("<FONT FACE=\"") + face + QStringLiteral("\" COLOR=\"") + QString::fromLatin1(color)
        + QStringLiteral("\">");
    const std::pair<bool, QChar> styles[] = {{bold, u'B'}, {italic, u'I'}, {underline, u'U'}, {strikeOut, u'S'}};
    for (const auto &[on, tag] : styles) {
        if (on)
            tags += u'<' + tag + u'>';
    }
    return tags;
}

QString HtmlFontLook::closeTags() const
{
    QString tags = QStringLiteral("</FONT>");
    const std::pair<bool, QChar> styles[] = {{bold, u'B'}, {italic, u'I'}, {underline, u'U'}, {strikeOut, u'S'}};
    for (const auto &[on, tag] : styles) {
        // Prepending reverses the list, so the tags close from the inside out: bold and italic
        // give "</I></B></FONT>". The list must keep the same order as in openTags(), or the tags
        // would cross.
        if (on)
            tags.prepend(QStringLiteral("</") + tag + u'>');
    }
    return tags;
}

HtmlTableLook plainReplyLook()
{
    return {"#FFFFFF", "#EFEFEF", HtmlFontLook{QStringLiteral("宋体"), "#000000"},
            HtmlFontLook{QStringLiteral("MS Sans Serif"), "#000000"}, {}};
}

namespace {

// A cell's text as it goes into the file: escaped, "-" when empty, line breaks as CR LF. Most cells need
// none of that, and plain ASCII (numbers, dates) needs no encoder either.
void appendCellText(QByteArray &out, const QString &text, QString &scratch)
{
    bool special = false;
    bool ascii = true;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            ascii = false;
        else if (c == u'&' || c == u'<' || c == u'>' || c == u'\r' || c == u'\n')
            special = true;
    }
    // An empty text has no special character but still takes this branch, because escaped() is
    // what supplies the "-".
    if (special || text.isEmpty()) {
        scratch.truncate(0);
        HtmlText::appendWithLineBreaks(scratch, HtmlText::escaped(text));
        out += Gbk::encodeForHtml(scratch);
    } else if (ascii) {
        const qsizetype start = out.size();
        // Each character here is below 0x80 and so is one byte in GBK with the same value; the
        // bytes are written straight into the grown buffer.
        out.resize(start + text.size());
        char *to = out.data() + start;
        for (const QChar ch : text)
            *to++ = char(ch.unicode());
    } else {
        out += Gbk::encodeForHtml(text);
    }
}

// Cells written from UTF-8 bytes: plain ASCII as it stands, short texts (user names, floor labels, which
// repeat) encoded once and remembered, everything else through appendCellText.
class CellBytesWriter
{
public:
    void append(QByteArray &out, std::string_view utf8, QString &scratch)
    {
        // The cast to unsigned matters: where char is signed, the bytes of a Chinese character are
        // negative and would pass the test for ASCII. An empty text is not plain, since it must
        // become "-".
        const bool plain = !utf8.empty() && std::all_of(utf8.begin(), utf8.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80 && c != '&' && c != '<' && c != '>' && c != '\r' && c != '\n';
        });
        if (plain) {
            out.append(utf8.data(), qsizetype(utf8.size()));
            return;
        }
        // The limit counts UTF-8 bytes, not characters: sixteen Chinese characters of three bytes
        // each make 48 and are still remembered, seventeen are not.
        if (utf8.size() > rememberedLength) {
            appendCellText(out, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), scratch);
            return;
        }
        std::string key(utf8);
        auto found = m_encoded.find(key);
        if (found == m_encoded.end()) {
            // A full map is dropped whole before the new entry goes in, which bounds its memory.
            // That invalidates its iterators, so found is set again from emplace below.
            if (m_encoded.size() >= rememberedTexts)
                m_encoded.clear();
            // Encoded into an array of its own, so that the map keeps this cell's bytes and not
            // the row buffer they are appended to.
            QByteArray encoded;
            appendCellText(encoded, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), scratch);
            found = m_encoded.emplace(std::move(key), std::move(encoded)).first;
        }
        out += found->second;
    }

private:
    static constexpr size_t rememberedLength = 48;
    static constexpr size_t rememberedTexts = 100000;
    std::unordered_map<std::string, QByteArray> m_encoded;
};

} // namespace

void writeHtmlTable(const ExportTable &table, QIODevice &out, const QString &caption, const HtmlTableLook &look,
                    const std::function<void()> &tick)
{
    using namespace HtmlText;
    const QStringList titles = table.titles();
    const std::vector<CellKind> kinds = table.kinds();
    const std::vector<int> widths = table.pixelWidths();
    qint64 total = 0;
    for (int width : widths)
        total += width;

    // The file is built a row at a time and written a slice of rows at a time, so a large table never sits in
    // memory whole.
    QByteArray buffer;
    buffer.reserve(1 << 20);
    // Asked after each row, so the buffer can pass 1 MiB by up to one row; force writes whatever
    // is left at the end.
    auto flush = [&](bool force) {
        if (!force && buffer.size() < (1 << 20))
            return;
        // A short write counts as a failure too. The exception leaves through the caller, which
        // must then discard the partial output.
        if (out.write(buffer) != buffer.size())
            throw FileError(out.errorString());
        buffer.truncate(0); // keeps its memory for the next rows
    };

    QString text = QStringLiteral("<TABLE BGCOLOR=\"") + QString::fromLatin1(look.color)
        + QStringLiteral("\" BORDER=1 WIDTH=\"100%\">\r\n");
    if (!caption.isEmpty()) {
        text += QLatin1String("<CAPTION>");
        appendWithLineBreaks(text, escaped(caption));
        text += QLatin1String("</CAPTION>\r\n");
    }
    // The start of each cell and the font tags around its text are the same on every row: made once, as bytes.
    struct Cell
    {
        QByteArray opening;
        QByteArray closing;
    };
    std::vector<Cell> cells;
    text += QLatin1String("<TR>\r\n");
    // kinds is indexed by column without a check, here and for the cells, so a table must give a
    // kind for each title. Missing widths are tolerated and count as 0. Columns past the end of
    // look.columns take the shared look.
    for (qsizetype c = 0; c < titles.size(); ++c) {
        HtmlColumnLook column;
        if (size_t(c) < look.columns.size())
            column = look.columns[size_t(c)];
        else
            column = {kinds[size_t(c)] == CellKind::Number ? "RIGHT" : "LEFT", look.fixedColor, look.titleFont,
                      look.color, look.gridFont};
        const int width = size_t(c) < widths.size() ? widths[size_t(c)] : 0;
        const QString percent = QString::number(percentOf(width, total));
        const QString align = QString::fromLatin1(column.align);
        text += QStringLiteral(" <TD BGCOLOR=\"") + QString::fromLatin1(column.titleColor) + QStringLiteral("\" ALIGN=")
            + align + QStringLiteral(" WIDTH=\"") + percent + QStringLiteral("%\">");
        appendWithLineBreaks(text, column.titleFont.openTags() + escaped(titles[c]) + column.titleFont.closeTags());
        text += QLatin1String("</TD>\r\n");
        cells.push_back({Gbk::encodeForHtml(QStringLiteral(" <TD BGCOLOR=\"") + QString::fromLatin1(column.cellColor)
                                            + QStringLiteral("\" ALIGN=") + align + QStringLiteral(" WIDTH=\"")
                                            + percent + QStringLiteral("%\">") + column.cellFont.openTags()),
                         Gbk::encodeForHtml(column.cellFont.closeTags() + QStringLiteral("</TD>\r\n"))});
    }
    text += QLatin1String("</TR>\r\n");
    buffer += Gbk::encodeForHtml(text);

    const bool fromText = table.hasRowText();
    // The entries are not reset between rows, so rowText() must set each one, to nullopt where it
    // has no text; otherwise the previous row's view would be written again.
    std::vector<std::optional<std::string_view>> texts(cells.size());
    std::vector<ExportCell> values;
    CellBytesWriter bytesWriter;
    QString scratch;
    for (qint64 r = 0; r < table.rowCount(); ++r) {
        if (tick)
            tick();
        if (fromText)
            table.rowText(r, texts);
        // row() is called only when at least one cell lacks ready text. When it is skipped, values
        // may still hold an earlier row, which does no harm because no cell of this row reads it.
        const bool whole = fromText && std::all_of(texts.begin(), texts.end(), [](const auto &t) { return t.has_value(); });
        if (!whole)
            table.row(r, values);
        buffer += "<TR>\r\n";
        for (size_t c = 0; c < cells.size(); ++c) {
            buffer += cells[c].opening;
            // A row shorter than the titles gets an empty text for the cells it lacks, and so "-".
            if (fromText && texts[c])
                bytesWriter.append(buffer, *texts[c], scratch);
            else
                appendCellText(buffer, c < values.size() ? ExportTable::plainText(values[c], kinds[c]) : QString(),
                               scratch);
            buffer += cells[c].closing;
        }
        buffer += "</TR>\r\n";
        flush(false);
    }
    buffer += "</TABLE>\r\n";
    flush(true);
}
