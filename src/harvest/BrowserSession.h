#pragma once

#include "forum/BrowserCookies.h"

#include <QByteArray>
#include <QString>
#include <optional>

class AppError;
class HttpClient;

// The browser's session with a forum as both faces use it: handed to the forum client for this run, kept in the
// system's credential store when the user asks, recalled from there in a later run for the same host.
namespace BrowserSession {

struct Handed
{
    BrowserCookies cookies;
    bool recalled = false; // kept from an earlier run
    bool kept = false;     // kept now in the credential store
    QString keepFault;     // why the store did not keep it, where it was asked to
};

// Reads what the user gave for the forum at `address` (a Cookie header or a cookies.txt file), hands it to the
// client and, when `keep`, keeps it in the credential store for the address's host. Throws AppError (Usage) where
// it does not read, nothing handed then; where the store cannot keep it, the cookies serve this run and keepFault
// says why.
Handed hand(HttpClient &http, const QByteArray &given, const QString &address, bool keep);
// The session kept for the address's host, handed to the client; nothing where none is kept (or it no longer reads).
std::optional<Handed> recall(HttpClient &http, const QString &address);
// Forgets the session kept for the address's host.
void forget(const QString &address);

// The line a face says: how many cookies the forum is sent, never what they are.
QString handedLine(const Handed &handed);
// A failure as a face says it while a session from the browser is in use: the login kind (the forum ended the
// session) with the line saying to sign in again.
QString failureText(const AppError &error);

} // namespace BrowserSession
