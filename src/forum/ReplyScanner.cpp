/*
 * Cuts names, contents and dates out of a page's lines by fixed byte markers and passes them to
 * the sink, which is asked after each scanned line whether a reply is complete.
 */
#include "forum/ReplyScanner.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/MarkerCut.h"

namespace {
constexpr std::string_view nameMarker = "<td><b>";
constexpr std::string_view nameEnd = "</b>";
constexpr std::string_view contentMarker = "<td colspan=\"2\" class=\"tpc_content\">";
constexpr std::string_view dateTest = "class=\"smalltxt\">";
constexpr std::string_view dateMarker = "<td align=\"right\" class=\"smalltxt\">";
constexpr std::string_view dateEnd = "</td>";
constexpr size_t contentWidth = 50;
} // namespace

void ReplySink::setNameText(const QString &name)
{
    setName(Gbk::encode(name));
}

void scanReplies(const std::vector<std::string_view> &lines, ReplySink &sink)
{
    for (size_t i = firstReplyLine; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (containsBytes(line, nameMarker))
            sink.setName(MarkerCut(line, nameMarker, 100, nameEnd));
        if (containsBytes(line, contentMarker)) {
            if (i + 2 >= lines.size())
                throw AppError(QStringLiteral("List index out of bounds (%1)").arg(i + 2), ErrorKind::PageContent);
            // The cut counts bytes, so it can fall inside a two-byte character; a shorter line is
            // taken whole.
            const std::string_view content = lines[i + 2].substr(0, contentWidth);
            sink.setContent(QByteArray(content.data(), qsizetype(content.size())));
        }
        if (containsBytes(line, dateTest))
            sink.setDate(MarkerCut(line, dateMarker, 30, dateEnd) + ":00");
        if (sink.complete())
            sink.handOver();
    }
}
