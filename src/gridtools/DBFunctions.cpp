#include "gridtools/DBFunctions.h"

#include "export/ExportTable.h"
#include "export/HtmlTable.h"

#include "common/AppError.h"
#include "export/WriteFailure.h"
#include "common/Gbk.h"
#include "store/ADODataSet.h"
#include "store/DataSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QPalette>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

const QChar ascendingMark = QChar(0x25B2);  // ▲
const QChar descendingMark = QChar(0x25BC); // ▼

QColor systemColor(int index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 0: return palette.color(QPalette::Button);             // scroll bar
    case 1: return palette.color(QPalette::Window);             // desktop
    case 2: return palette.color(QPalette::Highlight);          // active caption
    case 3: return palette.color(QPalette::Mid);                // inactive caption
    case 4: return palette.color(QPalette::Window);             // menu
    case 5: return palette.color(QPalette::Base);               // window
    case 6: return palette.color(QPalette::Shadow);             // window frame
    case 7: return palette.color(QPalette::WindowText);         // menu text
    case 8: return palette.color(QPalette::Text);               // window text
    case 9: return palette.color(QPalette::HighlightedText);    // caption text
    case 10: case 11: return palette.color(QPalette::Button);   // borders
    case 12: return palette.color(QPalette::Mid);               // application workspace
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);            // button face
    case 16: return palette.color(QPalette::Dark);              // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18: return palette.color(QPalette::ButtonText);
    case 19: return palette.color(QPalette::Disabled, QPalette::WindowText); // inactive caption text
    case 20: return palette.color(QPalette::Light);             // button highlight
    case 21: return palette.color(QPalette::Shadow);            // 3-D dark shadow
    case 22: return palette.color(QPalette::Midlight);          // 3-D light
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    case 26: return palette.color(QPalette::Link);              // hot-tracked item
    case 27: case 28: case 29: return palette.color(QPalette::Highlight);
    case 30: return palette.color(QPalette::Window);            // menu bar
    default: return QColor(0, 0, 0);
    }
}

QByteArray hex2(int value)
{
    return QByteArray::number(value & 0xFF, 16).toUpper().rightJustified(2, '0');
}

using HtmlText::appendWithLineBreaks;
const auto escapedText = HtmlText::escaped;

struct FontTags
{
    QString open;
    QString close;
};

HtmlFontLook fontLook(const GridFont &font)
{
    return {font.font.family(), ColorToHtml(font.color), font.font.bold(), font.font.italic(), font.font.underline(),
            font.font.strikeOut()};
}

FontTags fontTags(const GridFont &font)
{
    const HtmlFontLook look = fontLook(font);
    return {look.openTags(), look.closeTags()};
}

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
    if (special || text.isEmpty()) {
        scratch.truncate(0);
        appendWithLineBreaks(scratch, escapedText(text));
        out += Gbk::encodeForHtml(scratch);
    } else if (ascii) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char *to = out.data() + start;
        for (const QChar ch : text)
            *to++ = char(ch.unicode());
    } else {
        out += Gbk::encodeForHtml(text);
    }
}

// Cells written from the UTF-8 bytes the data set holds: plain ASCII as it stands, short texts (user names,
// floor labels, which repeat) encoded once and remembered, everything else through appendCellText.
class CellBytesWriter
{
public:
    void append(QByteArray &out, std::string_view utf8, QString &scratch)
    {
        const bool plain = !utf8.empty() && std::all_of(utf8.begin(), utf8.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80 && c != '&' && c != '<' && c != '>' && c != '\r' && c != '\n';
        });
        if (plain) {
            out.append(utf8.data(), qsizetype(utf8.size()));
            return;
        }
        if (utf8.size() > rememberedLength) {
            appendCellText(out, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), scratch);
            return;
        }
        std::string key(utf8);
        auto found = m_encoded.find(key);
        if (found == m_encoded.end()) {
            if (m_encoded.size() >= rememberedTexts)
                m_encoded.clear();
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

void ClearTitleMarks(DBGrid &grid)
{
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QString caption = grid.column(c).titleCaption;
        if (caption.startsWith(ascendingMark) || caption.startsWith(descendingMark))
            grid.setTitleCaption(c, caption.mid(1));
    }
}

void SortGridByTitle(DBGrid &grid, int column)
{
    ClearTitleMarks(grid);
    if (column < 0 || column >= grid.columnCount())
        return;
    DataSet *dataSet = grid.dataSet();
    const int field = grid.fieldOfColumn(column);
    if (!dataSet || field < 0)
        return; // no field to sort by: the marks are cleared only
    auto *ado = qobject_cast<ADODataSet *>(dataSet);
    if (!ado)
        return;
    const DataSet::FieldInfo info = dataSet->fieldInfo(field);
    const QString key = info.kind == DataSet::FieldKind::Data ? grid.column(column).fieldName : info.keyFields;
    const QString current = ado->sort();
    QString next = key;
    QChar mark = ascendingMark;
    if (!current.isEmpty() && !key.isEmpty() && current.contains(key)) {
        const qsizetype desc = current.indexOf(QStringLiteral("DESC"));
        if (desc >= 0) {
            next = current;
            next.remove(desc, 4);
        } else {
            next = current + QStringLiteral(" DESC");
            mark = descendingMark;
        }
    }
    grid.setTitleCaption(column, mark + grid.column(column).titleCaption);
    ado->setSort(next);
}

QByteArray ColorToHtml(ColorValue color)
{
    int red, green, blue;
    if (color < 0) {
        const QColor system = systemColor(color & 0xFF);
        red = system.red();
        green = system.green();
        blue = system.blue();
    } else {
        red = color & 0xFF;
        green = (color >> 8) & 0xFF;
        blue = (color >> 16) & 0xFF;
    }
    return '#' + hex2(red) + hex2(green) + hex2(blue);
}

