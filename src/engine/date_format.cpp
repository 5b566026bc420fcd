#include "engine/date_format.h"

#include <array>
#include <cstdlib>

namespace kalvo {

namespace {

enum class Code {
    Literal,
    Year4,
    Year2,
    MonthLong,
    MonthShort,
    Month,
    Day,
    Week,
    Hour,
    Minute,
    Second,
    AmPm
};

struct CodeText {
    QStringView text;
    Code code;
};

// Longest first, so that "yyyy" is not read as two "yy" and "mmmm" not as "mm" twice.
constexpr std::array<CodeText, 11> Codes {{
    {u"yyyy", Code::Year4},
    {u"yy", Code::Year2},
    {u"mmmm", Code::MonthLong},
    {u"mmm", Code::MonthShort},
    {u"mm", Code::Month},
    {u"dd", Code::Day},
    {u"ww", Code::Week},
    {u"hh", Code::Hour},
    {u"nn", Code::Minute},
    {u"ss", Code::Second},
    {u"am/pm", Code::AmPm},
}};

// The code that begins at `at`, compared without regard to (ASCII) case.
const CodeText* codeAt(QStringView pattern, qsizetype at)
{
    // Most characters begin no code; only these letters do.
    const char16_t first = pattern[at].unicode() | 0x20;
    if (!QStringView(u"ymdwhnsa").contains(QChar(first)))
        return nullptr;
    for (const CodeText& code : Codes) {
        if (pattern.size() - at >= code.text.size()
            && pattern.sliced(at, code.text.size()).compare(code.text, Qt::CaseInsensitive) == 0)
            return &code;
    }
    return nullptr;
}

QString twoDigits(int value)
{
    const char16_t digits[2] = {char16_t(u'0' + value / 10 % 10), char16_t(u'0' + value % 10)};
    return QString(reinterpret_cast<const QChar*>(digits), 2);
}

// Weeks begin on Sunday; week 1 is the one that holds 1 January.
int weekOfYear(const QDate& date)
{
    const int firstWeekday = QDate(date.year(), 1, 1).dayOfWeek() % 7;
    return (date.dayOfYear() - 1 + firstWeekday) / 7 + 1;
}

QString codeValue(const CodeText& code, QStringView written, const QDate& date, const QTime& time,
    bool twelveHour, const QLocale& locale)
{
    switch (code.code) {
    case Code::Year4:
        if (date.year() >= 0 && date.year() <= 9999)
            return twoDigits(date.year() / 100) + twoDigits(date.year() % 100);
        return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    case Code::Year2:
        return twoDigits(std::abs(date.year()) % 100);
    case Code::MonthLong:
        return locale.monthName(date.month(), QLocale::LongFormat);
    case Code::MonthShort:
        return locale.monthName(date.month(), QLocale::ShortFormat);
    case Code::Month:
        return twoDigits(date.month());
    case Code::Day:
        return twoDigits(date.day());
    case Code::Week:
        return QString::number(weekOfYear(date));
    case Code::Hour:
        return twoDigits(twelveHour ? (time.hour() + 11) % 12 + 1 : time.hour());
    case Code::Minute:
        return twoDigits(time.minute());
    case Code::Second:
        return twoDigits(time.second());
    case Code::AmPm: {
        const bool lower = written.front() == u'a';
        const QString marker = time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        return lower ? marker.toLower() : marker;
    }
    case Code::Literal:
        break;
    }
    return {};
}

QString formatFields(const QDate& date, const QTime& time, const QString& pattern, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    const bool twelveHour = pattern.contains(u"am/pm", Qt::CaseInsensitive);
    const QTime clock = time.isValid() ? time : QTime(0, 0);
    QString result;
    result.reserve(pattern.size() + 8);
    for (qsizetype at = 0; at < pattern.size();) {
        const CodeText* code = codeAt(pattern, at);
        if (!code) {
            result.append(pattern[at++]);
            continue;
        }
        result.append(codeValue(*code, QStringView(pattern).sliced(at), date, clock, twelveHour, locale));
        at += code->text.size();
    }
    return result;
}

} // namespace

QString formatDate(const QDateTime& dateTime, const QString& pattern, const QLocale& locale)
{
    return formatFields(dateTime.date(), dateTime.time(), pattern, locale);
}

QString formatDate(DateValue date, const QString& pattern, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    return formatFields(date.date(), date.time(), pattern, locale);
}

} // namespace kalvo
