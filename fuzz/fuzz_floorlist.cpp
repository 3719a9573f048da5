// The 楼层 tab's list reader: any text reads as a bounded list of floors or is refused with a message.
#include "FuzzCheck.h"
#include "common/AppError.h"
#include "stats/ContestStats.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // The first four bytes choose the last floor there is, the rest is the text typed.
    qint32 lastFloor;
    std::memcpy(&lastFloor, data, 4);
    lastFloor = lastFloor < 0 ? -(lastFloor + 1) : lastFloor;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4));
    try {
        const std::vector<int> floors = parseFloorList(text, lastFloor);
        FUZZ_CHECK(!floors.empty() || text.contains(QStringLiteral("每")) || text.contains(u'-')
                   || text.contains(QChar(0x2013)) || text.contains(u'~') || text.contains(QChar(0xFF5E)));
        FUZZ_CHECK(floors.size() <= size_t(longestFloorList) + 1);
        for (int floor : floors)
            FUZZ_CHECK(floor >= 0);
        // Every floor of a "每 N 楼" list exists below the last floor.
        if (text.trimmed().startsWith(QStringLiteral("每"))) {
            for (int floor : floors)
                FUZZ_CHECK(floor > 0 && floor <= lastFloor);
        }
    } catch (const AppError &error) {
        FUZZ_CHECK(!error.message().isEmpty());
    }
    return 0;
}
