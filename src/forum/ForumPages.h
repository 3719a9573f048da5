#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the forum operations read from and send to the forum's pages; all bytes are GBK.
namespace ForumPages {

// The security question entry that means "no question".
QString noQuestionText();
// The login's security questions, in the forum's order: the first is noQuestionText().
QStringList securityQuestions();

// The login form's entries, in order; question and answer only when a question is chosen.
QList<QByteArray> loginForm(const QString &baseAddress, const QString &user, const QString &password,
                            int questionIndex, const QString &questionText, const QString &answer);
QByteArray loginAddress(const QString &baseAddress);
// The front page shows a sign-out link to a signed-in member.
bool showsSignedInMember(const QByteArray &frontPage);

// The thread address with every ".html" removed.
QString withoutHtmlSuffix(const QString &address);
QByteArray pageAddress(const QString &threadAddress, int pageNo);
bool isArchivePage(const QByteArray &page);
QByteArray pageCountText(const QByteArray &page);
QByteArray openingPoster(const QByteArray &page);
QString pageCountCaption(const QByteArray &pageCountText);
// The text of the page's <title>, blanks folded; empty when there is none.
QString pageTitle(const QByteArray &page);

// The page total written in the page-count caption; throws "'<text>' is not a valid integer value".
int pageTotal(const QString &caption);
// The page total a page's own count shows; 0 where it does not read.
int shownPageTotal(const QByteArray &page);
// The caption a page total reads back from: "页数共(  N total)".
QString captionForTotal(int total);

// A decimal number with optional leading blanks and sign, as a 32-bit integer.
int toInteger(const QString &text);

} // namespace ForumPages
