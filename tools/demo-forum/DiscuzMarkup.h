#pragma once

#include <QString>
#include <vector>

// Thread pages as Discuz! X's default template writes them (forum/viewthread.htm, viewthread_node.htm,
// viewthread_node_body.htm; the pager of helper_page::multi(); showmessage()): the demo forum serves them and
// the engine's tests read them.
namespace DiscuzMarkup {

struct Post
{
    QString pid;
    QString floor;   // as the post's number link shows it: "楼主", "沙发" or "<em>5</em><sup>#</sup>"
    QString author;
    QString time;    // as the time's <em> holds it: "发表于 2012-3-4 12:34:56" or a relative time in a <span>
    QString message; // the post's message markup
    bool banned = false; // shown as banned in place of its message
    bool deleted = false; // deleted where the thread keeps every post's place: its floor and a notice alone
};

// Page `page` of thread `tid`, `pageTotal` pages in all (no pager for one), declaring `charset` in its meta
// (none where empty).
QString threadPage(int tid, int page, int pageTotal, const std::vector<Post> &posts, const QString &charset);
// A message page as showmessage() writes it.
QString messagePage(const QString &message, const QString &charset);
// A page of the archiver (source/archiver/forum/viewthread.php, the pager of arch_multi()): each post's author
// line, then its subject and message as plain siblings. Post::floor and Post::pid are not shown; Post::time is
// the time as dgmdate() writes it, Post::message the message as text with <br /> for line breaks.
QString archiverPage(int tid, int page, int pageTotal, const std::vector<Post> &posts, const QString &charset);
// The login page (member/login.htm): its form with the formhash.
QString loginPage(const QString &formhash, const QString &charset);

// The page the forum's security settings put before any other (source/include/misc/misc_security.php): a subject
// as its title and a message.
QString securityPage(const QString &subject, const QString &message, const QString &charset);
// The forum's edit note, as its editor adds it to a post's message.
QString editNote(const QString &editor, const QString &time);
// A quoted post at the start of a message, as discuzcode() writes [quote]: who wrote it and when, then its words.
QString quote(const QString &pid, const QString &author, const QString &time, const QString &words);
// The floor as the number link shows it: $postno's names for the first four, else the number.
QString floorLink(int number, bool traditional);

// The number link of a reply stuck to the top of page 1 (置顶回复), shown there again: "来自 15#".
QString stickyFloorLink(int number, bool traditional);

} // namespace DiscuzMarkup
