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

// A unit of the pattern as the runtime's comparison without regard to case sees it: folded,
// with the units of surrogate pairs left as they are, since no code holds one.
char16_t foldedUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit ^ 0x20) : unit;
    return QChar::isSurrogate(unit) ? unit : char16_t(QChar::toCaseFolded(char32_t(unit)));
}

// Whether the pattern holds the code (written in lower case) at `at`, without regard to case.
bool holdsAt(QStringView pattern, qsizetype at, QStringView code)
{
    if (pattern.size() - at < code.size())
        return false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (foldedUnit(pattern[at + i].unicode()) != code[i].unicode())
            return false;
    }
    return true;
}

bool holdsAmPm(QStringView pattern)
{
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        if (foldedUnit(pattern[at].unicode()) == u'a' && holdsAt(pattern, at, u"am/pm"))
            return true;
    }
    return false;
}

// The code that begins at `at`, compared without regard to case.
const CodeText* codeAt(QStringView pattern, qsizetype at)
{
    // Most characters begin no code; only these letters do.
    switch (pattern[at].unicode() | 0x20) {
    case u'y':
    case u'm':
    case u'd':
    case u'w':
    case u'h':
    case u'n':
    case u's':
    case u'a':
        break;
    default:
        return nullptr;
    }
    for (const CodeText& code : Codes) {
        if (holdsAt(pattern, at, code.text))
            return &code;
    }
    return nullptr;
}

void appendTwoDigits(QString& out, int value)
{
    out.append(QChar(char16_t(u'0' + value / 10 % 10)));
    out.append(QChar(char16_t(u'0' + value % 10)));
}

// Weeks begin on Sunday; week 1 is the one that holds 1 January.
int weekOfYear(const QDate& date)
{
    const int firstWeekday = QDate(date.year(), 1, 1).dayOfWeek() % 7;
    return (date.dayOfYear() - 1 + firstWeekday) / 7 + 1;
}

void appendCodeValue(QString& out, const CodeText& code, QStringView written, const QDate& date,
    const QTime& time, bool twelveHour, const QLocale& locale)
{
    switch (code.code) {
    case Code::Year4:
        if (date.year() >= 0 && date.year() <= 9999) {
            appendTwoDigits(out, date.year() / 100);
            appendTwoDigits(out, date.year() % 100);
        } else {
            out.append(QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
        }
        return;
    case Code::Year2:
        appendTwoDigits(out, std::abs(date.year()) % 100);
        return;
    case Code::MonthLong:
        out.append(locale.monthName(date.month(), QLocale::LongFormat));
        return;
    case Code::MonthShort:
        out.append(locale.monthName(date.month(), QLocale::ShortFormat));
        return;
    case Code::Month:
        appendTwoDigits(out, date.month());
        return;
    case Code::Day:
        appendTwoDigits(out, date.day());
        return;
    case Code::Week:
        out.append(QString::number(weekOfYear(date)));
        return;
    case Code::Hour:
        appendTwoDigits(out, twelveHour ? (time.hour() + 11) % 12 + 1 : time.hour());
        return;
    case Code::Minute:
        appendTwoDigits(out, time.minute());
        return;
    case Code::Second:
        appendTwoDigits(out, time.second());
        return;
    case Code::AmPm: {
        const bool lower = written.front() == u'a';
        const bool morning = time.hour() < 12;
        out.append(lower ? (morning ? u"am" : u"pm") : (morning ? u"AM" : u"PM"));
        return;
    }
    case Code::Literal:
        break;
    }
}

QString formatFields(const QDate& date, const QTime& time, const QString& pattern, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    const bool twelveHour = holdsAmPm(pattern);
    const QTime clock = time.isValid() ? time : QTime(0, 0);
    QString result;
    result.reserve(pattern.size() + 8);
    for (qsizetype at = 0; at < pattern.size();) {
        const CodeText* code = codeAt(pattern, at);
        if (!code) {
            result.append(pattern[at++]);
            continue;
        }
        appendCodeValue(result, *code, QStringView(pattern).sliced(at), date, clock, twelveHour, locale);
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
