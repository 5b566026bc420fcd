#pragma once

#include <compare>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kalvo {

// A local date and time as the program stores and exchanges it: days since 30 December
// 1899 00:00, the fraction being the time of day. Before that day the whole part counts
// back while the fraction still runs forward from midnight (-1.25 is 29 December 1899
// 06:00), the form the stored files and the date texts have always used. Values are
// wall-clock local time with no zone attached; the conversion to an instant happens only
// at the boundary to the system, per date, so each date gets its own daylight-saving rule.
class DateValue final {
public:
    constexpr DateValue() = default;
    constexpr explicit DateValue(double days)
        : m_days(days)
    { }

    constexpr double days() const { return m_days; }

    // The wall-clock date and time, to whole seconds (milliseconds are dropped).
    static DateValue fromDateTime(const QDate& date, const QTime& time);
    // The local wall-clock reading of the moment, to whole seconds.
    static DateValue fromDateTime(const QDateTime& dateTime);
    // The local reading of a moment given as seconds since 1970-01-01 00:00 UTC.
    static DateValue fromSecsSinceEpoch(qint64 secs);
    // Reads "year-month-day hours:minutes:seconds" (seconds, or the whole time, may be
    // missing; one- or two-digit fields); nothing for any other text or an impossible date.
    static std::optional<DateValue> fromText(const QString& text);

    // True when the value names a day from the year 100 to the year 9999, the range that
    // date texts and file times can hold.
    bool isValid() const;
    // The calendar day and the time of day, rounded to the nearest second.
    QDate date() const;
    QTime time() const;
    // The moment in local time; invalid when the value is not valid. A wall-clock time that
    // does not exist (inside a daylight-saving gap) is moved forward by the gap.
    QDateTime toDateTime() const;
    std::optional<qint64> toSecsSinceEpoch() const;
    // "yyyy-mm-dd hh:nn:ss", the form of the file list's time columns.
    QString toText() const;

    friend constexpr auto operator<=>(DateValue a, DateValue b) = default;

private:
    double m_days = 0;
};

// The time shown for a file time that has not been read or cannot be read.
inline constexpr DateValue UnreadFileTime {29221.0};
inline constexpr const char* UnreadFileTimeText = "1980-01-01 00:00:00";

} // namespace kalvo
