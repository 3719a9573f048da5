#pragma once

#include "stats/PublicDraw.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

// 公布规则: the rule of a checkable draw, every part of it in one form, starting from the statistics window's
// choices; OK only with an end time after the start and the public value described.
class DrawRuleDialog : public QDialog
{
    Q_OBJECT

public:
    DrawRuleDialog(const PublicDraw::Rule &proposal, const QStringList &threads, QWidget *parent = nullptr);
    PublicDraw::Rule rule() const;
    // What keeps OK from taking the rule; empty when it can.
    QString problem() const;

    void accept() override;

private:
    QComboBox *m_thread;
    QComboBox *m_pool;
    QComboBox *m_method;
    QCheckBox *m_withoutOpening;
    QCheckBox *m_fromOn;
    QDateTimeEdit *m_from;
    QDateTimeEdit *m_until;
    QSpinBox *m_minChars;
    QSpinBox *m_winners;
    QLineEdit *m_value;
    QLabel *m_problem;
};
