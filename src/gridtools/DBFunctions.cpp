/*
 * Sorts a grid by a clicked title and renders colours, text and whole grids as HTML. Sorting keeps
 * its state in two places, the data set's sort string and an arrow at the front of the column's
 * caption, and both change together. The HTML side turns grid colours and fonts into look values,
 * which either go straight to the table writer with the grid's rows or are built from a saved
 * HtmlLook without the grid. Text is escaped first and encoded as GBK last.
 */
#include "gridtools/DBFunctions.h"

#include "gridtools/GridTable.h"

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

// Each mark is a single QChar, so ClearTitleMarks can strip it by dropping one character.
const QChar ascendingMark = QChar(0x25B2);  // ▲
const QChar descendingMark = QChar(0x25BC); // ▼

// Maps a system colour index to the nearest role of the application's palette, read at each call
// so that a changed palette takes effect. Index 25 and those above 30 have no case and give black.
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

// Two upper-case hex digits of the low byte: 10 gives "0A", and without the padding the colour
// string would come out too short.
QByteArray hex2(int value)
{
    return QByteArray::number(value & 0xFF, 16).toUpper().rightJustified(2, '0');
}

using HtmlText::appendWithLineBreaks;
const auto escapedText = HtmlText::escaped;

// Both halves come from one look, so the tags that are opened are the ones closed.
struct FontTags
{
    QString open;
    QString close;
};

// The values are matched to HtmlFontLook's members by position, so the order here must follow its
// declaration.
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

} // namespace

void ClearTitleMarks(DBGrid &grid)
{
    // Takes off one leading mark per caption; every column is visited because the previously
    // sorted one is not remembered anywhere.
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QString caption = grid.column(c).titleCaption;
        if (caption.startsWith(ascendingMark) || caption.startsWith(descendingMark))
            grid.setTitleCaption(c, caption.mid(1));
    }
}

void SortGridByTitle(DBGrid &grid, int column)
{
    // Done before any check, so a column out of range, such as -1, clears the marks and leaves the
    // sort as it was.
    ClearTitleMarks(grid);
    if (column < 0 || column >= grid.columnCount())
        return;
    DataSet *dataSet = grid.dataSet();
    const int field = grid.fieldOfColumn(column);
    if (!dataSet || field < 0)
        return; // no field to sort by: the marks are cleared only
    // Only an ADODataSet has a sort string to set; for another data set the titles stay unmarked.
    auto *ado = qobject_cast<ADODataSet *>(dataSet);
    if (!ado)
        return;
    const DataSet::FieldInfo info = dataSet->fieldInfo(field);
    // A field that is not plain data, such as a lookup, is sorted by its key fields in place of
    // its own name.
    const QString key = info.kind == DataSet::FieldKind::Data ? grid.column(column).fieldName : info.keyFields;
    const QString current = ado->sort();
    QString next = key;
    QChar mark = ascendingMark;
    // A further click on the sorted column flips the direction. From "floor" the sort becomes
    // "floor DESC" with the down mark; from "floor DESC" the word is removed and the up mark
    // returns. A column not in the current sort starts ascending and replaces it.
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
    // The old marks are already gone, so the caption carries exactly one.
    grid.setTitleCaption(column, mark + grid.column(column).titleCaption);
    ado->setSort(next);
}

QByteArray ColorToHtml(ColorValue color)
{
    int red, green, blue;
    // A negative value stands for a system colour whose index is the low byte: index 5 takes the
    // palette's Base colour.
    if (color < 0) {
        const QColor system = systemColor(color & 0xFF);
        red = system.red();
        green = system.green();
        blue = system.blue();
    } else {
        // Red is the lowest byte and blue the third, the reverse of HTML's order: 0x804020 gives
        // red 20, green 40, blue 80, written "#204080".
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
    // Only the text is escaped; escaping the joined string would turn the font tags into visible
    // characters.
    return Gbk::encodeForHtml(tags.open + escapedText(text) + tags.close);
}

// Returns false, with nothing written, when there is no open data set or no visible column. The
// data set must be open before the columns are worth reading.
bool GridToHtml(DBGrid &grid, QIODevice &out, const QString &caption, const std::function<void()> &tick)
{
    DataSet *dataSet = grid.dataSet();
    if (!dataSet || !dataSet->active())
        return false;
    // The grid's page: each visible column with its own colours, fonts and alignment.
    HtmlTableLook look{ColorToHtml(grid.color()), {}, {}, {}, {}};
    qint64 total = 0;
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (!grid.column(c).visible)
            continue;
        // The sum serves only the zero check below; hidden columns add neither width nor a look.
        total += grid.currentColumnWidth(c);
        look.columns.push_back({HtmlAlign.at(size_t(grid.columnAlignment(c))), ColorToHtml(grid.columnTitleColor(c)),
                                fontLook(grid.columnTitleFont(c)), ColorToHtml(grid.columnColor(c)),
                                fontLook(grid.columnFont(c))});
    }
    if (look.columns.empty())
        return false;
    // Visible columns that are all 0 wide raise an error before any output. The check follows the
    // one for no columns, so a grid with everything hidden returns false instead of throwing.
    if (total == 0)
        throw AppError(QStringLiteral("Invalid floating point operation"));
    writeHtmlTable(GridTable(grid, GridTable::Cells::AsShown), out, caption, look, tick);
    return true;
}

// Copies the grid's two colours and two fonts as they are, so pageLookOf can later build a page
// look from them with no grid at hand.
HtmlLook htmlLookOf(const DBGrid &grid)
{
    return {grid.color(), grid.fixedColor(), grid.gridFont(), grid.titleFont()};
}

HtmlTableLook pageLookOf(const HtmlLook &look)
{
    // The column list stays empty and the page-wide values carry the look, the opposite of
    // GridToHtml, which fills the columns and leaves the shared title colour and fonts empty.
    return {ColorToHtml(look.color), ColorToHtml(look.fixedColor), fontLook(look.gridFont), fontLook(look.titleFont), {}};
}
