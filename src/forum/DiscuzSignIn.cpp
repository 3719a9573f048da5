/*
 * Signs a member in with two requests made through the caller's functions: fetch reads the login
 * page, then post sends the filled form to the address that page gives. The charset found on the
 * login page encodes the typed texts, so it has to be known before the fields are built. The
 * returns ahead of post each carry the reason in the message. The outcome holds text and no
 * success flag, which is why showsSignedInMember judges a front page read afterwards.
 */
#include "forum/DiscuzSignIn.h"

#include "forum/HtmlDocument.h"
#include "forum/PageText.h"

#include <QUrl>

namespace DiscuzSignIn {

namespace {

// A page of the forum as text, in the charset it says it is in.
std::optional<QString> textOf(const QByteArray &page, PageCharset &charset)
{
    // Fetch and Post return a body alone, so there is no Content-Type to pass. The charset is set
    // before decoding, so signIn can name it when the text does not read.
    charset = pageCharset({}, page, PageCharset::Gbk);
    return pageText(page, charset);
}

} // namespace

Outcome signIn(const QString &baseAddress, const QString &user, const QString &password, const QString &question,
               const QString &answer, const Fetch &fetch, const Post &post)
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
    // Without a form the page may be a message page, whose own words are then returned.
    if (action.isEmpty() || formhash.isEmpty()) {
        const QString message = form.string(QStringLiteral("normalize-space((//div[@id='messagetext']/p)[1])"));
        return {message.isEmpty() ? QStringLiteral("论坛的登录页上没有登录表单") : message};
    }
    const QString referer = form.string(QStringLiteral("string((//form[@name='login'])[1]//input[@name='referer']/@value)"));
    QString questionId = QStringLiteral("0");
    if (!question.trimmed().isEmpty()) {
        QStringList asked;
        // Cleared so that an empty id after the loop means no option's text equalled the question;
        // "0" would read as no question asked.
        questionId.clear();
        for (const HtmlDocument::Node &option :
             form.nodes(QStringLiteral("(//form[@name='login'])[1]//select[@name='questionid']/option[@value!='0']"))) {
            const QString text = form.string(QStringLiteral("normalize-space()"), option);
            const QString value = form.string(QStringLiteral("string(@value)"), option);
            asked << value + QLatin1Char(' ') + text;
            if (text == question.trimmed())
                questionId = value;
        }
        if (questionId.isEmpty())
            return {QStringLiteral("论坛的安全提问里没有“%1”，它的问题是：%2（命令行 walk --question 写问题的文字；"
                                   "或在浏览器里登录后用 帖子 → 用浏览器的登录…）")
                        .arg(question.trimmed(), asked.join(QStringLiteral("、")))};
    }
    // Plain name=value bytes, not percent-encoded here. The user name is trimmed but the password
    // goes as typed, and the answer stays empty when no question was chosen.
    const QList<QByteArray> fields{
        "formhash=" + formhash.toLatin1(),
        "referer=" + inCharset(referer, charset),
        "loginfield=username",
        "username=" + inCharset(user.trimmed(), charset),
        "password=" + inCharset(password, charset),
        "questionid=" + questionId.toLatin1(),
        "answer=" + (questionId == QLatin1String("0") ? QByteArray() : inCharset(answer, charset)),
        "cookietime=2592000",
        "loginsubmit=true",
    };
    const QByteArray reply = post(base.resolved(QUrl(action)).toEncoded(), fields);
    // The forum replies with a message page (or, for a form posted in a pop-up, the message in an XML wrapper).
    QString said;
    if (const std::optional<QString> text = textOf(reply, charset)) {
        const HtmlDocument page(*text);
        said = page.string(QStringLiteral("normalize-space((//div[@id='messagetext']/p)[1])"));
        // Without a message element the first 200 characters of the body's text serve; a reply
        // that does not decode leaves the message empty.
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
