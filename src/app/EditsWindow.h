#pragma once

#include "app/TableWindow.h"
#include "store/WalkStore.h"

#include <functional>

class CellTable;
class QLabel;

// The edits a thread's replies went through on the forum after they were stored (帖子 → 回复变动…): floor,
// user, the text the table keeps, the new text and when the walk saw it; exported like every other table.
class EditsWindow : public TableWindow
{
    Q_OBJECT

public:
    struct Listing
    {
        std::vector<ReplyEdit> edits;
        QString description; // which thread, or every thread
    };
    EditsWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look, std::function<Listing()> takeEdits,
                QWidget *parent = nullptr);

    // Reads the edits again (inside the caller's operation).
    void refresh();

private:
    std::function<Listing()> m_takeEdits;
    QString m_description;
    CellTable *m_table = nullptr;
    QLabel *m_summary = nullptr;
};
