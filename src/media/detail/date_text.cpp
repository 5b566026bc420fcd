#include "media/detail/date_text.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

const QRegularExpression& datePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^ *(?:(?<isoY>\\d{4})(?<sep>[-/])(?<isoM>\\d{1,2})\\k<sep>(?<isoD>\\d{1,2})"
                       "|(?<euD>\\d{1,2})\\.(?<euM>\\d{1,2})\\.(?<euY>\\d{4})"
                       "|(?<usM>\\d{1,2})/(?<usD>\\d{1,2})/(?<usY>\\d{4}))"
                       "(?:(?: +|T)(?<h>\\d{1,2}):(?<n>\\d{2})(?::(?<s>\\d{2}))?)? *$"));
    return pattern;
}

// The first of the named groups that took part in the match.
int firstNumber(const QRegularExpressionMatch& match, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString captured = match.captured(QLatin1StringView(name));
        if (!captured.isEmpty())
            return captured.toInt();
    }
    return 0;
}

} // namespace

std::optional<QDateTime> parseDateText(QStringView text)
{
    const QRegularExpressionMatch match = datePattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = firstNumber(match, {"isoY", "euY", "usY"});
    const int month = firstNumber(match, {"isoM", "euM", "usM"});
    const int day = firstNumber(match, {"isoD", "euD", "usD"});
    const QDate date(year, month, day);
    if (year < 100 || !date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (match.hasCaptured(QStringLiteral("h"))) {
        const int seconds
            = match.hasCaptured(QStringLiteral("s")) ? match.captured(QStringLiteral("s")).toInt() : 0;
        time = QTime(match.captured(QStringLiteral("h")).toInt(), match.captured(QStringLiteral("n")).toInt(),
            seconds);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

} // namespace kalvo
