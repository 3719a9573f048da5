// The reply scanner over arbitrary page lines: every reply handed over is complete and cut to size.
#include "FuzzCheck.h"
#include "common/AppError.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"

#include <cstdint>

namespace {
class CheckingSink : public ReplySink
{
public:
    void setName(const QByteArray &name) override { m_name = name; }
    void setContent(const QByteArray &content) override
    {
        FUZZ_CHECK(content.size() <= 50);
        m_content = content;
    }
    void setDate(const QByteArray &date) override
    {
        FUZZ_CHECK(date.endsWith(":00"));
        m_date = date;
    }
    bool complete() const override { return !m_name.isEmpty() && !m_content.isEmpty() && !m_date.isEmpty(); }
    void handOver() override
    {
        FUZZ_CHECK(complete());
        FUZZ_CHECK(m_name.size() <= 100);
        m_name.clear();
        m_content.clear();
        m_date.clear();
    }

private:
    QByteArray m_name, m_content, m_date;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A page head of 35 lines, then the input: the scan starts where replies begin.
    QByteArray page = QByteArray("head\n").repeated(int(firstReplyLine));
    page.append(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<std::string_view> lines = splitPageLines(bytesView(page));
    CheckingSink sink;
    try {
        scanReplies(lines, sink);
    } catch (const AppError &error) {
        FUZZ_CHECK(error.message().startsWith(QStringLiteral("List index out of bounds (")));
    }
    return 0;
}
