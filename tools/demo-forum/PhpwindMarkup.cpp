/*
 * Builds the HTML of thread pages and notice pages as Unicode strings, by filling fixed templates.
 * A full page starts with the shared head, which leaves a wrap div open, and the page function
 * then adds its body and closes that div. Small helpers make the pieces a caller puts into a
 * post's message or floor before asking for the page. Nothing is kept between calls and no value
 * is escaped here, so member text must arrive as finished markup.
 */
#include "PhpwindMarkup.h"

#include <QStringList>

namespace PhpwindMarkup {

namespace {
// Charset is only named in the meta tag. The returned text is still Unicode, so the caller has to
// encode the whole page in that same charset.
QString head(const QString &charset, const QString &title)
{
    return QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"%1\" />\n<title>%2 - Powered by phpwind</title>\n"
                          "<meta name=\"generator\" content=\"phpwind 8.7\" />\n</head>\n<body>\n<div class=\"wrap\">\n")
        .arg(charset, title);
}

// The pid makes the ids a reader finds the post by: "tpc" gives readfloor_tpc, td_tpc and
// read_tpc. All values go in with one arg() call, so a "%1" inside a message stays as typed.
QString postMarkup(const Post &post)
{
    // A pinned reply can occur twice on page 1 with the same pid and ids. Only this markup tells
    // the copies apart: the pinned one has the read_topped class and names its floor after 来自.
    const QString floor = post.pinned
        ? QStringLiteral("<a class=\"s2 b cp read_topped\" title=\"复制此楼地址\">置顶</a>&nbsp;(来自<a href=\"#\" class=\"s6 mr5\">%1)</a>")
              .arg(post.floor)
        : QStringLiteral("<a class=\"s2 b cp\" onclick=\"copyFloorUrl('%1')\" title=\"复制此楼地址\">%2</a>&nbsp;").arg(post.pid, post.floor);
    return QStringLiteral(
               "<table width=\"100%\" class=\"flootbg\"><tr><td>\n</td></tr></table>\n"
               "<div class=\"read_t\" id=\"readfloor_%1\">\n<table width=\"100%\" class=\"floot\">\n<tr>\n"
               "<td rowspan=\"2\" class=\"floot_left\">\n<div class=\"readName b\">"
               "<span class=\"man_unol mr5\" title=\"离线\" alt=\"离线\">离线</span><a href=\"u.php?uid=7\">%2</a>\n</div>\n"
               "<div class=\"floot_leftdiv\"><div class=\"readLevel mb5\"><a href=\"profile.php?action=permission&gid=8\">新手上路</a></div></div>\n"
               "</td>\n<td class=\"floot_right\" id=\"td_%1\"><a name=\"post_%1\"></a>\n"
               "<div class=\"tipTop s6\">\n<span class=\"fr\">\n<a href=\"javascript:;\" class=\"mr5 s6\">只看该作者</a>\n</span>\n"
               "%3\n<span title=\"%4\">发表于: %5</span>\n</div>\n"
               "<div class=\"tpc_content\">\n<div class=\"f14 mb10\" id=\"read_%1\">\n%6\n</div>\n</div>\n"
               "</td>\n</tr>\n<tr><td class=\"floot_bottom\"></td></tr>\n</table>\n</div>\n")
        .arg(post.pid, post.author, floor, post.time, post.shown, post.message);
}

// numofpage() of require/common.php, for a thread of more than one page: arrows past seven pages, the first and
// the last page, the pages around this one, this one in <b>, and past seven pages a page jump.
QString pager(int tid, int page, int pageTotal)
{
    // Inside an href &amp; stands for a plain &, so the address followed is read.php?tid=1&page=2.
    const QString url = QStringLiteral("read.php?tid=%1&amp;").arg(tid);
    const auto link = [&](int to, const QString &text) {
        return QStringLiteral("<a href=\"%1page=%2\">%3</a>").arg(url).arg(to).arg(text);
    };
    QString preArrow, nextArrow, firstPage, lastPage;
    if (pageTotal > 7) {
        if (page > 1)
            preArrow = QStringLiteral("<a class=\"pages_pre\" href=\"%1page=%2\">&#x4E0A;&#x4E00;&#x9875;</a>").arg(url).arg(page - 1);
        if (page < pageTotal)
            nextArrow = QStringLiteral("<a class=\"pages_next\" href=\"%1page=%2\">&#x4E0B;&#x4E00;&#x9875;</a>").arg(url).arg(page + 1);
    }
    // The dots mark a gap before the window: page 5 of 10 starts its window at 3 and gets "1...",
    // page 4 starts at 2 and gets "1". Up to seven pages the window leaves no gap, so no dots are
    // needed.
    if (page != 1)
        firstPage = link(1, pageTotal > 7 && page - 3 > 1 ? QStringLiteral("1...") : QStringLiteral("1"));
    if (page != pageTotal)
        lastPage = link(pageTotal, pageTotal > 7 && page + 3 < pageTotal ? QStringLiteral("...%1").arg(pageTotal)
                                                                         : QString::number(pageTotal));
    QString around;
    int before = 0;
    // Near the end the window reaches further left to make up for the pages lacking on the right:
    // page 5 of 10 starts at 3, page 9 at 9 - (5 - 1) = 5, page 10 at 5.
    const int leftStart = pageTotal - page >= 3 ? page - 2 : page - (5 - (pageTotal - page));
    for (int i = leftStart; i < page; ++i) {
        // Page 1 already has its own link, and a start below 1 is normal for early pages: page 2
        // of 10 starts at 0.
        if (i <= 1)
            continue;
        around += link(i, QString::number(i));
        // Counts only links really written, so that skipped places are given to the right side.
        ++before;
    }
    around += QStringLiteral("<b>%1</b>").arg(page);
    // Page 5 of 10 has two links before it and gets 6 and 7; page 1 has none and no first-page
    // link, so it gets 2 to 6. On page 10 this is -1 and the loop below does not run.
    const int after = 4 - before + (firstPage.isEmpty() ? 1 : 0);
    // Stops short of pageTotal because lastPage links it; including it would show that page twice.
    for (int i = page + 1; i < pageTotal && i <= page + after; ++i)
        around += link(i, QString::number(i));
    QString pages = QStringLiteral("<div class=\"pages\">") + preArrow + firstPage + around + lastPage + nextArrow;
    if (pageTotal > 7)
        pages += QStringLiteral("<div class=\"fl\">&#x5230;&#x7B2C;</div><input type=\"text\" size=\"3\" />"
                                "<div class=\"fl\">&#x9875;</div><button>&#x786E;&#x8BA4;</button>");
    return pages + QStringLiteral("</div>");
}
} // namespace

