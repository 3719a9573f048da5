/*
 * Builds forum pages and pieces of post markup as strings. Thread, archiver, message and login
 * pages start from head() and close the body themselves, while the security page is written whole.
 * threadPage() passes each post through postMarkup(); floorLink() and stickyFloorLink() give text
 * for Post::floor, and editNote() and quote() give text that goes into Post::message. The charset
 * is only declared in the markup: the result is a QString, so whoever sends it must encode it to
 * match.
 */
#include "DiscuzMarkup.h"

#include <QStringList>

namespace DiscuzMarkup {

namespace {
// Leaves html and body open, so a caller has to append the closing tags after its own content.
QString head(const QString &charset, const QString &title)
{
    QString page = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html><head>\n");
    // With an empty charset the page does not name its encoding at all, so a reader has to learn
    // it some other way.
    if (!charset.isEmpty())
        page += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\" />\n").arg(charset);
    page += QStringLiteral("<title>%1 - Powered by Discuz!</title>\n"
                           "<meta name=\"generator\" content=\"Discuz! X3.4\" />\n</head><body>\n").arg(title);
    return page;
}

// The traditional edition (Big5) writes its notices in traditional characters.
QString postMarkup(int tid, const Post &post, bool traditional)
{
    // viewthread_node.htm's branch for a deleted post kept in its place: its number and {lang post_deleted}.
    if (post.deleted)
        return QStringLiteral("<div id=\"post_%1\"><table id=\"pid%1\" summary=\"pid%1\" cellspacing=\"0\" cellpadding=\"0\">\n"
                              "<tbody>\n<tr>\n<td class=\"pls\"></td>\n<td class=\"plc\">\n<div class=\"pi\">\n"
                              "<strong><a>%2</a></strong>\n</div>\n<div class=\"pct\">%3</div>\n</td>\n</tr>\n"
                              "<tr class=\"ad\">\n<td class=\"pls\"></td>\n<td class=\"plc\"></td>\n</tr>\n</tbody>\n</table></div>\n")
            .arg(post.pid, post.floor,
                 traditional ? QStringLiteral("無效樓層，該帖已經被刪除") : QStringLiteral("无效楼层，该帖已经被删除"));
    // The deleted branch has already returned, so a post marked both deleted and banned shows the
    // deletion notice. Five strings fill %1 to %5 in one call and tid then takes %6. The fifth is
    // a whole block: a banned post gets the locked notice and its message is left out, any other
    // gets the message cell, whose inner %1 and %2 are filled separately with pid and message. A
    // banned post still shows its author and time, which a deleted one does not.
    return QStringLiteral(
               "<div id=\"post_%1\"><table id=\"pid%1\" class=\"plhin\" summary=\"pid%1\" cellspacing=\"0\" cellpadding=\"0\">\n"
               "<tr><td class=\"pls\" rowspan=\"2\"><div id=\"favatar%1\" class=\"pls favatar\">\n"
               "<div class=\"pi\"><div class=\"authi\"><a href=\"home.php?mod=space&amp;uid=7\" target=\"_blank\" class=\"xw1\">%3</a></div></div>\n"
               "</div></td>\n"
               "<td class=\"plc\"><div class=\"pi\"><strong><a href=\"forum.php?mod=redirect&amp;goto=findpost&amp;ptid=%6&amp;pid=%1\" id=\"postnum%1\">%2</a></strong>\n"
               "<div class=\"pti\"><div class=\"authi\"><img class=\"authicn vm\" id=\"authicon%1\" src=\"x.gif\" />\n"
               "<em id=\"authorposton%1\">%4</em><span class=\"pipe\">|</span><a href=\"forum.php?mod=viewthread&amp;tid=%6&amp;page=1&amp;authorid=7\" rel=\"nofollow\">只看该作者</a></div></div></div>\n"
               "<div class=\"pct\"><div class=\"pcb\">%5</div></div></td></tr></table></div>\n")
        .arg(post.pid, post.floor, post.author, post.time,
             post.banned ? (traditional ? QStringLiteral("<div class=\"locked\">提示: <em>該帖被管理員或版主屏蔽</em></div>")
                                        : QStringLiteral("<div class=\"locked\">提示: <em>该帖被管理员或版主屏蔽</em></div>"))
                         : QStringLiteral("<div class=\"t_fsz\"><table cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"t_f\" "
                                          "id=\"postmessage_%1\">\n%2</td></tr></table></div>")
                               .arg(post.pid, post.message))
        .arg(tid);
}
} // namespace

