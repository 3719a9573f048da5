#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The steps before a walk: signing in to the forum (WalkOpening reads the page count). The caller fetches
// (in the background for a window, directly for a test); errors of the transfers are thrown as they come.
namespace ThreadOpening {

using Fetch = std::function<QByteArray(const QByteArray &address)>;
using Post = std::function<QByteArray(const QByteArray &address, const QList<QByteArray> &form)>;
using Log = std::function<void(const QString &line)>;

struct Login
{
    QString baseAddress;
    QString user;
    QString password;
    int question = 0;     // index of the security question in the window's list; 0: none; -1: one of the forum's own
    QString questionText; // as the question list shows it, or as the forum's own list does
    QString answer;
};

// Posts the login form (when user and password are filled in), then reads the forum's front page and logs
// whether it shows the member signed in. True when it does.
bool signIn(const Login &login, const Fetch &fetch, const Post &post, const Log &log);

} // namespace ThreadOpening
