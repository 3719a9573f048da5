#pragma once

#include "export/ExportFormats.h"
#include "gridtools/DBFunctions.h"

#include <QWidget>
#include <functional>

class ExportTable;
class OperationGuard;
class QLabel;
class UserPrompts;

// A window of tables beside the main one (the statistics, the edits). Whatever its user starts in it is one of
// the program's operations under the one guard, refused while another runs (a walk, an export elsewhere), and
// its errors show on the window's message line; its tables export through the one row of export buttons.
class TableWindow : public QWidget
{
    Q_OBJECT

public:
    TableWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look, const char *objectName,
                QWidget *parent);

protected:
    // Runs work as an operation of the program's: refused while another runs; every error it throws is shown.
    void fromUser(const std::function<void()> &work);
    void setMessage(const QString &text);
    // The message line, made here; the window puts it where it wants it.
    QLabel *messageLine() const { return m_message; }
    // The export buttons for a table: the file is asked for, named after what; the caption is taken when the
    // table is written.
    QWidget *exportRow(const ExportTable &table, const QString &what, std::function<QString()> caption);
    UserPrompts &prompts() const { return m_prompts; }

private:
    UserPrompts &m_prompts;
    OperationGuard &m_operations;
    HtmlLook m_look;
    QLabel *m_message = nullptr;
};
