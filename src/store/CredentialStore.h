#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The system's store for secrets, where the browser's session with a forum is kept between runs when the user asks:
// the Secret Service (GNOME Keyring, KWallet) through qtkeychain on Debian, the Windows Credential Manager on
// Windows; never a file of the program's. One source file per system, chosen by the build.
namespace CredentialStore {

// Keeps the secret under the key ("cookies/bbs.example.com"), replacing what was there. Throws AppError with the
// store's reason where it cannot (no store running, say).
void save(const QString &key, const QByteArray &secret);
// The secret kept under the key; nothing where none is, or where the system has no store to ask.
std::optional<QByteArray> load(const QString &key);
// Forgets the key; nothing to forget is no fault.
void remove(const QString &key);

// The key the browser's session with a forum's host is kept under.
inline QString sessionKey(const QString &host)
{
    return QStringLiteral("cookies/") + host.toLower();
}

} // namespace CredentialStore
