#include "export/HtmlTable.h"

#include "common/Gbk.h"
#include "export/ExportTable.h"

#include <QIODevice>
#include <cmath>
#include <utility>

namespace HtmlText {

QString escaped(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    if (!text.contains(u'&') && !text.contains(u'<') && !text.contains(u'>'))
        return text;
    QString result = text;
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
        if (on)
            tags.prepend(QStringLiteral("</") + tag + u'>');
    }
    return tags;
}

HtmlTableLook plainReplyLook()
{
    return {"#FFFFFF", "#EFEFEF", HtmlFontLook{QStringLiteral("宋体"), "#000000"},
            HtmlFontLook{QStringLiteral("MS Sans Serif"), "#000000"}};
}

bool writeHtmlTable(const ExportTable &table, QIODevice &out, const QString &caption, const HtmlTableLook &look,
                    const std::function<void()> &tick)
{
    using namespace HtmlText;
    const QStringList titles = table.titles();
    const std::vector<CellKind> kinds = table.kinds();
    const std::vector<int> widths = table.pixelWidths();
    qint64 total = 0;
    for (int width : widths)
        total += width;
    QString text = QStringLiteral("<TABLE BGCOLOR=\"") + QString::fromLatin1(look.color)
        + QStringLiteral("\" BORDER=1 WIDTH=\"100%\">\r\n");
    if (!caption.isEmpty()) {
        text += QLatin1String("<CAPTION>");
        appendWithLineBreaks(text, escaped(caption));
        text += QLatin1String("</CAPTION>\r\n");
    }
    const QString titleOpen = look.titleFont.openTags(), titleClose = look.titleFont.closeTags();
    const QString cellClose = look.gridFont.closeTags();
    std::vector<QString> openings;
    text += QLatin1String("<TR>\r\n");
    for (qsizetype c = 0; c < titles.size(); ++c) {
        const int width = size_t(c) < widths.size() ? widths[size_t(c)] : 0;
        const QString percent = QString::number(percentOf(width, total));
        const QString align = QLatin1String(kinds[size_t(c)] == CellKind::Number ? "RIGHT" : "LEFT");
        text += QStringLiteral(" <TD BGCOLOR=\"") + QString::fromLatin1(look.fixedColor) + QStringLiteral("\" ALIGN=")
            + align + QStringLiteral(" WIDTH=\"") + percent + QStringLiteral("%\">");
        appendWithLineBreaks(text, titleOpen + escaped(titles[c]) + titleClose);
        text += QLatin1String("</TD>\r\n");
        openings.push_back(QStringLiteral(" <TD BGCOLOR=\"") + QString::fromLatin1(look.color)
                           + QStringLiteral("\" ALIGN=") + align + QStringLiteral(" WIDTH=\"") + percent
                           + QStringLiteral("%\">") + look.gridFont.openTags());
    }
    text += QLatin1String("</TR>\r\n");
    // Written a slice of rows at a time, so a large table never sits in memory whole.
    auto flush = [&](bool force) {
        if (!force && text.size() < (1 << 19))
            return true;
        const QByteArray bytes = Gbk::encodeForHtml(text);
        text.truncate(0);
        return out.write(bytes) == bytes.size();
    };
    std::vector<ExportCell> cells;
    for (qint64 r = 0; r < table.rowCount(); ++r) {
        if (tick)
            tick();
        table.row(r, cells);
        text += QLatin1String("<TR>\r\n");
        for (size_t c = 0; c < cells.size(); ++c) {
            text += openings[c];
            appendWithLineBreaks(text, escaped(ExportTable::plainText(cells[c], kinds[c])));
            text += cellClose + QStringLiteral("</TD>\r\n");
        }
        text += QLatin1String("</TR>\r\n");
        if (!flush(false))
            return false;
    }
    text += QLatin1String("</TABLE>\r\n");
    return flush(true);
}
