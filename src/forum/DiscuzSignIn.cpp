#include "forum/DiscuzSignIn.h"

#include "forum/HtmlDocument.h"
#include "forum/PageText.h"

#include <QUrl>

namespace DiscuzSignIn {

namespace {

// A page of the forum as text, in the charset it says it is in.
std::optional<QString> textOf(const QByteArray &page, PageCharset &charset)
{
    charset = pageCharset({}, page, PageCharset::Gbk);
    return pageText(page, charset);
}

} // namespace

Outcome signIn(const QString &baseAddress, const QString &user, const QString &password, const Fetch &fetch,
               const Post &post)
{
    const QUrl base(baseAddress);
    const QByteArray formPage = fetch(base.resolved(QUrl(QStringLiteral("member.php?mod=logging&action=login"))).toEncoded());
    PageCharset charset = PageCharset::Gbk;
    const std::optional<QString> formText = textOf(formPage, charset);
    if (!formText)
        return {QStringLiteral("登录页不是有效的 %1 文本").arg(charsetName(charset))};
    const HtmlDocument form(*formText);
    const QString action = form.string(QStringLiteral("string((//form[@name='login'])[1]/@action)"));
    const QString formhash =
        form.string(QStringLiteral("string((//form[@name='login'])[1]//input[@name='formhash']/@value)"));
    if (action.isEmpty() || formhash.isEmpty()) {
        const QString message = form.string(QStringLiteral("normalize-space((//div[@id='messagetext']/p)[1])"));
        return {message.isEmpty() ? QStringLiteral("论坛的登录页上没有登录表单") : message};
    }
    const QString referer = form.string(QStringLiteral("string((//form[@name='login'])[1]//input[@name='referer']/@value)"));
    const QList<QByteArray> fields{
        "formhash=" + formhash.toLatin1(),
        "referer=" + inCharset(referer, charset),
        "loginfield=username",
        "username=" + inCharset(user.trimmed(), charset),
        "password=" + inCharset(password, charset),
        "questionid=0",
        "answer=",
        "cookietime=2592000",
        "loginsubmit=true",
    };
    const QByteArray answer = post(base.resolved(QUrl(action)).toEncoded(), fields);
    // The answer is a message page (or, for a form posted in a pop-up, the message in an XML wrapper).
    QString said;
    if (const std::optional<QString> text = textOf(answer, charset)) {
        const HtmlDocument page(*text);
        said = page.string(QStringLiteral("normalize-space((//div[@id='messagetext']/p)[1])"));
        if (said.isEmpty())
            said = page.string(QStringLiteral("normalize-space(//body)")).left(200);
    }
    return {said};
}

bool showsSignedInMember(const QByteArray &frontPage)
{
    return frontPage.contains("action=logout");
}

} // namespace DiscuzSignIn
