/*
 * Reads forum dates, writes and reads their stored form, and formats them for display. Reply text
 * runs through a scanner, date part first and then the time; the result is labelled Qt::UTC so
 * that its clock digits reach storage and display unconverted. The stored form has a quick path
 * for its fixed 19 characters, and whatever does not fit that goes through Qt's general date
 * functions. The remembered year and the formatted texts are kept per thread, so they need no
 * lock.
 */
#include "common/DateTimeText.h"

#include "common/AppError.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <chrono>

namespace DateTimeText {
namespace {

// A cursor over text it does not own, so the text must outlive it. A read that fails may still
// have moved the cursor past blanks or digits; a caller that wants to try another reading saves
// pos() first and restores it.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == u' ')
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype pos) { m_pos = pos; }

    // Digits after optional blanks; digitCount tells how many were read.
    bool number(int &value, int *digitCount = nullptr)
    {
        skipBlanks();
        const qsizetype start = m_pos;
        qint64 result = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            result = result * 10 + (m_text[m_pos].unicode() - u'0');
            // Checked at every digit, so a long run cannot overflow: 99999 passes, 100000 fails.
            // On this exit value and digitCount stay unset and the cursor stands inside the
            // digits.
            if (result > 99999)
                return false;
            ++m_pos;
        }
        if (digitCount)
            *digitCount = int(m_pos - start);
        value = int(result);
        return m_pos > start;
    }
    bool oneOf(std::initializer_list<char16_t> chars)
    {
        skipBlanks();
        if (atEnd())
            return false;
        for (char16_t c : chars) {
            if (m_text[m_pos] == c) {
                ++m_pos;
                return true;
            }
        }
        return false;
    }
    bool word(QStringView w)
    {
        skipBlanks();
        if (m_text.mid(m_pos).startsWith(w, Qt::CaseInsensitive)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// The digits typed decide, not the value: "0024" stays year 24. With currentYear 2024 the window
// begins at 1974, so the first guess is in the 1900s: 74 gives 1974, while 73 gives 1973, which
// lies before the window and becomes 2073.
int windowedYear(int year, int digits, int currentYear)
{
    if (digits > 2)
        return year;
    const int first = currentYear - 50;
    int candidate = first - first % 100 + year;
    if (candidate < first)
        candidate += 100;
    return candidate;
}

bool scanDate(Scanner &s, QDate &date, int currentYear)
{
    int a = 0, b = 0, c = 0, digitsA = 0;
    if (!s.number(a, &digitsA) || !s.oneOf({u'-', u'/'}) || !s.number(b))
        return false;
    // The third number is optional, and looking for it may consume blanks or a separator. For "5-6
    // 12:30" the cursor returns to just behind the 6, the date is 6 May of currentYear, and the
    // time is still there to be read.
    const qsizetype afterTwo = s.pos();
    if (s.oneOf({u'-', u'/'}) && s.number(c)) {
        date = QDate(windowedYear(a, digitsA, currentYear), b, c);
    } else {
        // Two numbers are a month and a day of the current year.
        s.setPos(afterTwo);
        date = QDate(currentYear, a, b);
    }
    // QDate refuses impossible days such as 30 February. The year limits match the four digits
    // that toStorage writes.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

bool scanTime(Scanner &s, QTime &time)
{
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!s.number(hour) || !s.oneOf({u':'}) || !s.number(minute))
        return false;
    if (s.oneOf({u':'})) {
        if (!s.number(second))
            return false;
        // A dot without digits behind it is not part of the time: the cursor goes back and the
        // seconds stand as read.
        const qsizetype beforeMs = s.pos();
        if (s.oneOf({u'.'}) && !s.number(ms))
            s.setPos(beforeMs);
    }
    // With a mark the hour must be 1 to 12. The remainder turns 12 AM into 0 and 12 PM into 12,
    // while 1 PM becomes 13. Without a mark the hour is taken as a 24-hour one and checked below.
    if (s.word(u"AM")) {
        if (hour > 12 || hour == 0)
            return false;
        hour %= 12;
    } else if (s.word(u"PM")) {
        if (hour > 12 || hour == 0)
            return false;
        hour = hour % 12 + 12;
    }
    if (hour > 23 || minute > 59 || second > 59 || ms > 999)
        return false;
    time = QTime(hour, minute, second, ms);
    return true;
}

} // namespace

int thisYear()
{
    using Clock = std::chrono::steady_clock;
    // Zero means not read yet. The age is measured with the steady clock, which setting the
    // computer's time does not disturb; after New Year the old year can last up to a minute more.
    thread_local int year = 0;
    thread_local Clock::time_point readAt;
    const Clock::time_point now = Clock::now();
    if (year == 0 || now - readAt > std::chrono::minutes(1)) {
        year = QDate::currentDate().year();
        readAt = now;
    }
    return year;
}

QDateTime fromReplyText(const QString &text, int currentYear)
{
    Scanner s(text);
    QDate date;
    QTime time(0, 0);
    bool ok = false;
    if (scanDate(s, date, currentYear)) {
        s.skipBlanks();
        // A date alone keeps the midnight set above. When a date reads but the rest is no time, ok
        // stays false and the text is refused; the time-only reading below is not tried.
        ok = s.atEnd() || scanTime(s, time);
    } else {
        // A fresh scanner, because the failed date reading has already moved the first one: in
        // "12:30" it took the 12 before it met the colon.
        Scanner timeOnly(text);
        date = QDate(1899, 12, 30);
        ok = scanTime(timeOnly, time);
    }
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid date and time").arg(text), ErrorKind::PageContent);
    // Forum times are wall-clock times: kept without a time zone, so no daylight-saving gap can shift them.
    return QDateTime(date, time, Qt::UTC);
}

// Milliseconds are not written, so they are lost on the way through the table.
QString toStorage(const QDateTime &value)
{
    // Written by hand: the general formatter costs more than storing the reply.
    const QDate d = value.date();
    const QTime t = value.time();
    const int year = d.year();
    // The layout below has exactly four places for the year. An invalid value comes out of the
    // general formatter as an empty string.
    if (!value.isValid() || year < 1 || year > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    char16_t text[19];
    // Fills the places from the last digit back, which pads with zeros: put(5, 3, 2) writes "03"
    // at 5 and 6.
    auto put = [&text](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            text[at + i] = char16_t(u'0' + number % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, d.month(), 2);
    text[7] = u'-';
    put(8, d.day(), 2);
    text[10] = u' ';
    put(11, t.hour(), 2);
    text[13] = u':';
    put(14, t.minute(), 2);
    text[16] = u':';
    put(17, t.second(), 2);
    // The array has no terminating zero, so the length must be given.
    return QString(reinterpret_cast<const QChar *>(text), 19);
}

QDateTime fromStorage(QStringView text)
{
    // The form the program writes, read without the general parser (the grid reads a million of them).
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':'
        && text[16] == u':') {
        auto number = [&](int from, int length) {
            int value = 0;
            for (int i = from; i < from + length; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    // Reached by text of another shape or with an impossible date or time in it, for example one
    // with milliseconds.
    QDateTime value = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!value.isValid()) {
        const QDate dateOnly = QDate::fromString(text.toString(), QStringLiteral("yyyy-MM-dd"));
        if (dateOnly.isValid())
            value = QDateTime(dateOnly, QTime(0, 0));
    }
    // Relabels the parsed clock digits without converting them: 08:00 read as local time becomes
    // 08:00 UTC. Text that does not read gives an invalid value, not an exception.
    return value.isValid() ? QDateTime(value.date(), value.time(), Qt::UTC) : value;
}

QString toDisplay(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Read once for the whole process: a change of the system's locale settings shows after a
    // restart.
    static const QLocale locale = QLocale::system();
    static const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    static const QString timeFormat = [] {
        // Keep the time of day only: the grid shows wall-clock times of the forum.
        QString format = QLocale::system().timeFormat(QLocale::LongFormat);
        // Removes the time zone mark with the blanks around it: "HH:mm:ss t" becomes "HH:mm:ss".
        format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
        return format.trimmed();
    }();
    // Formatting through the locale is slow and a table holds few distinct days: remember what was formatted.
    static thread_local QHash<qint64, QString> days;
    static thread_local QHash<int, QString> times;
    // Bounds the memory. Emptying comes before the lookups, since it would invalidate the
    // iterators used below. A day has 86400 whole seconds, so times passes the limit only when
    // milliseconds vary.
    if (days.size() > 100000)
        days.clear();
    if (times.size() > 100000)
        times.clear();
    auto day = days.find(value.date().toJulianDay());
    if (day == days.end())
        day = days.insert(value.date().toJulianDay(), locale.toString(value.date(), dateFormat));
    // Midnight stands for a date without a time, so a reply written at exactly 00:00:00 also shows
    // its date alone.
    if (value.time() == QTime(0, 0))
        return *day;
    auto time = times.find(value.time().msecsSinceStartOfDay());
    if (time == times.end())
        time = times.insert(value.time().msecsSinceStartOfDay(), locale.toString(value.time(), timeFormat));
    return *day + u' ' + *time;
}

} // namespace DateTimeText
