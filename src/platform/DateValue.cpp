#include "platform/DateValue.h"

#include <cmath>
#include <ctime>

#include <QRegularExpression>

namespace kalvo {

namespace {

constexpr qint64 SecsPerDay = 86400;
// Far beyond the valid range, small enough that the arithmetic below cannot overflow.
constexpr double MaxMagnitude = 1e7;

QDate epochDay()
{
    return QDate(1899, 12, 30);
}

// The calendar day (as days from the epoch day) and the second of that day.
struct WallClock {
    qint64 day = 0;
    qint64 second = 0;
};

std::optional<WallClock> wallClock(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > MaxMagnitude)
        return std::nullopt;
    const double whole = std::trunc(days);
    WallClock clock {static_cast<qint64>(whole), std::llround(std::fabs(days - whole) * SecsPerDay)};
    if (clock.second >= SecsPerDay) {
        clock.day += 1;
        clock.second -= SecsPerDay;
    }
    return clock;
}

} // namespace

DateValue DateValue::fromDateTime(const QDate& date, const QTime& time)
{
    const qint64 day = epochDay().daysTo(date);
    const double fraction = double(time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0) / SecsPerDay;
    return DateValue(day >= 0 ? double(day) + fraction : double(day) - fraction);
}

DateValue DateValue::fromDateTime(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return fromDateTime(local.date(), local.time());
}

DateValue DateValue::fromSecsSinceEpoch(qint64 secs)
{
    // The system's conversion reads the zone rules once (a caller that changes the zone calls
    // tzset); QDateTime has the system check them anew for every conversion, and a date
    // action over 100,000 files converts 300,000 times.
    const auto seconds = static_cast<std::time_t>(secs);
    std::tm parts {};
    if (::localtime_r(&seconds, &parts)) {
        const QDate day(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
        const QTime clock(parts.tm_hour, parts.tm_min, parts.tm_sec);
        if (day.isValid() && clock.isValid())
            return fromDateTime(day, clock);
    }
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
    return moment.isValid() ? fromDateTime(moment.date(), moment.time()) : UnreadFileTime;
}

std::optional<DateValue> DateValue::fromText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const DateValue value = fromDateTime(date, time);
    return value.isValid() ? std::optional(value) : std::nullopt;
}

bool DateValue::isValid() const
{
    const QDate day = date();
    return day.isValid() && day.year() >= 100 && day.year() <= 9999;
}

QDate DateValue::date() const
{
    const auto clock = wallClock(m_days);
    return clock ? epochDay().addDays(clock->day) : QDate();
}

QTime DateValue::time() const
{
    const auto clock = wallClock(m_days);
    return clock ? QTime::fromMSecsSinceStartOfDay(int(clock->second * 1000)) : QTime();
}

QDateTime DateValue::toDateTime() const
{
    if (!isValid())
        return {};
    const QDate day = date();
    const QTime clock = time();
    const QDateTime local(day, clock, Qt::LocalTime);
    if (local.isValid())
        return local;
    // The clock jumped over this reading: count it with the offset in force before the
    // jump, which lands as far past the jump as the reading lay past its start.
    const QDateTime dayBefore(day.addDays(-1), clock, Qt::LocalTime);
    if (!dayBefore.isValid())
        return {};
    const qint64 secs = QDateTime(day, clock, Qt::UTC).toSecsSinceEpoch() - dayBefore.offsetFromUtc();
    return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
}

std::optional<qint64> DateValue::toSecsSinceEpoch() const
{
    const QDateTime moment = toDateTime();
    if (!moment.isValid())
        return std::nullopt;
    return moment.toSecsSinceEpoch();
}

QString DateValue::toText() const
{
    const QDate day = date();
    const QTime clock = time();
    if (!day.isValid() || !clock.isValid())
        return QString::fromLatin1(UnreadFileTimeText);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(),
        clock.hour(), clock.minute(), clock.second());
}

} // namespace kalvo
