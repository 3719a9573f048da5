/*
 * Lays out the filter controls in a row and turns their state into a StatsFilter when asked. The
 * changed signal carries no data, so a listener calls filter() and deadlineCounts() again. The
 * owner passes in dates and a deadline through the two offer methods; these keep the bar silent,
 * so the owner has to recompute by itself afterwards.
 */
#include "app/StatsFilterBar.h"

#include "app/FormControls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {

// As wide as the widest date in the box's own font, with the style's frame and drop-down button around it: a
// style with wider frames (Windows') or a larger font never cuts the last digit.
int dateBoxWidth(const QDateEdit &edit)
{
    const QFontMetrics metrics(edit.font());
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // Letters in the format stand for digits: in yyyy-MM-dd the eight letters take the widest
    // digit's width each, and the two hyphens their own.
    const QString format = edit.displayFormat();
    int text = 0;
    for (const QChar c : format)
        text += c.isLetter() ? digit : metrics.horizontalAdvance(c);
    // Room for the text cursor and the line edit's own margins.
    const QSize contents(text + 2 * metrics.horizontalAdvance(QLatin1Char(' ')) + 2, metrics.height());
    // With a calendar popup the date edit is drawn as an editable combo box, so the style is asked
    // for that size.
    QStyleOptionComboBox option;
    option.initFrom(&edit);
    option.editable = true;
    return edit.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &edit).width();
}

} // namespace

StatsFilterBar::StatsFilterBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_withoutOpening = named(new QCheckBox(QStringLiteral("不计楼主"), this), "WithoutOpeningPost");
    m_dateWindow = named(new QCheckBox(QStringLiteral("日期从"), this), "DateWindow");
    m_from = named(new QDateEdit(this), "FromDate");
    m_to = named(new QDateEdit(this), "ToDate");
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        // Comes after the format and the popup are set, because dateBoxWidth() reads the display
        // format.
        edit->setMinimumWidth(dateBoxWidth(*edit));
        edit->setEnabled(false);
        // A bound counts only while the date window is on.
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (m_dateWindow->isChecked())
                emit changed();
        });
    }
    m_minChars = named(new QSpinBox(this), "MinChars");
    m_minChars->setRange(0, 10000);
    row->addWidget(m_withoutOpening);
    row->addWidget(m_dateWindow);
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("到"), this));
    row->addWidget(m_to);
    row->addWidget(new QLabel(QStringLiteral("内容至少"), this));
    row->addWidget(m_minChars);
    row->addWidget(new QLabel(QStringLiteral("个字"), this));
    m_afterDeadline = named(new QCheckBox(this), "AfterDeadlineLeftOut");
    // Checked before the signal is connected, and hidden until offerDeadline() brings a deadline
    // that is not empty.
    m_afterDeadline->setChecked(true);
    m_afterDeadline->hide();
    row->addWidget(m_afterDeadline);
    row->addStretch(1);
    connect(m_afterDeadline, &QCheckBox::toggled, this, &StatsFilterBar::changed);

    connect(m_withoutOpening, &QCheckBox::toggled, this, &StatsFilterBar::changed);
    connect(m_dateWindow, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        emit changed();
    });
    connect(m_minChars, &QSpinBox::valueChanged, this, &StatsFilterBar::changed);
}

StatsFilter StatsFilterBar::filter() const
{
    StatsFilter filter;
    filter.withoutOpeningPost = m_withoutOpening->isChecked();
    // With the window off the bounds keep StatsFilter's own defaults, whatever the greyed boxes
    // show.
    if (m_dateWindow->isChecked()) {
        filter.from = m_from->date();
        filter.to = m_to->date();
    }
    filter.minContentChars = m_minChars->value();
    return filter;
}

bool StatsFilterBar::deadlineCounts() const
{
    // Also true while the box is hidden for want of a deadline, so true does not mean that there
    // is one.
    return m_afterDeadline->isChecked();
}

void StatsFilterBar::offerDates(QDate first, QDate last)
{
    // Bounds the user works with survive a refresh.
    if (m_dateWindow->isChecked())
        return;
    const QSignalBlocker blockFrom(m_from);
    const QSignalBlocker blockTo(m_to);
    m_from->setDate(first);
    m_to->setDate(last);
}

void StatsFilterBar::offerDeadline(const QString &deadline)
{
    const QSignalBlocker quiet(m_afterDeadline);
    // A different deadline switches the rule on again; the same one, offered again by a refresh,
    // leaves the user's choice alone.
    if (deadline != m_deadline)
        m_afterDeadline->setChecked(true);
    m_deadline = deadline;
    m_afterDeadline->setText(QStringLiteral("截止 %1 后的不计").arg(deadline));
    m_afterDeadline->setVisible(!deadline.isEmpty());
}
