/*
 * Decides which replies of a scanned page are already stored, which of those changed, and what
 * labels the new ones get. load() indexes the stored replies by hash and by post id. recognise()
 * matches a page against them without changing anything, and taken() then applies the outcome and
 * moves the cursor, so it belongs before the next page's recognise(). Stored replies are referred
 * to by their index in m_known, which holds because entries are only appended until the next
 * load().
 */
#include "harvest/ReplyRecognition.h"

#include "harvest/ReplyAlignment.h"

#include <algorithm>

namespace {

size_t userAndDateKey(const StoredReply &reply)
{
    return qHashMulti(0, reply.user, reply.date);
}

size_t wholeReplyKey(const StoredReply &reply)
{
    return qHashMulti(0, reply.user, reply.date, reply.content);
}

} // namespace

// Indices must come in as 0, 1, 2 and so on, since previous is looked up by them. Adding key A at
// 0, B at 1 and A at 2 leaves previous as {-1, -1, 0} and last[A] as 2.
void ReplyRecognition::Chains::add(size_t key, int index)
{
    auto found = last.find(key);
    if (found == last.end()) {
        previous.push_back(-1);
        last.insert(key, index);
    } else {
        previous.push_back(*found);
        *found = index;
    }
}

// Follows the key's chain from the newest index back and stops below low. Different replies can
// share a hash, so the values are compared as well. The result is reversed because alignInOrder()
// needs ascending indices.
std::vector<int> ReplyRecognition::alike(const StoredReply &reply, bool withText, int low, int high) const
{
    const Chains &chains = withText ? m_byText : m_byUserDate;
    std::vector<int> found;
    const auto start = chains.last.constFind(withText ? wholeReplyKey(reply) : userAndDateKey(reply));
    if (start == chains.last.cend())
        return found;
    for (int k = *start; k >= low; k = chains.previous[size_t(k)]) {
        const StoredReply &stored = m_known[size_t(k)].reply;
        if (k < high && stored.user == reply.user && stored.date == reply.date
            && (!withText || stored.content == reply.content))
            found.push_back(k);
    }
    std::reverse(found.begin(), found.end());
    return found;
}

void ReplyRecognition::load(std::vector<KnownReply> known)
{
    m_known.clear();
    m_byText = {};
    m_byUserDate = {};
    m_byPostId.clear();
    m_lastLabel = noLabel;
    m_cursor = 0;
    for (KnownReply &reply : known)
        remember(std::move(reply));
}

void ReplyRecognition::remember(KnownReply known)
{
    // The size before the push is the place this reply is about to take; the keys are computed
    // before it is moved from.
    const int index = int(m_known.size());
    m_byText.add(wholeReplyKey(known.reply), index);
    m_byUserDate.add(userAndDateKey(known.reply), index);
    if (!known.postId.isEmpty())
        m_byPostId.insert(known.postId, index);
    m_lastLabel = std::max(m_lastLabel, known.floorNo);
    m_known.push_back(std::move(known));
}

bool ReplyRecognition::knowsUserAndDate(const StoredReply &reply) const
{
    return !alike(reply, false, 0, int(m_known.size())).empty();
}

// For page 5 this is the first stored reply with page 4 or later. Where none is that late it
// returns the size, which leaves nothing to match by values.
int ReplyRecognition::windowStart(int page) const
{
    for (size_t i = 0; i < m_known.size(); ++i) {
        if (m_known[i].page >= page - 1)
            return int(i);
    }
    return int(m_known.size());
}

void ReplyRecognition::startAt(int page)
{
    m_cursor = size_t(windowStart(page));
}

void ReplyRecognition::reachBackTo(int page)
{
    m_cursor = std::min(m_cursor, size_t(windowStart(page)));
}

