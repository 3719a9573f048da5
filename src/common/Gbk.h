#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Forum and file texts are GBK (code page 936) bytes; these are the only places they turn into text.
namespace Gbk {

// Decodes GBK bytes. A lead byte cut off at the end (a 50-byte cut inside a character) is dropped.
QString decode(QByteArrayView bytes);

// Encodes text as GBK; characters GBK has no form for become '?'.
QByteArray encode(const QString &text);

// Encodes text as GBK; characters GBK has no form for become HTML numeric references ("&#128512;").
QByteArray encodeForHtml(const QString &text);

// Drops leading and trailing bytes of value 32 or below; bytes of two-byte characters stay.
QByteArray trimmed(QByteArrayView bytes);
// True where text holds nothing but characters of value 32 or below: what trimming leaves empty.
bool isBlank(const QString &text);

} // namespace Gbk
