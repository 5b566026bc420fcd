/*
 * Turns date text into a QDateTime, or only tells whether that would succeed. readsAsDate checks
 * the fixed 19-character form by hand and passes other text to parseDateText, whose pattern has
 * separate named groups for each date layout. Both must keep the same limits on year, date and
 * time, or their answers would differ.
 */
#include "media/detail/date_text.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

// One per thread: the EXIF dates of many files are read on several threads at once.
const QRegularExpression& datePattern()
{
    // The back-reference to sep demands the same separator twice, so "2024-05/06" does not match.
    thread_local const QRegularExpression pattern(
        QStringLiteral("^ *(?:(?<isoY>\\d{4})(?<sep>[-/])(?<isoM>\\d{1,2})\\k<sep>(?<isoD>\\d{1,2})"
                       "|(?<euD>\\d{1,2})\\.(?<euM>\\d{1,2})\\.(?<euY>\\d{4})"
                       "|(?<usM>\\d{1,2})/(?<usD>\\d{1,2})/(?<usY>\\d{4}))"
                       "(?:(?: +|T)(?<h>\\d{1,2}):(?<n>\\d{2})(?::(?<s>\\d{2}))?)? *$"));
    return pattern;
}

// The first of the named groups that took part in the match.
int firstNumber(const QRegularExpressionMatch& match, std::initializer_list<const char*> names)
{
    // Groups of the layouts that did not match are empty: for "05.03.2024", isoY is skipped and
    // euY gives 2024.
    for (const char* name : names) {
        const QString captured = match.captured(QLatin1StringView(name));
        if (!captured.isEmpty())
            return captured.toInt();
    }
    return 0;
}

// The caller must have checked that the range holds only ASCII digits; nothing is verified here.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

} // namespace

bool readsAsDate(QStringView text)
{
    static constexpr char16_t Shape[] = u"dddd-dd-dd dd:dd:dd";
    bool plain = text.size() == 19;
    for (qsizetype i = 0; plain && i < 19; ++i)
        plain = Shape[i] == u'd' ? text[i] >= u'0' && text[i] <= u'9' : text[i] == QChar(Shape[i]);
    // A mismatch only rules out the quick form: "2024-5-6" is still accepted by the pattern.
    if (!plain)
        return parseDateText(text).has_value();
    const int year = digitsAt(text, 0, 4);
    return year >= 100 && QDate::isValid(year, digitsAt(text, 5, 2), digitsAt(text, 8, 2))
        && QTime::isValid(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
}

std::optional<QDateTime> parseDateText(QStringView text)
{
    const QRegularExpressionMatch match = datePattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = firstNumber(match, {"isoY", "euY", "usY"});
    const int month = firstNumber(match, {"isoM", "euM", "usM"});
    const int day = firstNumber(match, {"isoD", "euD", "usD"});
    const QDate date(year, month, day);
    // Four digits can still spell a year such as 0099, which QDate alone would accept.
    if (year < 100 || !date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (match.hasCaptured(QStringLiteral("h"))) {
        const int seconds
            = match.hasCaptured(QStringLiteral("s")) ? match.captured(QStringLiteral("s")).toInt() : 0;
        time = QTime(match.captured(QStringLiteral("h")).toInt(), match.captured(QStringLiteral("n")).toInt(),
            seconds);
        // An impossible time such as 25:10 rejects the whole text instead of falling back to
        // midnight.
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

} // namespace kalvo
