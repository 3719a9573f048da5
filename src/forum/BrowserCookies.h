#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

// The session a user's browser has with a forum, handed to the walk: a Cookie header copied from the browser's
// developer tools (its cookies go to the thread's host alone), or a cookies.txt file in the Netscape format that
// browser extensions and curl write (each cookie to its own domain and path). libcurl's cookie engine then sends
// each only where it belongs. Cookies are secrets: nothing here logs, shows or keeps them.
struct BrowserCookies
{
    QList<QByteArray> lines; // cookies.txt lines for libcurl's cookie engine
    int forThisForum = 0;    // how many of them the forum's host is sent
    int expired = 0;         // cookies.txt cookies whose time is past, left out
};

// Reads what the user gave: a header ("Cookie: a=1; b=2" or "a=1; b=2") or a cookies.txt file's text. Throws
// AppError (Usage) naming the line or the part that does not read; nothing is kept then.
BrowserCookies readBrowserCookies(const QByteArray &given, const QUrl &forum,
                                  const QDateTime &now = QDateTime::currentDateTimeUtc());

// What a face says, besides the forum's own message, when a walk with the browser's session meets the forum's
// login: the session ended, and how to go on.
QString browserSessionEndedText();
