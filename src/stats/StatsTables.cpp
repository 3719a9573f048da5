/*
 * Turns contest statistics into ready tables and bar charts, so that the caller has finished
 * titles, cells and summary lines to show or export. The figures come from the ranking, lookup,
 * candidate and draw functions it calls; what is added here is the layout, the Chinese wording and
 * the treatment of missing dates, floors and names. The functions keep no state between calls: a
 * snapshot and mostly a filter go in, a value comes out. In a table, titles, kinds, widths and the
 * cells of a row are matched by position, so a column has to be changed in all four places.
 */
#include "stats/StatsTables.h"

#include "common/AppError.h"
#include "store/ReplySchema.h"

#include <algorithm>

namespace {

ExportCell dateOrEmpty(qint64 when)
{
    return ExportTable::dateCell(ReplySnapshot::toDateTime(when));
}

// A negative floor stands for no floor and gives an empty cell. Zero is a real floor, the opening
// post's, so the test is >= 0: -1 leaves the cell blank, 0 shows 0.
ExportCell floorCell(int floor)
{
    return floor >= 0 ? ExportTable::numberCell(floor) : ExportCell{};
}

} // namespace

StatsTable rankingTable(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick)
{
    StatsTable table{{QStringLiteral("名次"), QStringLiteral("用户名"), QStringLiteral("回复数"), QStringLiteral("首次楼层"),
                      QStringLiteral("最后楼层"), QStringLiteral("首次回复"), QStringLiteral("最后回复")},
                     {CellKind::Number, CellKind::Text, CellKind::Number, CellKind::Number, CellKind::Number,
                      CellKind::DateTime, CellKind::DateTime},
                     {40, 100, 50, 60, 60, 140, 140},
                     {},
                     {}};
    const Ranking ranking = rankUsers(snapshot, filter, tick);
    table.rows.reserve(ranking.rows.size());
    for (const RankRow &row : ranking.rows)
        table.rows.push_back({ExportTable::numberCell(row.rank), ExportTable::textCell(row.user),
                              ExportTable::numberCell(row.replies), floorCell(row.firstFloor), floorCell(row.lastFloor),
                              dateOrEmpty(row.firstWhen), dateOrEmpty(row.lastWhen)});
    // The blank name counts as one of the users; the summary says so where it is among them.
    const bool blankAmong = std::any_of(ranking.rows.begin(), ranking.rows.end(),
                                        [](const RankRow &row) { return row.user == shownUserName(QString()); });
    table.summary = QStringLiteral("共 %1 条回复，%2 位用户参与%3")
                        .arg(ranking.replies)
                        .arg(ranking.rows.size())
                        .arg(blankAmong ? QStringLiteral("(含空用户名)") : QString());
    return table;
}

// The floor column is text, not a number, because floorTable adds remarks in brackets to the
// label. It is a function of its own so that the headings can be had without any rows.
StatsTable floorTableColumns()
{
    return {{QStringLiteral("楼层"), QStringLiteral("用户名"), QStringLiteral("回复内容"), QStringLiteral("回复日期")},
            {CellKind::Text, CellKind::Text, CellKind::Text, CellKind::DateTime},
            {110, 90, 220, 140},
            {},
            {}};
}

// An empty result means the reply counts, and floorTable relies on that to add no remark. The
// switch has no default, so a compiler can warn when a new verdict lacks its text; the return
// after it serves a value outside the enum.
QString leftOutText(StatsFilter::Verdict verdict)
{
    switch (verdict) {
    case StatsFilter::Verdict::Admitted:
        return {};
    case StatsFilter::Verdict::OpeningPost:
        return QStringLiteral("不计：楼主");
    case StatsFilter::Verdict::OutsideDates:
        return QStringLiteral("不计：不在日期范围内");
    case StatsFilter::Verdict::TooShort:
        return QStringLiteral("不计：内容太短");
    case StatsFilter::Verdict::PostedLate:
        return QStringLiteral("不计：截止后发布");
    case StatsFilter::Verdict::ChangedLate:
        return QStringLiteral("不计：截止后改动");
    }
    return {};
}

