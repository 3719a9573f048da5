#pragma once

#include <QString>
#include <vector>

// Read pages as PHPWind 8.7's default template writes them (template/wind/read.htm; the pager of numofpage(); the
// message page of showmsg.htm): the demo forum serves them and the engine's tests read them.
namespace PhpwindMarkup {

struct Post
{
    QString pid;     // "tpc" for the thread's first post
    QString floor;   // as the floor link shows it: "楼主", "沙发", "板凳", "地板" or "5楼"
    QString author;
    QString time;    // the full time, as the title holds it: "2012-03-04 12:34"
    QString shown;   // the time as the text beside the title shows it (the same, or shorter)
    QString message; // the post's content markup
    bool pinned = false; // shown again at the top of page 1 (置顶), with the floor it comes from
};

// Page `page` of thread `tid`, `pageTotal` pages in all (no pager for one), in `charset`.
QString readPage(int tid, int page, int pageTotal, const std::vector<Post> &posts, const QString &charset);
// A message page; with the sign-in form where signing in is what the forum asks for.
QString messagePage(const QString &message, bool showLogin, const QString &charset);
// The forum's edit note after a post's content.
QString editNote(const QString &pid, const QString &editor, const QString &time);
// A quoted post, as the [quote] code turns into markup.
QString quote(const QString &quoted);
// The floor link's text for the post at place lou (0: the thread's first post).
QString floorLink(int lou);

} // namespace PhpwindMarkup
