#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

// Where the scan of a page puts what it finds: the reply being assembled.
class ReplySink
{
public:
    virtual ~ReplySink() = default;
    virtual void setName(const QByteArray &name) = 0;
    // The name as a forum engine decoded it: kept as it reads, characters GBK lacks too (the archive pages' names
    // are GBK bytes, set with setName).
    virtual void setNameText(const QString &name);
    virtual void setContent(const QByteArray &content) = 0;
    virtual void setDate(const QByteArray &date) = 0;
    // The forum numbers its replies itself: the next name is this floor (0: the opening post).
    virtual void setForumFloor(int /*floorNo*/) {}
    // A reply the page shows but that is not stored (a banned post) still takes its floor where floors are counted.
    virtual void passFloor() {}
    // The forum's own id of the next reply, where it shows one.
    virtual void setPostId(const QString & /*postId*/) {}
    // True when name, content and date all hold bytes.
    virtual bool complete() const = 0;
    // Stores the complete reply and empties the three parts.
    virtual void handOver() = 0;
};

// Lines before this one hold the forum's page head and are never examined.
constexpr size_t firstReplyLine = 35;

// Scans a page's lines for name, content and date lines, in line order, handing over each complete
// reply as soon as its last part is found. A content marker on one of the last two lines throws
// AppError("List index out of bounds (<missing line>)").
void scanReplies(const std::vector<std::string_view> &lines, ReplySink &sink);
