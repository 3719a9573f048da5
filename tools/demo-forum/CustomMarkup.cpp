/*
 * Builds complete HTML pages as strings, either a topic with its posts and pager or a single
 * notice. Both start from head(), which leaves the body and the shell div open, so each page has
 * to close them itself. Post texts go in as given, so markup characters must be escaped
 * beforehand.
 */
#include "demo-forum/CustomMarkup.h"

namespace CustomMarkup {

namespace {
QString head(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">"
                          "<title>%1 - 小站</title></head>\n<body><div class=\"shell\">\n")
        .arg(title);
}
} // namespace

QString topicPage(int tid, int page, int pageTotal, const std::vector<Post> &posts)
{
    QString markup = head(QStringLiteral("演示主题")) + QStringLiteral("<h1 class=\"topic-title\">演示主题</h1>\n<div class=\"stream\">\n");
    for (const Post &post : posts) {
        // Each arg() call fills the lowest places left, so the order of the calls matters: id and
        // author take %1 and %2, then tid, page and number take %3, %4 and %5.
        markup += QStringLiteral("<article class=\"entry\" data-entry=\"%1\">\n"
                                 "  <header class=\"byline\"><span class=\"who\">%2</span>"
                                 " <a class=\"seq\" href=\"/topic/%3?pg=%4#%1\">#%5</a>"
                                 " <span class=\"stamp\">%6</span></header>\n"
                                 "  <section class=\"words\">%7</section>\n%8"
                                 "</article>\n")
                      .arg(post.id, post.author)
                      .arg(tid)
                      .arg(page)
                      .arg(post.number)
                      .arg(post.time, post.message,
                           post.edited ? QStringLiteral("  <footer class=\"revised\">改过</footer>\n") : QString());
    }
    markup += QStringLiteral("</div>\n<nav class=\"pager\"><span class=\"where\">%1 / %2</span>").arg(page).arg(pageTotal);
    // The last page has no next link; page 2 of 5 links to pg=3.
    if (page < pageTotal)
        markup += QStringLiteral(" <a class=\"next\" href=\"/topic/%1?pg=%2\">下一页</a>").arg(tid).arg(page + 1);
    return markup + QStringLiteral("</nav>\n</div></body></html>\n");
}

QString noticePage(const QString &notice)
{
    return head(QStringLiteral("提示")) + QStringLiteral("<p class=\"notice\">%1</p>\n</div></body></html>\n").arg(notice);
}

} // namespace CustomMarkup
