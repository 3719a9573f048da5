#pragma once

#include "forum/ForumEngine.h"
#include "forum/WebPage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// 试读一页: a forum engine (a profile) tried on one page of a thread before anything is stored, the step the window
// and `vantorel-cli probe` both take. The page is read as a walk reads it; what a field did not find is named.
struct PageProbe
{
    const ForumEngine *engine = nullptr;
    QString pageAddress;
    int page = 1;
    EngineProbe found;

    // "论坛引擎 discuz-x（Discuz! X）读 ADDRESS：第 2 页，共 3 页，找到 10 条回复"
    QString summary() const;
    // The table's columns and a row per reply: 楼层, 作者, 时间, 帖子号, the start of 内容; "(没有)" where the
    // author or the time was not found, "-" for a floor or post id the engine does not read.
    static QStringList columns();
    std::vector<QStringList> rows() const;
    // What each reply's fields did not find: "第 2 条回复的作者：.//b 什么也没找到".
    QStringList faults() const;
    // Every reply has its author and time: a walk with the engine stores this page.
    bool complete() const;
};

using PageFetch = std::function<WebPage(const QByteArray &address)>;

// The page the address names, read with the engine of that id (where empty, the first that reads the address).
// Throws AppError: Usage where no engine reads the address (or none has the id); a message page, a page that does
// not decode, as the walk's reading throws; a network failure as the fetch throws.
PageProbe probeThreadPage(const QString &address, const QString &engineId, const PageFetch &fetch);
