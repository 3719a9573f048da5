#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class ExportTable;
class QIODevice;

// A table as a web page's TABLE: GBK, CR LF after every line, the look given, each column's relative width,
// numbers right-aligned, an empty cell as "-". The grid's own page and every exported table share this form.

// The look as the page spells it: colours as "#RRGGBB", fonts as their face, colour and style tags.
struct HtmlFontLook
{
    QString face;
    QByteArray color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // "<FONT FACE=… COLOR=…>" with the style tags (B, I, U, S from the outside in), and the closing tags.
    QString openTags() const;
    QString closeTags() const;
};

// One column's look where columns differ (the grid's own page: each column has its colours, fonts and
// alignment).
struct HtmlColumnLook
{
    QByteArray align; // "LEFT", "RIGHT" or "CENTER"
    QByteArray titleColor;
    HtmlFontLook titleFont;
    QByteArray cellColor;
    HtmlFontLook cellFont;
};

struct HtmlTableLook
{
    QByteArray color;      // the table's and the cells' background
    QByteArray fixedColor; // the titles' background
    HtmlFontLook gridFont;
    HtmlFontLook titleFont;
    // Per column, where columns differ; empty: every column takes the look above, numbers right-aligned.
    std::vector<HtmlColumnLook> columns;
};

// The reply grid's look with the system colours a plain desktop has: what a page written without the window
// takes (the window's own page takes its palette's colours).
HtmlTableLook plainReplyLook();

// The one web-page table writer, for the grid's page and every exported table. A failed write throws
// FileError with the device's text. The tick is called once a row.
void writeHtmlTable(const ExportTable &table, QIODevice &out, const QString &caption, const HtmlTableLook &look,
                    const std::function<void()> &tick = {});

namespace HtmlText {
// "&", "<" and ">" as "&AMP;", "&LT;", "&GT;", in that order; "-" for an empty text.
QString escaped(const QString &text);
// A line break inside a text ends a line of the file there, written as CR LF.
void appendWithLineBreaks(QString &out, const QString &text);
// A column's share of the table's width in whole percent, halves to even.
int percentOf(qint64 width, qint64 total);
} // namespace HtmlText
