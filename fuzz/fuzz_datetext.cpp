// The date reader: a date either reads and survives the table's form, or fails with its own message.
#include "FuzzCheck.h"
#include "common/AppError.h"
#include "common/Gbk.h"
#include "common/DateTimeText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Gbk::decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        const QDateTime when = DateTimeText::fromReplyText(text, 2026);
        FUZZ_CHECK(when.isValid());
        const QString stored = DateTimeText::toStorage(when);
        // The table keeps whole seconds.
        FUZZ_CHECK(DateTimeText::fromStorage(stored) == when.addMSecs(-when.time().msec()));
    } catch (const AppError &error) {
        FUZZ_CHECK(error.message() == QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    return 0;
}