StatsTable floorTable(const ReplySnapshot &snapshot, const QString &floorText, const StatsFilter &filter,
                      const StatsTick &tick)
{
    StatsTable table = floorTableColumns();
    // The text is read against the snapshot's last floor before any row is built, so text that
    // does not read throws without a half-filled table.
    const std::vector<int> floors = parseFloorList(floorText, lastFloor(snapshot));
    for (const FloorHit &hit : lookUpFloors(snapshot, floors, tick)) {
        const QString label = ReplySchema::floorLabel(hit.floor);
        // A floor that was asked for but not found still gets a row, with the message in the user
        // name column, so the reader sees an answer for it. The test is for presence, not value:
        // index 0 is a valid reply.
        if (!hit.reply) {
            table.rows.push_back({ExportTable::textCell(label), ExportTable::textCell(QStringLiteral("无此楼层")),
                                  ExportCell{}, ExportCell{}});
            continue;
        }
        const size_t i = *hit.reply;
        // The forum's floor; where the table's label differs (a blank name before it, a deletion), both.
        const QString stored = snapshot.floorLabel(i);
        // The remarks are added in a fixed order: the table's label, the forum's present floor,
        // then the reason for leaving the reply out. Label 9楼 with 8楼 stored becomes "9楼(表中 8楼)",
        // and the later ones follow it.
        QString shown = stored == label ? label : label + QStringLiteral("(表中 %1)").arg(stored);
        // The forum numbered it anew after a deletion: the contest keeps the floor it was first read with.
        if (const int now = snapshot.reply(i).forumFloorNow; now >= 0)
            shown += QStringLiteral("（论坛现在显示为 %1）").arg(ReplySchema::floorLabel(now));
        // The filter does not remove a row here; a reply left out stays in the table and its floor
        // cell says why.
        if (const QString why = leftOutText(filter.verdict(snapshot.reply(i))); !why.isEmpty())
            shown += QStringLiteral("（%1）").arg(why);
        table.rows.push_back({ExportTable::textCell(shown),
                              ExportTable::textCell(shownUserName(snapshot.userName(snapshot.reply(i).user))),
                              ExportTable::textCell(snapshot.content(i)), dateOrEmpty(snapshot.reply(i).when)});
    }
    return table;
}

// The upper bound is 2^64 − 1, the largest quint64, and is repeated in parseSeed's error text;
// both have to agree with the type of the seed.
QString drawSeedHint()
{
    return QStringLiteral("种子是 0 到 18446744073709551615 之间的整数：同样的回复、筛选、种子和个数，抽出的结果一样，"
                          "谁都可以重新核对。按楼层抽时，“楼主”算 0 楼，“N楼”算 N 楼，别的楼层标签不参加。");
}

quint64 parseSeed(const QString &text)
{
    bool ok = false;
    // The conversion fails on empty text, on trailing letters and on overflow:
    // 18446744073709551615 is accepted, 18446744073709551616 is not. The ok flag is needed because
    // a failed conversion returns 0, which is itself a valid seed.
    const quint64 seed = text.trimmed().toULongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("种子要是 0 到 18446744073709551615 之间的整数"), ErrorKind::Usage);
    return seed;
}

// Both kinds of draw go the same way: list the candidates, draw positions in that list with the
// seed, then look the positions up. The result therefore depends on the order of the candidate
// list as well as on the seed, and a change to that order would make an announced draw impossible
// to repeat.
StatsTable drawTable(const ReplySnapshot &snapshot, const StatsFilter &filter, DrawKind kind, size_t k, quint64 seed)
{
    StatsTable table;
    size_t candidates = 0;
    int order = 0;
    if (kind == DrawKind::Users) {
        const QStringList names = userCandidates(snapshot, filter);
        candidates = size_t(names.size());
        table.titles = {QStringLiteral("序号"), QStringLiteral("用户名")};
        table.kinds = {CellKind::Number, CellKind::Text};
        table.widths = {40, 120};
        // An index is a position in this very list, so the count given to the draw and the list
        // read afterwards must be the same one. The first column numbers the winners from 1 in the
        // order drawn.
        for (size_t index : drawIndices(candidates, k, seed))
            table.rows.push_back({ExportTable::numberCell(++order), ExportTable::textCell(names[qsizetype(index)])});
    } else {
        const std::vector<int> floors = floorCandidates(snapshot, filter);
        candidates = floors.size();
        table.titles = {QStringLiteral("序号"), QStringLiteral("楼层")};
        table.kinds = {CellKind::Number, CellKind::Number};
        table.widths = {40, 80};
        for (size_t index : drawIndices(candidates, k, seed))
            table.rows.push_back({ExportTable::numberCell(++order), ExportTable::numberCell(floors[index])});
    }
    // Asking for more than there are is no error here: with k 10 and 4 candidates the summary says
    // 4. The filter's description goes in last, so a percent sign in it cannot be taken for a
    // marker by a later arg.
    table.summary = QStringLiteral("从 %1 个候选%2中抽出 %3 个，种子 %4，%5")
                        .arg(candidates)
                        .arg(kind == DrawKind::Users ? QStringLiteral("用户名") : QStringLiteral("楼层"))
                        .arg(std::min(k, candidates))
                        .arg(seed)
                        .arg(filter.description());
    return table;
}