// Expects page within 1 to pageTotal. Posts are written in the order given, so the caller puts a
// pinned copy first.
QString readPage(int tid, int page, int pageTotal, const std::vector<Post> &posts, const QString &charset)
{
    QString markup = head(charset, QStringLiteral("比赛帖|灌水区"));
    markup += QStringLiteral("<div id=\"breadCrumb\" class=\"cc\"><a href=\"index.php\">首页</a></div>\n"
                             "<div class=\"cc mb10\"><a href=\"post.php?action=reply&fid=2&tid=%1\" class=\"replay fr mr10\">回复</a>"
                             "<div style=\"padding-top:3px;\"><span class=\"pages\"><a href=\"thread.php?fid=2#tabA\" class=\"w pages_pre\">返回列表</a></span>"
                             "<span class=\"fl\">%2</span></div>\n</div>\n<div id=\"pw_content\" class=\"mb10\">\n"
                             "<form name=\"delatc\" method=\"post\">\n")
                  .arg(tid)
                  .arg(pageTotal > 1 ? pager(tid, page, pageTotal) : QString());
    for (const Post &post : posts)
        markup += postMarkup(post);
    // Closes the form, pw_content and the wrap div that head() opened.
    markup += QStringLiteral("</form>\n</div>\n</div>\n</body>\n</html>\n");
    return markup;
}

QString messagePage(const QString &message, bool showLogin, const QString &charset)
{
    QString markup = head(charset, QStringLiteral("提示信息"))
        + QStringLiteral("<div class=\"main-wrap\"><div id=\"main\"><div id=\"pw_content\"><div class=\"p20\">"
                         "<div class=\"regTitle cc\"><h5 class=\"s6\"><b>提示信息</b></h5></div>\n<div class=\"cc\">\n");
    // With the form, the message becomes the first of two listed reasons. The inputs pwuser and
    // pwpwd are the names the demo forum's login handler looks up.
    if (showLogin)
        markup += QStringLiteral("<div class=\"regForm-wrap\"><div class=\"regForm\"><div class=\"regIgnore\" style=\"padding-bottom:20px;\">\n"
                                 "<div class=\"f14 mb5\">您没有登录或者您没有权限访问此页面，可能有如下几个原因</div>\n"
                                 "<ol><li>1、%1</li><li>2、您还不是站点会员,请先登录站点</li></ol></div>\n"
                                 "<form action=\"login.php?\" method=\"post\" name=\"login\"><input class=\"input\" type=\"text\" name=\"pwuser\" />"
                                 "<input class=\"input\" type=\"password\" name=\"pwpwd\" /></form></div></div>\n")
                      .arg(message);
    else
        markup += QStringLiteral("<div class=\"regForm-wrap\" style=\"min-height:80px;\"><div class=\"regForm\"><div class=\"regIgnore\">\n"
                                 "<p class=\"f14 mb10\">%1</p>\n<p class=\"f14\"><a class=\"s4 cp\" id=\"showback\"><u>返回继续操作</u></a></p>\n"
                                 "</div></div></div>\n")
                      .arg(message);
    // Five closing tags match the divs opened above, from main-wrap to the inner cc; the sixth
    // closes head()'s wrap.
    return markup + QStringLiteral("</div></div></div></div></div>\n</div>\n</body>\n</html>\n");
}

QString editNote(const QString &pid, const QString &editor, const QString &time)
{
    return QStringLiteral("<div id=\"alert_%1\" style=\"color:gray;margin-top:30px\">[ 此帖被%2在%3重新编辑 ]</div>").arg(pid, editor, time);
}

// The result is markup to be placed before the reply's own text in Post::message.
QString quote(const QString &quoted)
{
    return QStringLiteral("<blockquote class=\"blockquote3\"><div class=\"quote\">引用 </div><div class=\"text\">%1</div></blockquote>")
        .arg(quoted);
}

QString floorLink(int lou)
{
    static const QStringList names{QStringLiteral("楼主"), QStringLiteral("沙发"), QStringLiteral("板凳"), QStringLiteral("地板")};
    // Places 0 to 3 have names; from 4 on the number is the place itself, so the fifth post reads
    // "4楼".
    return lou >= 0 && lou < names.size() ? names.at(lou) : QStringLiteral("%1楼").arg(lou);
}

} // namespace PhpwindMarkup
