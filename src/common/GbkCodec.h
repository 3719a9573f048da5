#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The system's own converters for GBK (code page 936) and its kin, one file per system: ICU through Qt where Qt
// has it, the Windows code pages where it has not. Gbk builds everything else on these.
namespace GbkCodec {

// GBK bytes as text; a lead byte cut off at the end is dropped, and nothing carries over to the next call.
QString toText(QByteArrayView bytes);
// Text as GBK bytes; a character without a GBK form becomes '?' or, where the converter drops it (a
// default-ignorable mark), nothing.
QByteArray fromText(const QString &text);

// The legacy Chinese code pages forum pages come in.
enum class CodePage { Gbk, Gb18030, Big5 };
// Bytes of a code page as text; nothing where any of them is not a character of it (a page that would read as
// mojibake), a sequence cut off at the end included.
std::optional<QString> strictText(QByteArrayView bytes, CodePage codePage);
// Text in a code page; a character without a form in it becomes '?'.
QByteArray encodedIn(const QString &text, CodePage codePage);

} // namespace GbkCodec
