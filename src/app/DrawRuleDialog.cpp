/*
 * Turns a proposed draw rule into a form, reads the form back into a rule, and lets OK close the
 * dialog once PublicDraw::checkRule accepts that rule. The widgets are the working state: rule()
 * builds a fresh Rule from them at every call, problem() checks that Rule, and accept() either
 * shows the complaint or closes. The proposal is read in the constructor and not kept. Times cross
 * between rule and form as text.
 */
#include "app/DrawRuleDialog.h"

#include "common/AppError.h"

#include "app/FormControls.h"
#include "forum/ForumPages.h"
#include "store/WalkStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Parsing the proposal, showing the boxes and writing the rule back share this format, so a time
// keeps its seconds on the way through the form.
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Text in another form, empty text included, gives an invalid QDateTime rather than an error.
QDateTime timeOf(const QString &text)
{
    return QDateTime::fromString(text, timeFormat);
}

} // namespace

DrawRuleDialog::DrawRuleDialog(const PublicDraw::Rule &proposal, const QStringList &threads, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DrawRuleDialog"));
    setWindowTitle(QStringLiteral("公布抽奖规则"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_thread = named(new QComboBox(this), "RuleThread");
    m_thread->setEditable(true);
    m_thread->addItems(threads);
    // Set after addItems, because filling an empty combo box selects its first item and would
    // replace the proposal's thread. The box is editable, so a thread that is not in the list is
    // taken too.
    m_thread->setCurrentText(proposal.thread);
    form->addRow(QStringLiteral("帖子:"), m_thread);
    m_pool = named(new QComboBox(this), "RulePool");
    // The position in the list is the enum's value: the index is cast from PublicDraw::Pool here
    // and back in rule(), so these entries must stay in the enum's order.
    m_pool->addItems({QStringLiteral("用户名，每人一次"), QStringLiteral("用户名，每条回复一次"), QStringLiteral("楼层")});
    m_pool->setCurrentIndex(int(proposal.pool));
    form->addRow(QStringLiteral("候选:"), m_pool);
    m_method = named(new QComboBox(this), "RuleMethod");
    // Also tied to its enum by position. By the labels, number 20 with 5 candidates gives 20 mod 5
    // + 1 = 1 under the second entry and the last candidate, 5, under the third.
    m_method->addItems({QStringLiteral("抽签（种子由规则和公开号码算出）"), QStringLiteral("取模：号码 mod 候选数 + 1"),
                        QStringLiteral("取模：余数为 0 取最后一个")});
    m_method->setCurrentIndex(int(proposal.method));
    form->addRow(QStringLiteral("方法:"), m_method);
    m_withoutOpening = named(new QCheckBox(QStringLiteral("不计楼主"), this), "RuleWithoutOpeningPost");
    m_withoutOpening->setChecked(proposal.withoutOpeningPost);
    form->addRow(QString(), m_withoutOpening);
    auto *fromRow = new QHBoxLayout;
    m_fromOn = named(new QCheckBox(this), "RuleFromOn");
    m_from = named(new QDateTimeEdit(this), "RuleFrom");
    m_from->setDisplayFormat(timeFormat);
    m_fromOn->setChecked(!proposal.from.isEmpty());
    // Without a start the box still gets a usable value, a week before the end: an end of
    // 2026-12-24 20:00:00 shows 2026-12-17 20:00:00. It stays out of the rule until the check box
    // is ticked.
    m_from->setDateTime(proposal.from.isEmpty() ? timeOf(proposal.until).addDays(-7) : timeOf(proposal.from));
    // The check box got its state before the connection below existed, so the first enabled state
    // is set by hand.
    m_from->setEnabled(m_fromOn->isChecked());
    connect(m_fromOn, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    fromRow->addWidget(m_fromOn);
    fromRow->addWidget(m_from, 1);
    form->addRow(QStringLiteral("开始:"), fromRow);
    m_until = named(new QDateTimeEdit(timeOf(proposal.until), this), "RuleUntil");
    m_until->setDisplayFormat(timeFormat);
    form->addRow(QStringLiteral("截止:"), m_until);
    m_minChars = named(new QSpinBox(this), "RuleMinChars");
    // The range comes before the value: a spin box starts with 0 to 99 and would cut a proposal of
    // 200 down to 99.
    m_minChars->setRange(0, 10000);
    m_minChars->setValue(proposal.minContentChars);
    m_minChars->setSuffix(QStringLiteral(" 个字"));
    form->addRow(QStringLiteral("内容至少:"), m_minChars);
    m_winners = named(new QSpinBox(this), "RuleWinners");
    // A proposal of 0 winners shows as 1, since setValue moves a value into the range.
    m_winners->setRange(1, 100000);
    m_winners->setValue(proposal.winners);
    form->addRow(QStringLiteral("名额:"), m_winners);
    m_value = named(new QLineEdit(proposal.publicValue, this), "RulePublicValue");
    m_value->setPlaceholderText(QStringLiteral("例如 2026-12-24 福彩3D 开奖号码"));
    form->addRow(QStringLiteral("公开号码说明:"), m_value);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("截止前把规则贴到帖子里；公开号码开出后用“公示…”抽奖。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_problem = named(new QLabel(this), "RuleProblem");
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
    layout->addWidget(m_problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so OK reaches DrawRuleDialog::accept and its check although the pointer
    // names QDialog's.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PublicDraw::Rule DrawRuleDialog::rule() const
{
    PublicDraw::Rule rule;
    // An address typed or pasted reads as the walk keys its thread.
    const QString typed = m_thread->currentText().trimmed();
    rule.thread = typed.isEmpty() ? QString() : threadKeyOfAddress(typed);
    rule.pool = PublicDraw::Pool(m_pool->currentIndex());
    rule.method = PublicDraw::Method(m_method->currentIndex());
    rule.withoutOpeningPost = m_withoutOpening->isChecked();
    // Left unticked, the start stays empty, which is also how the constructor recognises a rule
    // without one.
    if (m_fromOn->isChecked())
        rule.from = m_from->dateTime().toString(timeFormat);
    rule.until = m_until->dateTime().toString(timeFormat);
    rule.minContentChars = m_minChars->value();
    rule.winners = m_winners->value();
    rule.publicValue = m_value->text().trimmed();
    return rule;
}

// checkRule reports by throwing: an AppError becomes its message, and any other exception passes
// on to the caller.
QString DrawRuleDialog::problem() const
{
    // The rule's own checks, as the command line makes them.
    try {
        PublicDraw::checkRule(rule());
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

void DrawRuleDialog::accept()
{
    const QString why = problem();
    // Set before the test, so an empty result also wipes the complaint of an earlier try.
    m_problem->setText(why);
    if (why.isEmpty())
        QDialog::accept();
}