QByteArray TextToHtml(const QString &text)
{
    return Gbk::encodeForHtml(escapedText(text));
}

QByteArray TextToHtml(const QString &text, const GridFont &font)
{
    const FontTags tags = fontTags(font);
    return Gbk::encodeForHtml(tags.open + escapedText(text) + tags.close);
}

bool GridToHtml(DBGrid &grid, QIODevice &out, const QString &caption, const std::function<void()> &tick)
{
    DataSet *dataSet = grid.dataSet();
    if (!dataSet || !dataSet->active())
        return false;

    // Every way out from here puts the data set back on its record and lets the grid follow it again.
    struct Restore
    {
        DataSet *dataSet;
        DataSet::Bookmark mark;
        ~Restore()
        {
            try {
                if (mark >= 0)
                    dataSet->setBookmark(mark);
            } catch (const AppError &) {
                // The record is gone; the grid stays where the walk ended.
            }
            dataSet->enableControls();
        }
    } restore{dataSet, dataSet->bookmark()};
    dataSet->disableControls();

    struct Visible
    {
        int column;
        int field;
        int width;
    };
    std::vector<Visible> visible;
    qint64 total = 0;
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (!grid.column(c).visible)
            continue;
        visible.push_back({c, grid.fieldOfColumn(c), grid.currentColumnWidth(c)});
        total += visible.back().width;
    }
    if (visible.empty())
        return false;
    if (total == 0)
        throw AppError(QStringLiteral("Invalid floating point operation"));

    // The file is built as text a row at a time and turned into GBK once per row.
    QByteArray buffer;
    buffer.reserve(1 << 20);
    auto flush = [&](bool force) {
        if (!force && buffer.size() < (1 << 20))
            return;
        if (out.write(buffer) != buffer.size())
            throw FileError(out.errorString());
        buffer.truncate(0); // keeps its memory for the next rows
    };

    QString text = QStringLiteral("<TABLE BGCOLOR=\"") + QString::fromLatin1(ColorToHtml(grid.color()))
        + QStringLiteral("\" BORDER=1 WIDTH=\"100%\">\r\n");
    if (!caption.isEmpty()) {
        text += QLatin1String("<CAPTION>");
        appendWithLineBreaks(text, escapedText(caption));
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
    for (const Visible &v : visible) {
        const QString percent = QString::number(HtmlText::percentOf(v.width, total));
        const QString align = QString::fromLatin1(HtmlAlign.at(size_t(grid.columnAlignment(v.column))));
        const FontTags titleTags = fontTags(grid.columnTitleFont(v.column));
        text += QStringLiteral(" <TD BGCOLOR=\"") + QString::fromLatin1(ColorToHtml(grid.columnTitleColor(v.column)))
            + QStringLiteral("\" ALIGN=") + align + QStringLiteral(" WIDTH=\"") + percent + QStringLiteral("%\">");
        appendWithLineBreaks(text, titleTags.open + escapedText(grid.column(v.column).titleCaption) + titleTags.close);
        text += QLatin1String("</TD>\r\n");
        const FontTags cellTags = fontTags(grid.columnFont(v.column));
        cells.push_back({Gbk::encodeForHtml(QStringLiteral(" <TD BGCOLOR=\"")
                                            + QString::fromLatin1(ColorToHtml(grid.columnColor(v.column)))
                                            + QStringLiteral("\" ALIGN=") + align + QStringLiteral(" WIDTH=\"")
                                            + percent + QStringLiteral("%\">") + cellTags.open),
                         Gbk::encodeForHtml(cellTags.close + QStringLiteral("</TD>\r\n"))});
    }
    text += QLatin1String("</TR>\r\n");
    buffer += Gbk::encodeForHtml(text);

    // Fields shown as they are stored are written from their bytes; dates go through their display form.
    std::vector<char> fromBytes;
    for (const Visible &v : visible)
        fromBytes.push_back(v.field >= 0 && !dataSet->fieldInfo(v.field).isDateTime);
    CellBytesWriter bytesWriter;
    QString cellText;
    dataSet->first();
    while (!dataSet->eof()) {
        if (tick)
            tick();
        buffer += "<TR>\r\n";
        for (size_t i = 0; i < visible.size(); ++i) {
            buffer += cells[i].opening;
            const int field = visible[i].field;
            std::optional<std::string_view> stored;
            if (fromBytes[i])
                stored = dataSet->storedUtf8(dataSet->recNo(), field);
            if (stored)
                bytesWriter.append(buffer, *stored, cellText);
            else
                appendCellText(buffer, field >= 0 ? dataSet->currentDisplayText(field) : QString(), cellText);
            buffer += cells[i].closing;
        }
        buffer += "</TR>\r\n";
        flush(false);
        dataSet->next();
    }
    buffer += "</TABLE>\r\n";
    flush(true);
    return true;
}

HtmlLook htmlLookOf(const DBGrid &grid)
{
    return {grid.color(), grid.fixedColor(), grid.gridFont(), grid.titleFont()};
}

bool TableToHtml(const ExportTable &table, QIODevice &out, const QString &caption, const HtmlLook &look,
                 const std::function<void()> &tick)
{
    const HtmlTableLook pageLook{ColorToHtml(look.color), ColorToHtml(look.fixedColor), fontLook(look.gridFont),
                                 fontLook(look.titleFont)};
    return writeHtmlTable(table, out, caption, pageLook, tick);
}
