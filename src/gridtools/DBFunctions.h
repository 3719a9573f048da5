#pragma once

#include "gridtools/DBGrid.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

class QIODevice;

// Grid routines that serve any DBGrid: title sort, HTML fragments and the grid as an HTML table.

// Removes the sort mark ("▲" or "▼") from the start of every title caption of the grid.
void ClearTitleMarks(DBGrid &grid);

// Sorts the grid's rows by the clicked column (ascending, then descending, in turn) and marks its title.
// A data set of another kind than ADODataSet is not sorted; its marks are only cleared.
void SortGridByTitle(DBGrid &grid, int column);

// "#RRGGBB" for a colour value; a negative value is the system colour its lowest byte names.
QByteArray ColorToHtml(ColorValue color);

// The text with "&", "<" and ">" escaped as "&AMP;", "&LT;", "&GT;" ("-" when empty), as GBK bytes;
// with a font, wrapped in FONT and its style tags (B, I, U, S from the outside in).
QByteArray TextToHtml(const QString &text);
QByteArray TextToHtml(const QString &text, const GridFont &font);

// The HTML word of an alignment value.
inline const std::array<const char *, 3> HtmlAlign{"LEFT", "RIGHT", "CENTER"};

// Writes every record of the grid's data set, in its current order, as an HTML table (GBK, CR LF after
// every line) with the visible columns' colours, fonts, alignments and relative widths. Returns false,
// writing nothing, when the data set is missing or closed or no column is visible. Errors are thrown
// after the grid has been put back on the record it showed. The tick is called once a row: the caller's way
// to keep its window answering (these routines never run the event loop themselves).
bool GridToHtml(DBGrid &grid, QIODevice &out, const QString &caption, const std::function<void()> &tick = {});

// The look a web page of a table takes: colours and fonts, as values.
struct HtmlLook
{
    ColorValue color = 0;      // the cells' background
    ColorValue fixedColor = 0; // the titles' background
    GridFont gridFont;
    GridFont titleFont;
};
HtmlLook htmlLookOf(const DBGrid &grid);

struct HtmlTableLook;
// The look as a web page spells it, for the table writer: a table in the grid's look.
HtmlTableLook pageLookOf(const HtmlLook &look);
