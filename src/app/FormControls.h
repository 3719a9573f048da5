#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

class DBGrid;

// Controls placed at fixed pixel positions as the main window's form lays them out, each named for its
// place in the form.
template <typename T>
T *place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A widget given its name (objectName) where it is made.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label showing its text as it stands, 13 pixels high; fitLabelHeight makes it tall enough for its font
// (a 13-pixel CJK face needs more) and keeps its middle where it was.
QLabel *placeLabel(QWidget *parent, const char *name, int left, int top, int width, const QString &text,
                   const QFont &font);
void fitLabelHeight(QLabel *label);
QLineEdit *placeEdit(QWidget *parent, const char *name, int left, int top, int width);
// A 75 × 25 button; simSun: in the form's 宋体 rather than the window's face.
QPushButton *placeButton(QWidget *parent, const char *name, int left, int top, const QString &text, bool simSun);

// The reply grid's four columns titled by their fields, and its faces.
void setUpReplyGrid(DBGrid &grid);
