#pragma once

#include "stats/StatsTables.h"

#include <QWidget>

// A bar chart drawn with QPainter, the same on every system: a title, bars with their labels on a category
// axis and a value axis from 0 with gridlines; horizontal bars put the first label at the top. A label longer
// than 14 characters is shortened in the middle; one that still has no room is elided where it is drawn.
class BarChart : public QWidget
{
    Q_OBJECT

public:
    explicit BarChart(QWidget *parent = nullptr);

    void setBars(const ChartBars &bars, Qt::Orientation orientation);
    // The labels as the category axis holds them (shortened where long), in the chart's order.
    const QStringList &categories() const { return m_labels; }
    // The labels the last painting drew whole, in no particular order.
    const QStringList &drawnWhole() const { return m_drawnWhole; }

    QSize sizeHint() const override { return {360, 300}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QStringList m_labels;
    std::vector<int> m_values;
    int m_largest = 0;
    Qt::Orientation m_orientation = Qt::Vertical;
    QStringList m_drawnWhole;
};