ReplyRecognition::PageOutcome ReplyRecognition::recognise(int page, const std::vector<ScannedForm> &scanned,
                                                         int startFloorNo, int perPage) const
{
    PageOutcome outcome;
    const int count = int(scanned.size());
    // The reply's place on the forum: its own number where the forum gives one, else counted from page and place.
    auto positionOf = [&](int i) {
        if (scanned[size_t(i)].forumFloor >= 0)
            return scanned[size_t(i)].forumFloor;
        // With 20 per page, the third reply (i = 2) of page 3 stands at 42. Past page 1 the
        // position is unknown (-1) while perPage is 0.
        return page == 1 ? i : perPage > 0 ? (page - 1) * perPage + i : -1;
    };
    // A stored reply keeps its floor or moves up (deletions before it), never down.
    auto fits = [&](int i, int k) {
        const int now = positionOf(i);
        // An unknown position on either side rules nothing out. A reply stored at 42 may now stand
        // at 40, but not at 43.
        return now < 0 || m_known[size_t(k)].position < 0 || m_known[size_t(k)].position >= now;
    };

    // First the replies seen as they were stored, then, between those, replies whose text changed.
    // A reply with a post id is the stored one with that id, or new: never another by its values.
    const auto byId = [&](int i) {
        const QString &id = scanned[size_t(i)].postId;
        // -2 means the reply has no post id and may be matched by its values; -1 means an id that
        // is not stored. Matches by id are not limited by the cursor.
        return id.isEmpty() ? -2 : m_byPostId.value(id, -1);
    };
    std::vector<std::vector<int>> candidates(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (const int k = byId(i); k != -2) {
            if (k >= 0)
                candidates[size_t(i)].push_back(k);
            continue;
        }
        for (const int k : alike(scanned[size_t(i)].form, true, int(m_cursor), int(m_known.size()))) {
            if (fits(i, k))
                candidates[size_t(i)].push_back(k);
        }
    }
    std::vector<int> match = alignInOrder(candidates);
    std::vector<bool> edited(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        // Only matches by id can differ in text at this point; the others were found by their
        // text.
        if (match[size_t(i)] >= 0 && byId(i) >= 0)
            edited[size_t(i)] = m_known[size_t(match[size_t(i)])].reply.content != scanned[size_t(i)].form.content;
    }
    for (int i = 0; i < count;) {
        if (match[size_t(i)] >= 0 || byId(i) != -2) {
            ++i;
            continue;
        }
        int gapEnd = i;
        while (gapEnd < count && match[size_t(gapEnd)] < 0 && byId(gapEnd) == -2)
            ++gapEnd;
        // Between the nearest matches around the gap (a reply recognised by its id may be new, matching nothing).
        int low = int(m_cursor);
        // If the reply before the gap matched 10 and the one after it matched 14, low becomes 11
        // and high 14, so 11 to 13 are searched. This keeps the matches in order across both
        // passes.
        for (int before = i - 1; before >= 0; --before) {
            if (match[size_t(before)] >= 0) {
                low = match[size_t(before)] + 1;
                break;
            }
        }
        int high = int(m_known.size());
        for (int after = gapEnd; after < count; ++after) {
            if (match[size_t(after)] >= 0) {
                high = match[size_t(after)];
                break;
            }
        }
        std::vector<std::vector<int>> gapCandidates(size_t(gapEnd - i));
        for (int g = i; g < gapEnd; ++g) {
            for (const int k : alike(scanned[size_t(g)].form, false, low, high)) {
                if (fits(g, k))
                    gapCandidates[size_t(g - i)].push_back(k);
            }
        }
        const std::vector<int> gapMatch = alignInOrder(gapCandidates);
        for (int g = i; g < gapEnd; ++g) {
            if (gapMatch[size_t(g - i)] >= 0) {
                match[size_t(g)] = gapMatch[size_t(g - i)];
                // A fitting stored reply with the same text in this range would have lengthened
                // the first alignment, so a match here means the text changed.
                edited[size_t(g)] = true;
            }
        }
        i = gapEnd;
    }

    // Labels: a recognised reply keeps its own; a new one is numbered on from the thread's last label.
    int label = startFloorNo;
    int counter = startFloorNo;
    int lastLabel = m_lastLabel; // this page's new replies included
    for (int i = 0; i < count; ++i) {
        const ScannedForm &reply = scanned[size_t(i)];
        // Adds only the counter's step since the previous reply. After a match sets the label to
        // 57, a counter going from 20 to 21 gives 58.
        label += reply.counter - counter;
        counter = reply.counter;
        const int k = match[size_t(i)];
        if (k >= 0) {
            const KnownReply &known = m_known[size_t(k)];
            label = known.floorNo;
            outcome.lastMatched = k;
            ++outcome.recognised;
            const int now = positionOf(i);
            if (now >= 0 && known.position > now)
                outcome.numberingMoved = true;
            // The forum's own number for it changed since it was last seen.
            const int shownBefore = known.shownNow >= 0 ? known.shownNow : known.position;
            // Compared with the number last shown, not the floor first stored: a reply stored at
            // 12 and already recorded as 11 is not reported again while it shows 11.
            if (reply.forumFloor >= 0 && known.position >= 0 && reply.forumFloor != shownBefore) {
                outcome.moves.emplace_back(known.id, reply.forumFloor);
                outcome.movedAt.push_back(size_t(k));
            }
            if (edited[size_t(i)])
                outcome.edits.emplace_back(known.id, reply.form.content);
            continue;
        }
        // With 80 as the last label, a new reply counted as 75 becomes 81, so it cannot repeat a
        // label in use.
        if (!reply.blankName && lastLabel != noLabel)
            label = std::max(label, lastLabel + 1);
        lastLabel = std::max(lastLabel, label);
        KnownReply fresh;
        fresh.page = page;
        fresh.position = positionOf(i);
        if (reply.forumFloor >= 0 && label != reply.forumFloor) {
            // Numbered past the forum's number, which an earlier reply holds: its floor is its label.
            fresh.position = label;
            // For a forum number of 78 and a label of 81, position is 81 and shownNow 78.
            fresh.shownNow = reply.forumFloor;
        }
        fresh.floorNo = label;
        fresh.reply = reply.form;
        fresh.postId = reply.postId;
        outcome.newReplies.push_back(std::move(fresh));
    }
    // The counter goes on from the last label given.
    outcome.floorCounterShift = label - counter;
    return outcome;
}

void ReplyRecognition::taken(PageOutcome &outcome)
{
    for (size_t m = 0; m < outcome.movedAt.size(); ++m)
        m_known[outcome.movedAt[m]].shownNow = outcome.moves[m].second;
    // Read before the list is cleared, as the cursor depends on it below.
    const bool storedHere = !outcome.newReplies.empty();
    for (KnownReply &known : outcome.newReplies)
        remember(std::move(known));
    outcome.newReplies.clear();
    // New replies now sit at the end of m_known, so the cursor passes everything. Otherwise it
    // passes only the last match, and max keeps it from going back.
    if (storedHere)
        m_cursor = m_known.size();
    else if (outcome.lastMatched >= 0)
        m_cursor = std::max(m_cursor, size_t(outcome.lastMatched) + 1);
}
