#pragma once

#include "stats/StatsTables.h"

#include <Qt>

class QChart;

// Bars with their labels on a category axis and a value axis from 0, the first label at the top of horizontal
// bars; a long label is shortened in the middle. The caller owns the chart.
QChart *barChart(const ChartBars &bars, Qt::Orientation orientation);
