#pragma once

#include "stats/ContestStats.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QSpinBox;

// The statistics window's filters in a row: 不计楼主, 日期从 … 到 …, 内容至少 N 个字. Tells `changed` when a change
// alters what the filter admits.
class StatsFilterBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatsFilterBar(QWidget *parent = nullptr);

    // The filter as set, without the deadline: whether it counts is deadlineCounts().
    StatsFilter filter() const;
    bool deadlineCounts() const;
    // The date window's bounds, unless the user has switched the date window on.
    void offerDates(QDate first, QDate last);
    // The rows' thread's deadline ("YYYY-MM-DD HH:MM:SS"; empty: none): "截止后的不计", on by default.
    void offerDeadline(const QString &deadline);

signals:
    void changed();

private:
    QCheckBox *m_withoutOpening = nullptr;
    QCheckBox *m_dateWindow = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QSpinBox *m_minChars = nullptr;
    QCheckBox *m_afterDeadline = nullptr;
    QString m_deadline;
};
