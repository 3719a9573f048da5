#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

// The texts a table view shows in one column, top to bottom.
inline QStringList viewColumn(QTableView *view, int column)
{
    QStringList values;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        values << view->model()->index(r, column).data().toString();
    return values;
}
