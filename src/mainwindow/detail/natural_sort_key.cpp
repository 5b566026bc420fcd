/*
 * Builds the text by which numbers inside names sort by value. The source is walked twice over the
 * same segments: first to add up the length of the key, then to fill a buffer of just that length.
 * keyLength and writeNumber must therefore agree on every digit run, or the second walk would
 * leave characters unset or write past the end.
 */
#include "mainwindow/detail/natural_sort_key.h"

#include <algorithm>

namespace kalvo::detail {

namespace {

constexpr qsizetype KeyDigits = 15;

// Digits of other scripts count as text.
bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A digit run without its leading zeros (one zero stays for a run of zeros).
QStringView significant(QStringView run)
{
    qsizetype first = 0;
    // Stops before the last digit, so "007" gives "7" and "000" gives "0".
    while (first + 1 < run.size() && run[first] == u'0')
        ++first;
    return run.mid(first);
}

qsizetype keyLength(QStringView digits)
{
    // Three digits take 15 characters; sixteen take 15 + 2 + 16 = 33.
    return digits.size() <= KeyDigits ? KeyDigits : KeyDigits + 2 + digits.size();
}

char16_t* writeNumber(char16_t* out, QStringView digits)
{
    if (digits.size() <= KeyDigits) {
        out = std::fill_n(out, KeyDigits - digits.size(), u'0');
    } else {
        out = std::fill_n(out, KeyDigits, u'9');
        // The cap keeps the count at two characters, as keyLength assumes: 16 digits write "16",
        // 120 digits write "99".
        const qsizetype count = qMin<qsizetype>(digits.size(), 99);
        *out++ = char16_t(u'0' + count / 10);
        *out++ = char16_t(u'0' + count % 10);
    }
    return std::copy(digits.utf16(), digits.utf16() + digits.size(), out);
}

// Calls `text` for every stretch without digits and `number` for every digit run.
template<typename Text, typename Number> void forEachSegment(QStringView source, Text text, Number number)
{
    qsizetype i = 0;
    while (i < source.size()) {
        const qsizetype start = i;
        const bool digits = isAsciiDigit(source[i].unicode());
        while (i < source.size() && isAsciiDigit(source[i].unicode()) == digits)
            ++i;
        if (digits)
            number(significant(source.mid(start, i - start)));
        else
            text(source.mid(start, i - start));
    }
}

} // namespace

QString naturalSortKey(const QString& text)
{
    qsizetype length = 0;
    bool hasDigits = false;
    forEachSegment(
        text, [&](QStringView segment) { length += segment.size(); },
        [&](QStringView digits) {
            length += keyLength(digits);
            hasDigits = true;
        });
    // Without digits the key would equal the text, so the string is returned as it is and no
    // buffer is needed.
    if (!hasDigits)
        return text;
    QString key(length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    forEachSegment(
        text,
        [&](QStringView segment) { out = std::copy(segment.utf16(), segment.utf16() + segment.size(), out); },
        [&](QStringView digits) { out = writeNumber(out, digits); });
    return key;
}

} // namespace kalvo::detail
