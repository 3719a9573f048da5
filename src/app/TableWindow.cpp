/*
 * Runs what the user starts in a secondary window under the shared operation guard and turns its
 * failures into text on one label.
 */
#include "app/TableWindow.h"

#include "app/OperationGuard.h"
#include "app/TableExport.h"
#include "common/AppError.h"

#include <QLabel>

TableWindow::TableWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look, const char *objectName,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), m_prompts(prompts), m_operations(operations), m_look(look)
{
    setObjectName(QString::fromLatin1(objectName));
    m_message = new QLabel(this);
    // An object name such as StatsWindow gives a label named StatsMessage.
    m_message->setObjectName(QString::fromLatin1(objectName).replace(QStringLiteral("Window"), QStringLiteral("Message")));
    m_message->setTextFormat(Qt::PlainText);
}

void TableWindow::fromUser(const std::function<void()> &work)
{
    try {
        m_operations.run(work);
    } catch (const OperationCancelled &) {
        // The program is quitting.
    } catch (const AppError &error) {
        setMessage(error.message());
    } catch (const std::exception &error) {
        setMessage(QString::fromUtf8(error.what()));
    }
}

void TableWindow::setMessage(const QString &text)
{
    m_message->setText(text);
}

// The handler keeps only a reference to the table, so the table must outlive the returned buttons.
// The caption function is kept by value and called anew at each export.
QWidget *TableWindow::exportRow(const ExportTable &table, const QString &what, std::function<QString()> caption)
{
    // An export is an operation of its own: nothing replaces the table's rows while they are written.
    return exportButtonRow(this, [this, &table, what, caption = std::move(caption)](TableFormat format) {
        fromUser([&] {
            const ExportOutcome outcome = exportCellTable(m_prompts, this, table, what, caption(), format, m_look);
            // Where the user picked no file, the message already on the line stays.
            if (outcome.chosen())
                setMessage(outcome.longLine);
        });
    });
}
