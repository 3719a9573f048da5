#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// Signing in to a Discuz! X forum through its own login form (member.php?mod=logging&action=login): the form read
// first for its address and formhash, then posted with the member's name and password in the forum's charset.
namespace DiscuzSignIn {

using Fetch = std::function<QByteArray(const QByteArray &address)>;
using Post = std::function<QByteArray(const QByteArray &address, const QList<QByteArray> &form)>;

struct Outcome
{
    QString message; // the forum's answer in its own words (its message page), or why nothing was posted
};

// The forum at baseAddress (ending in "/"); the caller reads the front page afterwards to see whether it worked.
// A security question is named by its text, as the forum's own list in the form says it; a question the list does
// not hold is not posted, and the outcome names the forum's questions.
Outcome signIn(const QString &baseAddress, const QString &user, const QString &password, const QString &question,
               const QString &answer, const Fetch &fetch, const Post &post);

// The front page shows a signed-in member: Discuz! X links its sign-out (action=logout) for one alone.
bool showsSignedInMember(const QByteArray &frontPage);

} // namespace DiscuzSignIn
