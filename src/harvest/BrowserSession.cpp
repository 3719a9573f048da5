/*
 * Moves a browser's cookies into the forum client and, on request, into the credential store under
 * a key made from the address's host. hand stores the text as given, not the parsed cookies, so
 * recall puts it through the same reading again.
 */
#include "harvest/BrowserSession.h"

#include "common/AppError.h"
#include "forum/HttpClient.h"
#include "store/CredentialStore.h"

#include <QUrl>

namespace BrowserSession {

namespace {
QString hostOf(const QString &address)
{
    // Path and port are not part of the host, so addresses on one host share one kept session.
    return QUrl(address.trimmed()).host();
}
} // namespace

Handed hand(HttpClient &http, const QByteArray &given, const QString &address, bool keep)
{
    Handed handed;
    // Reading comes first, so input that throws here leaves the client and the store untouched.
    handed.cookies = readBrowserCookies(given, QUrl(address.trimmed()));
    http.addCookies(handed.cookies.lines);
    if (keep) {
        try {
            CredentialStore::save(CredentialStore::sessionKey(hostOf(address)), given);
            handed.kept = true;
        } catch (const AppError &error) {
            handed.keepFault = error.message();
        }
    }
    return handed;
}

std::optional<Handed> recall(HttpClient &http, const QString &address)
{
    const QString host = hostOf(address);
    if (host.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> kept = CredentialStore::load(CredentialStore::sessionKey(host));
    if (!kept)
        return std::nullopt;
    try {
        Handed handed;
        handed.cookies = readBrowserCookies(*kept, QUrl(address.trimmed()));
        handed.recalled = true;
        http.addCookies(handed.cookies.lines);
        return handed;
    } catch (const AppError &) {
        return std::nullopt;
    }
}

void forget(const QString &address)
{
    CredentialStore::remove(CredentialStore::sessionKey(hostOf(address)));
}

QString handedLine(const Handed &handed)
{
    // With 5 cookies sent, 2 expired and the session kept, all three parts appear; without expired
    // ones or a store result, those parts are empty. The fault text goes in last, so a percent
    // sign in it is not taken for a marker.
    return QStringLiteral("%1：%2 个 cookie 发给这个论坛%3%4")
        .arg(handed.recalled ? QStringLiteral("用记住的浏览器登录") : QStringLiteral("用浏览器的登录"))
        .arg(handed.cookies.forThisForum)
        .arg(handed.cookies.expired > 0 ? QStringLiteral("（%1 个已过期，没有用）").arg(handed.cookies.expired) : QString())
        .arg(handed.kept ? QStringLiteral("，已存进系统的密码库")
             : handed.keepFault.isEmpty() ? QString() : QStringLiteral("；%1，只用这一次").arg(handed.keepFault));
}

QString failureText(const AppError &error)
{
    if (error.kind() != ErrorKind::Login)
        return error.message();
    return error.message() + QStringLiteral("。") + browserSessionEndedText();
}

} // namespace BrowserSession
