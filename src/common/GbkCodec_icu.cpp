#include "common/GbkCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace GbkCodec {

namespace {
// Opening a converter costs far more than converting a cell, so each thread keeps one of each. They are
// stateless: every call starts afresh, and a lead byte left at the end of a call is dropped.
QStringDecoder &decoder()
{
    static thread_local QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    return gbk;
}
QStringEncoder &encoder()
{
    static thread_local QStringEncoder gbk("GBK", QStringEncoder::Flag::Stateless);
    return gbk;
}
} // namespace

QString toText(QByteArrayView bytes)
{
    return decoder().decode(bytes);
}

QByteArray fromText(const QString &text)
{
    return encoder().encode(text);
}

namespace {
const char *icuName(CodePage codePage)
{
    return codePage == CodePage::Gbk ? "GBK" : codePage == CodePage::Gb18030 ? "GB18030" : "Big5";
}
} // namespace

std::optional<QString> strictText(QByteArrayView bytes, CodePage codePage)
{
    QStringDecoder decoder(icuName(codePage), QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray encodedIn(const QString &text, CodePage codePage)
{
    QStringEncoder encoder(icuName(codePage), QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace GbkCodec
