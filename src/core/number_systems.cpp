/*
 * Converts numbers to and from decimal, hexadecimal and letter text, where Z is followed by AA.
 * Writing picks the form by system; reading takes off one leading minus, hands the rest to the
 * reader for that system and puts the sign back. The hexadecimal and letter readers work in 64
 * bits and give no value on overflow.
 */
#include "core/number_systems.h"

#include <limits>
#include <optional>

#include "core/case_mapping.h"

namespace kalvo {

namespace {

QString lettersOf(std::int64_t number)
{
    // 64 bits hold the absolute value of the smallest 32-bit number without overflow.
    std::int64_t n = number < 0 ? -number : number;
    QString text;
    while (n > 0) {
        // Letters have no zero digit, so remainder 0 is written as Z, and the n - 1 below makes up
        // for it: 52 gives Z, then 51 / 26 = 1 gives A, so "AZ".
        const int digit = int(n % 26);
        text.prepend(QChar(digit == 0 ? u'Z' : char16_t(u'@' + digit)));
        n = (n - 1) / 26;
    }
    return number < 0 ? u'-' + text : text;
}

bool isDecimalNumberText(const QString& text)
{
    bool digit = false;
    bool point = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

std::optional<std::int64_t> readHexadecimal(const QString& text)
{
    // A value above this has one of its top four bits set, which the shift for the next digit
    // would lose.
    constexpr std::uint64_t Room = std::numeric_limits<std::uint64_t>::max() >> 4;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0 || value > Room)
            return std::nullopt;
        value = (value << 4) | std::uint64_t(digit);
    }
    // Eight digits are the 32-bit two's complement that numberToText writes.
    if (text.size() <= 8)
        return std::int64_t(std::int32_t(std::uint32_t(value)));
    if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return std::int64_t(value);
}

std::optional<std::int64_t> readLetters(const QString& text)
{
    std::int64_t value = 0;
    for (const QChar c : toUpperSimple(text)) {
        // A counts 1 and Z counts 26, so "AZ" is 1 * 26 + 26 = 52.
        if (__builtin_mul_overflow(value, 26, &value)
            || __builtin_add_overflow(value, int(c.unicode()) - 64, &value))
            return std::nullopt;
    }
    return value;
}

} // namespace

QString numberToText(std::int32_t number, int system)
{
    // The letter loop writes nothing for zero, so it is handled before the system is looked at.
    if (number == 0)
        return QStringLiteral("0");
    switch (system) {
    case Decimal:
        return QString::number(number);
    case Hexadecimal:
        // The cast turns a negative number into its two's complement: -1 becomes FFFFFFFF.
        return QString::number(std::uint32_t(number), 16).toUpper();
    case UpperLetters:
        return lettersOf(number);
    case LowerLetters:
        return toLowerSimple(lettersOf(number));
    default:
        return {};
    }
}

QString textToNumber(const QString& text, int system)
{
    if (text.isEmpty() || text == u"-")
        return {};
    const bool negative = text.startsWith(u'-');
    const QString rest = negative ? text.mid(1) : text;

    QString result;
    std::optional<std::int64_t> value;
    switch (system) {
    case Decimal:
        // Decimal text is passed on as written, so "007" and "1.5" keep their form and no range
        // limit applies.
        if (isDecimalNumberText(rest))
            result = rest;
        break;
    case Hexadecimal:
        value = readHexadecimal(rest);
        break;
    case UpperLetters:
    case LowerLetters:
        value = readLetters(rest);
        break;
    default:
        break;
    }
    if (value)
        result = QString::number(*value);
    return negative ? u'-' + result : result;
}

} // namespace kalvo
