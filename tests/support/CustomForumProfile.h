#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

// The profile a user writes for the demo forum's own markup (demo-forum --engine custom) following
// docs/site-profiles.md alone (custom-forum-profile.toml beside this file, which the scripts' tests use too): the
// forum at base, its host named.
inline QByteArray customForumProfile(const QString &base)
{
    QFile file(QStringLiteral(CUSTOM_FORUM_PROFILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().replace("{host}", QUrl(base).authority().toUtf8());
}
