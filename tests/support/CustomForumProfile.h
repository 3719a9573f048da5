#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The profile a user writes for the demo forum's own markup (demo-forum --engine custom) following
// docs/site-profiles.md alone: the forum at base, its host named.
inline QByteArray customForumProfile(const QString &base)
{
    return "name = \"小站\"\n"
           "charset = \"utf-8\"\n"
           "\n"
           "[address]\n"
           "hosts = [\"" + QUrl(base).authority().toUtf8() + "\"]\n"
           "forms = [ { path = \"{tid}\", query = { pg = \"{page}\" } } ]\n"
           "page = \"{base}{tid}?pg={page}\"\n"
           "\n"
           "[page]\n"
           "replies = \"//div[@class='stream']/article[@class='entry']\"\n"
           "author = \"header/span[@class='who']\"\n"
           "time = \"header/span[@class='stamp']\"\n"
           "time_formats = [\"dd/MM/yyyy HH:mm\"]\n"
           "floor = \"header/a[@class='seq']\"\n"
           "post_id = \"@data-entry\"\n"
           "text = \"section[@class='words']\"\n"
           "edited = \"footer[@class='revised']\"\n"
           "page_total = \"substring-after(//nav[@class='pager']/span[@class='where'], '/')\"\n"
           "\n"
           "[messages]\n"
           "text = \"//p[@class='notice']\"\n"
           "login = [\"请先登录\"]\n"
           "gone = [\"主题不存在\"]\n";
}
