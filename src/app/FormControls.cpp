/*
 * Makes labels, edits and buttons at fixed pixel positions and sets up the reply grid's columns.
 * The helpers build on place(), which names the widget and gives it to its parent, so the returned
 * pointer is not the caller's to delete.
 */
#include "app/FormControls.h"

#include "app/FormLook.h"
#include "gridtools/DBGrid.h"
#include "store/ReplySchema.h"

#include <QFontMetrics>

QLabel *placeLabel(QWidget *parent, const char *name, int left, int top, int width, const QString &text,
                   const QFont &font)
{
    auto *label = place<QLabel>(parent, name, left, top, width, 13);
    // Without this QLabel guesses the format and could render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// Call it after the font is set. A label at y 100, 13 high, with a font 17 high moves to y 98 and
// becomes 17 high: half of the 4 extra pixels goes above. A label that is already tall enough is
// left alone.
void fitLabelHeight(QLabel *label)
{
    const int needed = QFontMetrics(label->font()).height();
    if (needed > label->height())
        label->setGeometry(label->x(), label->y() - (needed - label->height()) / 2, label->width(), needed);
}

QLineEdit *placeEdit(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *edit = place<QLineEdit>(parent, name, left, top, width, 21);
    edit->setFont(simSun13());
    return edit;
}

QPushButton *placeButton(QWidget *parent, const char *name, int left, int top, const QString &text, bool simSun)
{
    auto *button = place<QPushButton>(parent, name, left, top, 75, 25);
    button->setText(text);
    if (simSun)
        button->setFont(simSun13());
    // In a dialog push buttons are auto-default, and Enter could press one.
    button->setAutoDefault(false);
    return button;
}

void setUpReplyGrid(DBGrid &grid)
{
    grid.setTitleFont(GridFont{msSansSerif11(), SystemColor::WindowText});
    grid.setGridFont(GridFont{simSun13(), SystemColor::WindowText});
    std::vector<GridColumn> columns;
    // The order here is the order of the columns on screen; each field name serves as its title
    // too.
    const std::pair<QString, int> layout[] = {{ReplySchema::floorColumn, 50},
                                              {ReplySchema::userColumn, 90},
                                              {ReplySchema::contentColumn, 200},
                                              {ReplySchema::dateColumn, 110}};
    for (const auto &[field, width] : layout) {
        GridColumn column;
        column.fieldName = field;
        column.titleCaption = field;
        column.width = width;
        columns.push_back(column);
    }
    grid.setColumns(columns);
}