QString rowsDescription(size_t count, const QString &search, const QString &threadName)
{
    // The count is put into the literal before the search text is joined to it, so a search for
    // something like "%1" stays as typed.
    const QString rows = search.isEmpty() ? QStringLiteral("全部 %1 条回复").arg(count)
                                          : search + QStringLiteral("的 %1 条回复").arg(count);
    return threadName.isEmpty() ? rows : threadName + QStringLiteral("：") + rows;
}

// The records are read before the snapshot is touched, so when reading them throws an AppError the
// snapshot keeps the floors it had. The error ends here because the statistics also work without
// the records; other exceptions pass through.
void attachRecordedFloors(ReplySnapshot &snapshot, WalkStore &records, const QString &thread)
{
    try {
        attachForumFloors(snapshot, records.forumFloors(thread));
    } catch (const AppError &) {
    }
}

QString exportCaption(const QString &what, const QString &rowsDescription, const QString &choice)
{
    return what + QStringLiteral("：") + rowsDescription + QStringLiteral("，") + choice;
}

std::optional<std::pair<QDate, QDate>> dateSpan(const ReplySnapshot &snapshot)
{
    qint64 first = ReplySnapshot::noDate, last = ReplySnapshot::noDate;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const qint64 when = snapshot.reply(i).when;
        if (when == ReplySnapshot::noDate)
            continue;
        // The first date needs the explicit test, as a plain minimum would stay at noDate. The
        // maximum below needs none, but relies on noDate being smaller than any real date.
        first = first == ReplySnapshot::noDate ? when : std::min(first, when);
        last = std::max(last, when);
    }
    if (first == ReplySnapshot::noDate)
        return std::nullopt;
    return std::pair{ReplySnapshot::toDateTime(first).date(), ReplySnapshot::toDateTime(last).date()};
}

// Labels and values grow together, so a bar and its label share an index. With no days both stay
// empty and the largest value stays 0.
ChartBars dayChart(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick)
{
    ChartBars chart{QStringLiteral("每天的回复数"), {}, {}, 0, {}};
    for (const auto &[day, count] : repliesPerDay(snapshot, filter, tick)) {
        chart.labels << day.toString(QStringLiteral("MM-dd"));
        chart.values.push_back(count);
        chart.largest = std::max(chart.largest, count);
    }
    return chart;
}

ChartBars topUsersChart(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick)
{
    ChartBars chart{QStringLiteral("最活跃的十位用户"), {}, {}, 0, {}};
    const Ranking ranking = rankUsers(snapshot, filter, tick);
    // The blank name is no user to name, as in the draw.
    for (const RankRow &row : ranking.rows) {
        // The blank name is skipped before the limit is checked, so it takes none of the ten
        // places: if it ranks third, the chart still reaches the user ranked eleventh.
        if (row.user == shownUserName(QString())) {
            chart.note = QStringLiteral("空用户名的 %1 条回复不在图中。").arg(row.replies);
            continue;
        }
        // The loop goes on after ten bars instead of stopping, because the blank name may rank
        // lower and its note would otherwise be missing.
        if (chart.labels.size() == 10)
            continue;
        chart.labels << row.user;
        chart.values.push_back(row.replies);
        chart.largest = std::max(chart.largest, row.replies);
    }
    return chart;
}
