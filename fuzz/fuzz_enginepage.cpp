// A forum engine's page reader over any bytes: a page reads (every reply with its author and time, a page total
// of at least one, each excerpt within fifty bytes) or fails with the program's own error.
#include "FuzzCheck.h"
#include "common/AppError.h"
#include "forum/ForumEngine.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const ForumEngine &engine : builtInEngines()) {
        try {
            const EnginePage page = readEnginePage(engine, body, {}, 1);
            FUZZ_CHECK(page.pageTotal >= 1);
            for (const EngineReply &reply : page.replies) {
                FUZZ_CHECK(!reply.author.isEmpty() && reply.time.isValid());
                FUZZ_CHECK(replyExcerpt(reply.text).size() <= 50);
            }
        } catch (const AppError &) {
        }
    }
    return 0;
}