QString threadPage(int tid, int page, int pageTotal, const std::vector<Post> &posts, const QString &charset)
{
    QString markup = head(charset, QStringLiteral("比赛帖 - 灌水区"));
    // A thread of one page has no pager block, so a reader must take its absence to mean a single
    // page.
    if (pageTotal > 1) {
        markup += QStringLiteral("<div class=\"pgs mtm mbm cl\"><div class=\"pg\">");
        // Every page is listed, however many there are, with the current one as plain strong text
        // instead of a link. Page 2 of 3 gives a link to 1, a strong 2 and a link to 3, and the
        // label after them reads "/ 3 页".
        for (int p = 1; p <= pageTotal; ++p)
            markup += p == page ? QStringLiteral("<strong>%1</strong>").arg(p)
                                : QStringLiteral("<a href=\"forum.php?mod=viewthread&amp;tid=%1&amp;page=%2\">%2</a>").arg(tid).arg(p);
        markup += QStringLiteral("<label><input type=\"text\" name=\"custompage\" class=\"px\" size=\"2\" title=\"输入页码，按回车快速跳转\" value=\"%1\" />"
                                 "<span title=\"共 %2 页\"> / %2 页</span></label>")
                      .arg(page).arg(pageTotal);
        // The last page has no next link, so following these links from page 1 ends there.
        if (page < pageTotal)
            markup += QStringLiteral("<a href=\"forum.php?mod=viewthread&amp;tid=%1&amp;page=%2\" class=\"nxt\">下一页</a>").arg(tid).arg(page + 1);
        markup += QStringLiteral("</div></div>\n");
    }
    markup += QStringLiteral("<div id=\"postlist\" class=\"pl bm\">\n");
    // Only the exact lower-case name "big5" selects the traditional notices; another spelling such
    // as "Big5" gets the simplified ones.
    for (const Post &post : posts)
        markup += postMarkup(tid, post, charset == QLatin1String("big5"));
    // The hidden post_new block shares the "post_" prefix of the real posts but has no number
    // after it, so a reader that finds posts by id must tell the two apart. The first closing div
    // of the next line ends postlist.
    markup += QStringLiteral("<div id=\"postlistreply\" class=\"pl\"><div id=\"post_new\" class=\"viewthread_table\" style=\"display: none\"></div></div>\n"
                             "</div></body></html>\n");
    return markup;
}

