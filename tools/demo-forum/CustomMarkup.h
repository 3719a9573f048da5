#pragma once

#include <QString>
#include <vector>

// Pages of a small forum of the demo's own, in a markup no built-in engine reads: articles with their own class
// names, times written day/month/year, a pager that says "2 / 5". It serves the tests of profiles a user writes.
namespace CustomMarkup {

struct Post
{
    QString id;      // the post's id, in its data-entry attribute
    int number = 0;  // its floor, "#1" for the thread's first post
    QString author;
    QString time;    // "06/05/2008 08:03"
    QString message; // the post's words, markup escaped
    bool edited = false;
};

// Page `page` of topic `tid`, in UTF-8.
QString topicPage(int tid, int page, int pageTotal, const std::vector<Post> &posts);
// A notice in place of the topic ("请先登录后查看", "主题不存在或已被删除").
QString noticePage(const QString &notice);

} // namespace CustomMarkup
