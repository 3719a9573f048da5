/*
 * Draws a bar chart in either direction from the data last set. setBars() keeps the values and the
 * shortened labels and asks for a repaint; paintEvent() then works out the whole layout anew from
 * the widget's size and font. Each painting also refills m_drawnWhole, which is therefore empty
 * between setBars() and the next painting. The bars must bring a value for every label, as both
 * are read by the same index.
 */
#include "app/BarChart.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A step for the value axis: 1, 2 or 5 times a power of ten, giving at most about six intervals.
int niceStep(int largest)
{
    // At least 1, so the logarithm is never negative and the step stays a whole number.
    const double rough = std::max(1.0, largest / 6.0);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // For a largest value of 45, rough is 7.5 and power 1; 1, 2 and 5 are too small, so the step
    // is 10. For 100, rough is 16.7 and power 10, which gives 20.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return std::max(1, int(factor * power));
    }
    return std::max(1, int(10 * power));
}

const QColor barColor(32, 159, 223);
const QColor gridColor(224, 224, 224);
const QColor axisColor(96, 96, 96);

} // namespace

BarChart::BarChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void BarChart::setBars(const ChartBars &bars, Qt::Orientation orientation)
{
    m_title = bars.title;
    m_orientation = orientation;
    m_labels.clear();
    m_values = bars.values;
    // At least 1, so the axis never ends at 0, by which the painting would divide.
    m_largest = std::max(1, bars.largest);
    // Cutting gives 6 + 1 + 6 = 13 characters, so a label of 15 or more always gets shorter.
    for (const QString &label : bars.labels) {
        // A long name is shortened in the middle, so both ends still tell who it is.
        m_labels << (label.size() > 14 ? label.left(6) + QStringLiteral("…") + label.right(6) : label);
    }
    m_drawnWhole.clear();
    update();
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_drawnWhole.clear();
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    QRect area = rect().adjusted(8, 6, -12, -6);

    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(area.left(), area.top(), area.width(), line + 4), Qt::AlignCenter, m_title);
    painter.setFont(font());
    area.setTop(area.top() + line + 10);
    // With no bars or too little room only the title is drawn. This also keeps count above 0 for
    // the division into bands.
    if (m_labels.isEmpty() || area.width() < 40 || area.height() < 40)
        return;

    const int step = niceStep(m_largest);
    // Rounds up to a whole step, so the last gridline falls on the end of the axis: 45 with step
    // 10 gives 54 / 10 * 10 = 50 in whole numbers.
    const int top = (m_largest + step - 1) / step * step;
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int count = int(m_labels.size());

    // Room for the category labels (left of horizontal bars, under vertical ones) and the value labels.
    int labelRoom = 0;
    if (horizontal) {
        for (const QString &label : m_labels)
            labelRoom = std::max(labelRoom, metrics.horizontalAdvance(label));
        // The widest label and a gap of 6, but at most two fifths of the width: in an area 300
        // wide the labels get no more than 120, and the bars keep the rest.
        labelRoom = std::min(labelRoom + 6, area.width() * 2 / 5);
    }
    // The height of the number row under horizontal bars, or the width of the number column beside
    // vertical ones; top stands for the widest number.
    const int valueRoom = horizontal ? line + 4 : metrics.horizontalAdvance(QString::number(top)) + 6;
    const QRect plot = horizontal ? QRect(area.left() + labelRoom, area.top(), area.width() - labelRoom, area.height() - valueRoom)
                                  : QRect(area.left() + valueRoom, area.top(), area.width() - valueRoom, area.height() - line - 6);

    // The value axis: gridlines and numbers at each step.
    for (int value = 0; value <= top; value += step) {
        painter.setPen(value == 0 ? axisColor : gridColor);
        const QString text = QString::number(value);
        if (horizontal) {
            const int x = plot.left() + int(double(plot.width()) * value / top);
            painter.drawLine(x, plot.top(), x, plot.bottom());
            painter.setPen(axisColor);
            painter.drawText(QRect(x - 40, plot.bottom() + 2, 80, line), Qt::AlignHCenter | Qt::AlignTop, text);
        } else {
            // Painter coordinates grow downwards, so higher values are taken off the bottom edge.
            const int y = plot.bottom() - int(double(plot.height()) * value / top);
            painter.drawLine(plot.left(), y, plot.right(), y);
            painter.setPen(axisColor);
            painter.drawText(QRect(area.left(), y - line / 2, valueRoom - 4, line), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

    // The bars and their labels; a label is drawn where there is room for it, every n-th under crowded bars.
    const double band = double(horizontal ? plot.height() : plot.width()) / count;
    const int labelEvery = horizontal ? std::max(1, int(std::ceil(line / band)))
                                      : std::max(1, int(std::ceil((metrics.horizontalAdvance(QStringLiteral("00-00")) + 6) / band)));
    for (int i = 0; i < count; ++i) {
        // The bar's share of the axis, measured against top and not the largest value, so that it
        // agrees with the gridlines: 45 of 50 is 0.9.
        const double value = double(m_values[size_t(i)]) / top;
        // The bar fills 70% of its band, with 15% left free on either side.
        const double start = band * i + band * 0.15;
        const double thickness = band * 0.7;
        QRectF bar;
        if (horizontal)
            bar = QRectF(plot.left(), plot.top() + start, plot.width() * value, thickness);
        else
            bar = QRectF(plot.left() + start, plot.bottom() - plot.height() * value, thickness, plot.height() * value);
        painter.fillRect(bar, barColor);
        if (i % labelEvery != 0)
            continue;
        painter.setPen(palette().color(QPalette::Text));
        const QString &label = m_labels[i];
        if (horizontal) {
            const QString shown = metrics.elidedText(label, Qt::ElideMiddle, labelRoom - 6);
            painter.drawText(QRectF(area.left(), plot.top() + band * i, labelRoom - 6, band),
                             Qt::AlignRight | Qt::AlignVCenter, shown);
            // Eliding returns a text that fits unchanged, so equality means it was drawn whole.
            // The comparison is with the label as setBars() shortened it, not with the full name.
            if (shown == label)
                m_drawnWhole << label;
        } else {
            // The room of all the bands up to the next label, centred under this bar: with bands
            // of 10 and every 4th label that is 40, so neighbours meet but do not overlap.
            const double width = band * labelEvery;
            const QString shown = metrics.elidedText(label, Qt::ElideMiddle, int(width));
            painter.drawText(QRectF(plot.left() + band * i + band / 2 - width / 2, plot.bottom() + 3, width, line),
                             Qt::AlignHCenter | Qt::AlignTop, shown);
            if (shown == label)
                m_drawnWhole << label;
        }
    }
    // The base line is drawn last, so the bars do not cover it.
    painter.setPen(axisColor);
    if (horizontal)
        painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    else
        painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
}