QString archiverPage(int tid, int page, int pageTotal, const std::vector<Post> &posts, const QString &charset)
{
    QString markup = head(charset, QStringLiteral("比赛帖 - 灌水区"));
    markup += QStringLiteral("<div id=\"nav\">\n\t<a href=\"./\">论坛</a> &rsaquo; <a href=\"?fid-2.html\">灌水区</a> &rsaquo; 比赛帖\n</div>\n"
                             "\n<div id=\"content\">\n");
    for (const Post &post : posts) {
        // The words 发表于 are written here, so Post::time must hold the time alone. In threadPage()
        // the time element is filled from Post::time only, and the prefix has to be part of that
        // value.
        markup += QStringLiteral("\t<p class=\"author\">\n\t\t\t<strong>%1</strong>\n\t\t发表于 %2\t</p>\n").arg(post.author, post.time);
        // A banned post ($post['status'] & 1) is its author line alone.
        if (!post.banned)
            markup += QStringLiteral("\t\t<h3></h3>\n\t\t%1\n").arg(post.message);
    }
    // arch_multi(): every thread, one page too ("页: [1]"), the pages from ten before this one to nine after it.
    markup += QStringLiteral("\t<div class=\"page\">\n\t\t页: \n");
    // The highest number listed need not be the page total: page 15 of 40 lists 5 to 24, and 24
    // has to be opened to see further. Near the ends the range is clipped, so page 3 of 5 lists 1
    // to 5. The links carry a bare & where the pager of threadPage() writes &amp;.
    for (int p = qMax(1, page - 10); p <= qMin(pageTotal, page + 9); ++p)
        markup += (p == page ? QStringLiteral("<strong>[%1]</strong>").arg(p)
                             : QStringLiteral("<a href=\"?tid-%1.html&page=%2\">%2</a>").arg(tid).arg(p))
            + QStringLiteral(" \n");
    // The link back to the full thread repeats the same tid and page number.
    markup += QStringLiteral("\t</div>\n</div>\n\n<div id=\"end\">\n\t查看完整版本:\n\t<a href=\"../forum.php?mod=viewthread&tid=%1&page=%2\" "
                             "target=\"_blank\"><strong>比赛帖</strong></a>\n</div>\n</body></html>\n")
                  .arg(tid)
                  .arg(page);
    return markup;
}

QString messagePage(const QString &message, const QString &charset)
{
    // arg() binds to the second literal alone, so the message cannot disturb the title that head()
    // has already filled in.
    return head(charset, QStringLiteral("提示信息"))
        + QStringLiteral("<div id=\"ct\" class=\"wp cl w\"><div class=\"nfl\"><div class=\"f_c altw\">"
                         "<div id=\"messagetext\" class=\"alert_error\"><p>%1</p></div></div></div></div></body></html>\n")
              .arg(message);
}

QString securityPage(const QString &subject, const QString &message, const QString &charset)
{
    // Written without head(), so it carries neither the generator tag nor the "Powered by Discuz!"
    // title, and a reader that knows the forum by those will not find them here. The subject fills
    // %2 twice, as the title and as the bold line. The charset attribute is written even when the
    // value is empty. The script reloads the page after 1001 milliseconds.
    return QStringLiteral("<html><head><meta charset=\"%1\" /><meta name=\"renderer\" content=\"webkit\" />"
                          "<title>%2</title></head><body bgcolor=\"#FFFFFF\"><script language=\"JavaScript\">"
                          "function reload() {\tdocument.location.reload();}setTimeout(\"reload()\", 1001);</script>"
                          "<table cellpadding=\"0\" cellspacing=\"0\" border=\"0\" width=\"700\" align=\"center\" height=\"85%\">"
                          "<tr align=\"center\" valign=\"middle\"><td><table cellpadding=\"10\" cellspacing=\"0\" border=\"0\" "
                          "width=\"80%\" align=\"center\"><tr><td valign=\"middle\" align=\"center\" bgcolor=\"#EBEBEB\">"
                          "<br /><br /> <b style=\"font-size: 16px\">%2</b> <br /><br />%3<br /><br /></td></tr></table>"
                          "</td></tr></table></body></html>")
        .arg(charset, subject, message);
}

