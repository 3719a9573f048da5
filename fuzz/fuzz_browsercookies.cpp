// The browser's session over any bytes: it reads as a Cookie header or a cookies.txt file, or is refused with the
// program's own error. What reads gives libcurl's cookie engine lines of seven tab-separated fields with no line
// break and no character below a blank in them (a line must not carry a second one into the engine), and no more
// cookies for the forum than lines.
#include "FuzzCheck.h"
#include "common/AppError.h"
#include "forum/BrowserCookies.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray given(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const BrowserCookies cookies = readBrowserCookies(given, QUrl(QStringLiteral("http://bbs.example.com/topic/1")),
                                                          QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        FUZZ_CHECK(cookies.forThisForum <= cookies.lines.size());
        for (const QByteArray &line : cookies.lines) {
            FUZZ_CHECK(line.count('\t') == 6);
            for (const char c : line)
                FUZZ_CHECK(c == '\t' || quint8(c) >= 0x20);
        }
    } catch (const AppError &) {
    }
    return 0;
}
