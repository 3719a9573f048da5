#include "app/BarChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QValueAxis>

QChart *barChart(const ChartBars &bars, Qt::Orientation orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    auto *set = new QBarSet(QStringLiteral("回复数"));
    QStringList labels;
    for (qsizetype i = 0; i < bars.labels.size(); ++i) {
        const qsizetype at = horizontal ? bars.labels.size() - 1 - i : i;
        *set << bars.values[size_t(at)];
        // A long name is shortened in the middle, so both ends still tell who it is.
        const QString &label = bars.labels[at];
        labels << (label.size() > 14 ? label.left(6) + QStringLiteral("…") + label.right(6) : label);
    }
    QAbstractBarSeries *series = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries *>(new QBarSeries);
    series->append(set);
    auto *chart = new QChart;
    chart->setTitle(bars.title);
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    values->setRange(0, std::max(1, bars.largest));
    values->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(values);
    chart->legend()->hide();
    if (horizontal)
        chart->setMargins(QMargins(4, 4, 12, 4));
    return chart;
}
