#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The system's own GBK (code page 936) converter, one file per system: ICU through Qt where Qt has it, the
// Windows code page where it has not. Gbk builds everything else on these two.
namespace GbkCodec {

// GBK bytes as text; a lead byte cut off at the end is dropped, and nothing carries over to the next call.
QString toText(QByteArrayView bytes);
// Text as GBK bytes; a character without a GBK form becomes '?' or, where the converter drops it (a
// default-ignorable mark), nothing.
QByteArray fromText(const QString &text);

} // namespace GbkCodec
