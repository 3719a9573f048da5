#pragma once

#include "store/WalkStore.h"

#include <QHash>
#include <QString>
#include <limits>
#include <vector>

// A reply as a page's scan handed it over, in the table's form: what recognition looks at.
struct ScannedForm
{
    StoredReply form;
    int counter = 0;        // the floor counter when it was handed over
    bool blankName = false; // a blank name repeats the label before it
    int forumFloor = -1;    // the floor the forum numbers the reply with (0: the opening post); -1 where it does not
    QString postId = {};    // the forum's id of the post; empty where it shows none
};

// Recognising a page's replies among those stored for the thread before: a reply with the forum's post id by that
// id alone (its text changed: an edit; its author renamed or its time written anew: the same reply); the others in
// order, first by user name, date and text, then, between those, by user name and date alone (an edited reply). A stored reply keeps its forum
// floor or moves up (deletions before it), never down. What matches keeps its label; what is new is numbered
// on from the thread's last label. A reply keeps the floor it was first stored with: where the forum shows it
// with another number now, that is recorded beside it, and a new reply whose label had to go past the forum's
// number (the forum renumbered) keeps its label as its floor, the forum's number beside it. No forum and no
// database: the records come in, the outcome goes out.
class ReplyRecognition
{
public:
    static constexpr int noLabel = std::numeric_limits<int>::min();

    // Every reply stored for the thread, in the order stored; none for a thread started again.
    void load(std::vector<KnownReply> known);
    void remember(KnownReply known);
    bool empty() const { return m_known.empty(); }
    size_t size() const { return m_known.size(); }
    // The highest label number stored for the thread; noLabel when none is.
    int lastLabel() const { return m_lastLabel; }
    bool knowsUserAndDate(const StoredReply &reply) const;

    // Where recognition looks from: stored replies before the cursor are behind the walk. A page holds replies
    // stored from it or from later pages (deletions move replies up); the page before is looked at too.
    void startAt(int page);
    // Looks from the page as well, where that is further back.
    void reachBackTo(int page);
    size_t cursor() const { return m_cursor; }

    struct PageOutcome
    {
        std::vector<KnownReply> newReplies;            // page, position, label number and values; no keys yet
        std::vector<std::pair<qint64, QString>> edits; // a recognised reply's record key and its new text
        // A recognised reply the forum numbers anew (a deletion renumbered the thread): its record key and the
        // number the forum shows now; movedAt holds the same replies' places among those stored.
        std::vector<std::pair<qint64, int>> moves;
        std::vector<size_t> movedAt;
        int recognised = 0;
        bool numberingMoved = false; // a recognised reply stands higher on the forum than when it was stored
        int floorCounterShift = 0;   // what the walk's floor counter moves by to go on from the last label
        int lastMatched = -1;        // the stored reply matched last, -1 for none
    };
    // The page's replies (scanned in order) against the stored ones. startFloorNo is the floor counter at the
    // page's start; perPage the replies on a full page (0 while unknown).
    PageOutcome recognise(int page, const std::vector<ScannedForm> &scanned, int startFloorNo, int perPage) const;
    // The page's outcome is stored: its new replies (with their keys) are known from now on.
    void taken(PageOutcome &outcome);

private:
    // Stored replies alike by a key, newest first: the last index with each key, and for every index the one
    // before it with the same key (-1 at the end). No string is built and nothing is allocated per key.
    struct Chains
    {
        QHash<size_t, int> last;
        std::vector<int> previous;
        void add(size_t key, int index);
    };
    int windowStart(int page) const;
    // Indices in [low, high) of stored replies equal to the reply (with the text, or by user name and date
    // alone), ascending.
    std::vector<int> alike(const StoredReply &reply, bool withText, int low, int high) const;

    std::vector<KnownReply> m_known;
    Chains m_byText;     // user, date and content
    Chains m_byUserDate; // user and date
    QHash<QString, int> m_byPostId; // the forum's post id, the last stored with it
    int m_lastLabel = noLabel;
    size_t m_cursor = 0;
};
