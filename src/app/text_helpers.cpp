/*
 * Searches, cleans and reformats short texts, and builds keys that sort numbers inside a text by
 * value. Each function works on its arguments alone and returns a new text or position. For the
 * sort key, getNaturalSortKey() copies ordinary characters and hands each run of digits to
 * appendNumberKey(), so that comparing two keys character by character puts "file2" before
 * "file10".
 */
#include "app/text_helpers.h"

#include <array>

#include "app/replace_text.h"

namespace kalvo {

namespace {

constexpr qsizetype SortKeyDigits = 15;
constexpr int LongRunCountDigits = 10;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

void appendNumberKey(QString& key, QStringView run)
{
    qsizetype firstSignificant = 0;
    while (firstSignificant < run.size() && run[firstSignificant] == u'0')
        ++firstSignificant;
    // Leading zeros do not count towards the length: "7" and "007" both become fourteen zeros and
    // a 7. A run of zeros leaves no digits here and becomes fifteen zeros.
    const QStringView digits = run.sliced(firstSignificant);
    if (digits.size() <= SortKeyDigits) {
        key.append(QString(SortKeyDigits - digits.size(), u'0'));
        key.append(digits);
        return;
    }
    // ':' follows '9' and precedes every letter, so a long number still sorts where
    // numbers sort, behind all the shorter ones.
    key.append(u':');
    // The digit count comes first, so among long numbers the one with fewer digits sorts first;
    // equal counts are settled by the digits. A number of 16 digits becomes ":0000000016" and its
    // digits.
    key.append(QStringLiteral("%1").arg(digits.size(), LongRunCountDigits, 10, QChar(u'0')));
    key.append(digits);
}

} // namespace

std::int32_t instrNth(const QString& text, const QString& find, std::int32_t n)
{
    if (n <= 0 || find.isEmpty())
        return 0;
    qsizetype at = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        // The search resumes one character after the last match began, so overlapping matches
        // count: the second "aa" in "aaaa" is at position 2, counted from 1.
        at = text.indexOf(find, at + 1);
        if (at < 0)
            return 0;
    }
    return std::int32_t(at + 1);
}

QString stripQuotes(const QString& text)
{
    QString result = text;
    if (result.startsWith(u'"'))
        result.remove(0, 1);
    // This looks at what the first step left, so a text that is a single quote becomes empty.
    if (result.endsWith(u'"'))
        result.chop(1);
    return result;
}

QString removeInvalidChars(const QString& text)
{
    static const std::array<QString, 9> Invalid {QStringLiteral("\\"), QStringLiteral("/"),
        QStringLiteral(":"), QStringLiteral("?"), QStringLiteral("*"), QStringLiteral("<"),
        QStringLiteral(">"), QStringLiteral("|"), QStringLiteral("\"")};
    QString result = text;
    for (const QString& character : Invalid)
        result = replaceText(result, character, QString());
    return result;
}

QString formatTimeStamp(const QString& stamp)
{
    // "20240131235959" becomes "2024-01-31, 23:59:59". mid() past the end gives an empty text, so
    // a shorter stamp still gets all its separators.
    return stamp.mid(0, 4) + u'-' + stamp.mid(4, 2) + u'-' + stamp.mid(6, 2) + QStringLiteral(", ")
        + stamp.mid(8, 2) + u':' + stamp.mid(10, 2) + u':' + stamp.mid(12, 2);
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the space character is cut; tabs and line breaks stay.
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString cleanString(const QString& text)
{
    QString result = trimBlanks(text);
    result.remove(QChar(u'\0'));
    return result;
}

QString getNaturalSortKey(const QString& text)
{
    QString key;
    key.reserve(text.size() + SortKeyDigits);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isAsciiDigit(text[i])) {
            key.append(text[i++]);
            continue;
        }
        const qsizetype runStart = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        appendNumberKey(key, QStringView(text).sliced(runStart, i - runStart));
    }
    return key;
}

} // namespace kalvo
