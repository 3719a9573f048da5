#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The charsets forum pages come in, and a page's bytes as text: decoded once, where the page is read.
enum class PageCharset { Utf8, Gbk, Gb18030, Big5 };

// The charset a name in a header or a page names (gb2312 reads as GBK, its superset); none for others.
std::optional<PageCharset> charsetNamed(QString name);
QString charsetName(PageCharset charset);

// The page's charset: the HTTP Content-Type header's, else the page's own <meta>, else the engine's.
PageCharset pageCharset(QByteArrayView contentType, QByteArrayView body, PageCharset engineDefault);

// The page's bytes as text; nothing where they are not all characters of the charset (the page would read as
// mojibake).
std::optional<QString> pageText(QByteArrayView body, PageCharset charset);
// Text as the forum's charset writes it (a form posted to it); a character it has no form for reads as '?'.
QByteArray inCharset(const QString &text, PageCharset charset);
