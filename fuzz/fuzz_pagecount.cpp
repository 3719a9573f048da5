// The page-count and page-total readers.
#include "FuzzCheck.h"
#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray countText = ForumPages::pageCountText(page);
    FUZZ_CHECK(countText.size() <= 50);
    // Trimming again must change nothing, so no blank may be left at either end, even where the
    // text was cut to its 50 bytes.
    FUZZ_CHECK(Gbk::trimmed(countText) == countText);
    FUZZ_CHECK(ForumPages::openingPoster(page).size() <= 100);
    const QString caption = ForumPages::pageCountCaption(countText);
    try {
        const int total = ForumPages::pageTotal(caption);
        // A total that reads is written back the same way.
        const QString written = ForumPages::pageCountCaption("(  " + QByteArray::number(total) + " total)");
        // A total of 12 goes in as "(  12 total)" and must read as 12 again.
        FUZZ_CHECK(ForumPages::pageTotal(written) == total);
    } catch (const AppError &error) {
        // A caption without a readable number is a normal outcome here, but only with this
        // message.
        FUZZ_CHECK(error.message().endsWith(QStringLiteral("' is not a valid integer value")));
    }
    return 0;
}
