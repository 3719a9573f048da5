#include "harvest/ThreadOpening.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/DiscuzSignIn.h"
#include "forum/ForumPages.h"
#include "forum/ThreadReader.h"
#include "forum/HttpClient.h"

#include <optional>

namespace ThreadOpening {

bool signIn(const Login &login, const Fetch &fetch, const Post &post, const Log &log)
{
    const QList<QByteArray> form = ForumPages::loginForm(login.baseAddress, login.user, login.password, std::max(0, login.question),
                                                         login.questionText, login.answer);
    const bool filledIn = !Gbk::isBlank(login.user) && !Gbk::isBlank(login.password);
    // A forum without the archive forum's login.php (a Discuz! X forum) answers it with 404: its front page says
    // which forum it is.
    std::optional<HttpError> archiveLoginGone;
    if (filledIn) {
        try {
            post(ForumPages::loginAddress(login.baseAddress), form);
        } catch (const HttpError &error) {
            if (!error.pageGone())
                throw;
            archiveLoginGone = error;
        }
    } else {
        log(QStringLiteral("请填写完整!"));
    }
    QByteArray frontPage = fetch(Gbk::encode(login.baseAddress));
    bool signedIn = ForumPages::showsSignedInMember(frontPage);
    if (!signedIn && filledIn && signInOfFrontPage(frontPage) == QLatin1String("discuz-x")) {
        // Discuz! X has a list of questions of its own: the question goes by its text.
        const DiscuzSignIn::Outcome outcome =
            DiscuzSignIn::signIn(login.baseAddress, login.user, login.password,
                                 login.question != 0 ? login.questionText : QString(), login.answer, fetch, post);
        frontPage = fetch(Gbk::encode(login.baseAddress));
        signedIn = DiscuzSignIn::showsSignedInMember(frontPage);
        if (!signedIn) {
            log(login.user + QStringLiteral("登录失败：") + outcome.message);
            return false;
        }
    } else if (archiveLoginGone && !signedIn) {
        throw *archiveLoginGone;
    }
    if (signedIn)
        log(login.user + QStringLiteral(" 登录成功!"));
    else
        log(login.user + QStringLiteral("登录失败,请检查!"));
    return signedIn;
}

} // namespace ThreadOpening
