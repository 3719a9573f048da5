/*
 * Builds the addresses and login entries sent to the forum, and reads counts, titles and names out
 * of its pages by searching for fixed markers in the GBK bytes, without parsing the HTML. Chinese
 * markers are encoded once and compared as bytes, so a page is never decoded as a whole. A page
 * total travels through a caption: pageCountText cuts the count from the page, pageCountCaption
 * puts the label before it, and pageTotal finds the number between that label and " total".
 */
#include "forum/ForumPages.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/MarkerCut.h"

#include <QRegularExpression>

namespace ForumPages {

QString noQuestionText()
{
    return QStringLiteral("无安全问题");
}

QStringList securityQuestions()
{
    return {noQuestionText(),
            QStringLiteral("我爸爸的出生地"),
            QStringLiteral("我妈妈的出生地"),
            QStringLiteral("我的小学校名"),
            QStringLiteral("我的中学校名"),
            QStringLiteral("我最喜欢的运动"),
            QStringLiteral("我最喜欢的歌曲"),
            QStringLiteral("我最喜欢的电影"),
            QStringLiteral("我最喜欢的颜色")};
}

QList<QByteArray> loginForm(const QString &baseAddress, const QString &user, const QString &password,
                            int questionIndex, const QString &questionText, const QString &answer)
{
    QList<QByteArray> form{
        "forward=",
        "jumpurl=" + Gbk::encode(baseAddress) + "index.php",
        "step=2",
        "pwuser=" + Gbk::trimmed(Gbk::encode(user)),
        "pwpwd=" + Gbk::trimmed(Gbk::encode(password)),
    };
    // The text only decides whether a question is sent at all; what goes into the form is the
    // index, so the two must describe the same entry.
    if (Gbk::encode(questionText) != Gbk::encode(noQuestionText())) {
        form << "question=" + QByteArray::number(questionIndex);
        form << "answer=" + Gbk::trimmed(Gbk::encode(answer));
    }
    return form;
}

QByteArray loginAddress(const QString &baseAddress)
{
    // The base address has to end in a slash, because the file name is joined straight onto it,
    // here and in the form's jumpurl.
    return Gbk::encode(baseAddress) + "login.php?";
}

bool showsSignedInMember(const QByteArray &frontPage)
{
    // The closing tag belongs to the marker, so the bare word elsewhere on the page does not count
    // as a sign-out link.
    static const QByteArray signOut = Gbk::encode(QStringLiteral("退出</a>"));
    return frontPage.contains(signOut);
}

QString withoutHtmlSuffix(const QString &address)
{
    QString result = address;
    result.remove(QStringLiteral(".html"), Qt::CaseSensitive);
    return result;
}

QByteArray pageAddress(const QString &threadAddress, int pageNo)
{
    // The address must have lost its suffix first: "read-5" and page 2 give "read-5_2.html", while
    // "read-5.html" would give "read-5.html_2.html".
    return Gbk::encode(threadAddress) + '_' + QByteArray::number(pageNo) + ".html";
}

bool isArchivePage(const QByteArray &page)
{
    static const QByteArray fullVersion = Gbk::encode(QStringLiteral("查看完整版本:"));
    return page.contains(fullVersion);
}

QByteArray pageCountText(const QByteArray &page)
{
    return Gbk::trimmed(MarkerCut(bytesView(page), "Pages:", 50, "</"));
}

QByteArray openingPoster(const QByteArray &page)
{
    return Gbk::trimmed(MarkerCut(bytesView(page), "<td><b>", 100, "</b>"));
}

QString pageTitle(const QByteArray &page)
{
    if (!page.contains("<title>"))
        return {};
    const QByteArray title = MarkerCut(bytesView(page), "<title>", 300, "</title>");
    return Gbk::decode(Gbk::trimmed(title)).simplified();
}

QString pageCountCaption(const QByteArray &pageCountText)
{
    return QStringLiteral("页数共") + Gbk::decode(pageCountText);
}

int pageTotal(const QString &caption)
{
    // The bracket and both blanks are part of the anchor and must match captionForTotal: total 12
    // gives "页数共(  12 total)", which reads back as 12.
    static const QByteArray anchor = Gbk::encode(QStringLiteral("页数共(  "));
    const QByteArray captionBytes = Gbk::encode(caption);
    return toInteger(Gbk::decode(MarkerCut(bytesView(captionBytes), bytesView(anchor), 20, " total")));
}

int shownPageTotal(const QByteArray &page)
{
    try {
        return pageTotal(pageCountCaption(pageCountText(page)));
    } catch (const AppError &) {
        return 0;
    }
}

QString captionForTotal(int total)
{
    return pageCountCaption("(  " + QByteArray::number(total) + " total)");
}

int toInteger(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^ *[+-]?[0-9]+$"));
    bool ok = false;
    // A number too large for an int, such as 3000000000, passes the pattern but fails in toInt, so
    // it throws like text that is no number.
    const int value = decimal.match(text).hasMatch() ? text.trimmed().toInt(&ok, 10) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text), ErrorKind::PageContent);
    return value;
}

} // namespace ForumPages
