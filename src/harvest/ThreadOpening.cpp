#include "harvest/ThreadOpening.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/HttpClient.h"

namespace ThreadOpening {

bool signIn(const Login &login, const Fetch &fetch, const Post &post, const Log &log)
{
    const QList<QByteArray> form = ForumPages::loginForm(login.baseAddress, login.user, login.password, login.question,
                                                         login.questionText, login.answer);
    if (!Gbk::isBlank(login.user) && !Gbk::isBlank(login.password))
        post(ForumPages::loginAddress(login.baseAddress), form);
    else
        log(QStringLiteral("请填写完整!"));
    const QByteArray frontPage = fetch(Gbk::encode(login.baseAddress));
    const bool signedIn = ForumPages::showsSignedInMember(frontPage);
    if (signedIn)
        log(login.user + QStringLiteral(" 登录成功!"));
    else
        log(login.user + QStringLiteral("登录失败,请检查!"));
    return signedIn;
}

} // namespace ThreadOpening
