#pragma once

#include "app/TableWindow.h"
#include "harvest/PageProbe.h"

#include <functional>

class QTableWidget;

// 帖子 → 论坛配置…: the forum profiles the program knows (the built-in ones, shipped as files in profiles/ beside
// the program, and the user's own from their folder), and 试读一页: one page of the address in the window's box
// read with the chosen profile (or the one that reads the address), what it finds shown as a table with what each
// field did not find, before anything is stored.
class ProfilesWindow : public TableWindow
{
    Q_OBJECT

public:
    ProfilesWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look, std::function<QString()> address,
                   PageFetch fetch, QWidget *parent = nullptr);

    // Reads one page (inside an operation of the program's).
    void tryPage();

private:
    std::function<QString()> m_address;
    PageFetch m_fetch;
    QTableWidget *m_profiles = nullptr;
    QTableWidget *m_found = nullptr;
};