QString loginPage(const QString &formhash, const QString &charset)
{
    // Only the formhash varies. It sits in a hidden field, so a client that posts the form's own
    // fields sends it back. The L1a2b suffix is fixed and must stay the same in the form's id, the
    // loginhash of its action and the id of the question list. The action is written with &amp;,
    // which a client has to turn back into & before using the address.
    return head(charset, QStringLiteral("登录"))
        + QStringLiteral("<div id=\"ct\" class=\"ptm wp w cl\"><div class=\"mn\" id=\"main_message\"><div class=\"bm\">\n"
                         "<form method=\"post\" autocomplete=\"off\" name=\"login\" id=\"loginform_L1a2b\" class=\"cl\" "
                         "action=\"member.php?mod=logging&amp;action=login&amp;loginsubmit=yes&amp;loginhash=L1a2b\">\n"
                         "<div class=\"c cl\"><input type=\"hidden\" name=\"formhash\" value=\"%1\" />\n"
                         "<input type=\"hidden\" name=\"referer\" value=\"forum.php\" />\n"
                         "<select name=\"loginfield\"><option value=\"username\">用户名</option></select>"
                         "<input type=\"text\" name=\"username\" class=\"px p_fre\" />"
                         "<input type=\"password\" name=\"password\" class=\"px p_fre\" />\n"
                         "<select id=\"loginquestionid_L1a2b\" name=\"questionid\">"
                         "<option value=\"0\">安全提问(未设置请忽略)</option><option value=\"1\">母亲的名字</option>"
                         "<option value=\"2\">爷爷的名字</option><option value=\"3\">父亲出生的城市</option>"
                         "<option value=\"4\">您其中一位老师的名字</option><option value=\"5\">您个人计算机的型号</option>"
                         "<option value=\"6\">您最喜欢的餐馆名称</option><option value=\"7\">驾驶执照最后四位数字</option></select>"
                         "<input type=\"text\" name=\"answer\" class=\"px p_fre\" />\n"
                         "<button class=\"pn pnc\" type=\"submit\" name=\"loginsubmit\" value=\"true\"><strong>登录</strong></button>"
                         "</div></form></div></div></div></body></html>\n")
              .arg(formhash);
}

QString editNote(const QString &editor, const QString &time)
{
    // Ends with a line break so that the message text can follow directly. The wording is
    // simplified Chinese for every edition.
    return QStringLiteral("<i class=\"pstatus\"> 本帖最后由 %1 于 %2 编辑 </i><br />\n").arg(editor, time);
}

QString floorLink(int number, bool traditional)
{
    static const QStringList simplified{QStringLiteral("楼主"), QStringLiteral("沙发"), QStringLiteral("板凳"),
                                        QStringLiteral("地板")};
    // The traditional list stops at two names, so floor 3 is 板凳 in the simplified edition but a
    // plain number in this one.
    static const QStringList traditionalNames{QStringLiteral("樓主"), QStringLiteral("沙發")};
    const QStringList &names = traditional ? traditionalNames : simplified;
    // Floors count from 1 and the list from 0, so floor 4 takes index 3, 地板. Floor 5, or a number
    // below 1, falls through to the numbered form, which for 5 is <em>5</em><sup>#</sup>.
    if (number >= 1 && number <= names.size())
        return names.at(number - 1);
    return QStringLiteral("<em>%1</em><sup>#</sup>").arg(number);
}

QString stickyFloorLink(int number, bool traditional)
{
    // The number is plain text followed by #, without the em and sup tags of floorLink(), so a
    // reader needs a separate case for it. Both words are filled first, which leaves %3 for the
    // number.
    return QStringLiteral("<img src=\"static/image/common/settop.png\" title=\"%1\" class=\"vm\" /> %2 %3#")
        .arg(traditional ? QStringLiteral("置頂回復") : QStringLiteral("置顶回复"),
             traditional ? QStringLiteral("來自") : QStringLiteral("来自"))
        .arg(number);
}

QString quote(const QString &pid, const QString &author, const QString &time, const QString &words)
{
    // The quoted author and time stand inside the message with the same 发表于 wording that post
    // headers use, so a reader must not take them for the post's own. All four values are filled
    // in one call, so a %1 within the quoted words stays as it is. The closing line break lets the
    // reply's own text follow directly.
    return QStringLiteral("<div class=\"quote\"><blockquote><font size=\"2\"><a href=\"forum.php?mod=redirect&amp;goto=findpost&amp;pid=%1"
                          "&amp;ptid=1\" target=\"_blank\"><font color=\"#999999\">%2 发表于 %3</font></a></font><br />\n%4</blockquote>"
                          "</div><br />\n")
        .arg(pid, author, time, words);
}

} // namespace DiscuzMarkup
