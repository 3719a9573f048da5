#pragma once

#include "app/StatsFilterBar.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

// The statistics window's date boxes under one style: every date shows whole, without focus and with the
// cursor at its end (a box too narrow scrolls the first digits away then). Empty where it fits, else what is cut.
inline QString dateBoxCutsItsDate(const QString &styleName)
{
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(styleName));
    QString fault;
    {
        StatsFilterBar bar;
        bar.show();
        if (!QTest::qWaitForWindowExposed(&bar))
            return QStringLiteral("the filter bar was not shown");
        for (QDateEdit *box : bar.findChildren<QDateEdit *>()) {
            box->setEnabled(true);
            auto *text = box->findChild<QLineEdit *>();
            const QFontMetrics metrics(text->font());
            for (const QDate date : {QDate(2008, 8, 28), QDate(2000, 10, 10), QDate(1999, 9, 9), QDate(2222, 12, 22)}) {
                box->setDate(date);
                const int needed = metrics.horizontalAdvance(text->text());
                for (const bool focused : {false, true}) {
                    if (focused) {
                        bar.activateWindow();
                        box->setFocus();
                        text->end(false);
                    }
                    text->grab(); // lays the text out where a paint would
                    // Unscrolled, the cursor after the last digit stands the whole text's width in.
                    const QRect cursor = text->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                    const bool whole = (!focused || cursor.center().x() >= needed) && text->width() >= needed + 4;
                    if (!whole && fault.isEmpty())
                        fault = QStringLiteral("%1, %2%3: box %4 px, date %5 px, cursor at %6")
                                    .arg(box->objectName(), text->text(), focused ? " with focus" : "")
                                    .arg(text->width()).arg(needed).arg(cursor.center().x());
                }
            }
        }
    }
    QApplication::setStyle(QStyleFactory::create(before));
    return fault;
}
