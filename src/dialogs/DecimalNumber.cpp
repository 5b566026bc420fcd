/*
 * Does sign-and-magnitude arithmetic on strings of decimal digits. The operators settle the sign
 * and hand the magnitudes to helpers that compare, add or subtract them as unsigned numbers.
 * Results carry no leading zeros and zero is never negative; the comparison by length and the
 * defaulted equality both depend on that.
 */
#include "dialogs/DecimalNumber.h"

#include <algorithm>

namespace kalvo {

namespace {

// -1, 0 or 1 as the magnitude `a` is below, equal to or above `b`.
int compareMagnitudes(const std::string& a, const std::string& b)
{
    // Without leading zeros the longer text is the larger number; at equal length, character order
    // is digit order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string addMagnitudes(const std::string& a, const std::string& b)
{
    std::string sum;
    sum.reserve(std::max(a.size(), b.size()) + 1);
    auto left = a.rbegin();
    auto right = b.rbegin();
    int carry = 0;
    // The carry keeps the loop going after both numbers end: "95" + "7" collects 2, 0, 1 and is
    // reversed to "102".
    while (left != a.rend() || right != b.rend() || carry != 0) {
        int digit = carry;
        if (left != a.rend())
            digit += *left++ - '0';
        if (right != b.rend())
            digit += *right++ - '0';
        sum.push_back(char('0' + digit % 10));
        carry = digit / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

// `a` minus `b`, where `a` is not below `b`.
std::string subtractMagnitudes(const std::string& a, const std::string& b)
{
    std::string difference;
    difference.reserve(a.size());
    auto right = b.rbegin();
    int borrow = 0;
    for (auto left = a.rbegin(); left != a.rend(); ++left) {
        int digit = (*left - '0') - borrow;
        if (right != b.rend())
            digit -= *right++ - '0';
        borrow = digit < 0 ? 1 : 0;
        difference.push_back(char('0' + digit + 10 * borrow));
    }
    // The digits still stand least significant first, so leading zeros are at the back: "102" -
    // "98" collects 4, 0, 0 and becomes "4". One digit is kept for zero.
    while (difference.size() > 1 && difference.back() == '0')
        difference.pop_back();
    std::reverse(difference.begin(), difference.end());
    return difference;
}

} // namespace

// Unsigned subtraction from 0 wraps to the magnitude, so -5 gives 5 and the smallest value gives
// 2^63.
DecimalNumber::DecimalNumber(std::int64_t value)
    // The magnitude of the smallest value has no positive 64-bit counterpart.
    : m_magnitude(std::to_string(value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value)))
    , m_negative(value < 0)
{ }

std::optional<DecimalNumber> DecimalNumber::fromText(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = text.sliced(negative ? 1 : 0);
    if (digits.isEmpty())
        return std::nullopt;
    DecimalNumber number;
    number.m_magnitude.clear();
    number.m_magnitude.reserve(std::size_t(digits.size()));
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Zeros are dropped until another digit has been stored, so "-007" reads as -7; a text of
        // zeros stores nothing and gets its "0" back below.
        if (number.m_magnitude.empty() && c == u'0')
            continue;
        number.m_magnitude.push_back(char(c.unicode()));
    }
    if (number.m_magnitude.empty())
        number.m_magnitude.push_back('0');
    // Must follow the refill above, because isZero compares with "0"; "-0" thus becomes plain
    // zero.
    number.m_negative = negative && !number.isZero();
    return number;
}

QString DecimalNumber::toString() const
{
    const QString digits = QString::fromLatin1(m_magnitude.data(), qsizetype(m_magnitude.size()));
    return m_negative ? u'-' + digits : digits;
}

DecimalNumber DecimalNumber::operator-() const
{
    DecimalNumber negated = *this;
    negated.m_negative = !m_negative && !isZero();
    return negated;
}

DecimalNumber operator+(const DecimalNumber& left, const DecimalNumber& right)
{
    DecimalNumber sum;
    if (left.m_negative == right.m_negative) {
        sum.m_magnitude = addMagnitudes(left.m_magnitude, right.m_magnitude);
        sum.m_negative = left.m_negative;
        return sum;
    }
    // Signs differ: the larger magnitude gives the sign.
    const int order = compareMagnitudes(left.m_magnitude, right.m_magnitude);
    // Equal magnitudes cancel out, and the default value is already the non-negative zero.
    if (order == 0)
        return sum;
    const DecimalNumber& larger = order > 0 ? left : right;
    const DecimalNumber& smaller = order > 0 ? right : left;
    // Putting the larger first meets the helper's precondition: 5 + -8 computes 8 - 5 and takes
    // the sign of -8, giving -3.
    sum.m_magnitude = subtractMagnitudes(larger.m_magnitude, smaller.m_magnitude);
    sum.m_negative = larger.m_negative;
    return sum;
}

DecimalNumber operator-(const DecimalNumber& left, const DecimalNumber& right)
{
    return left + -right;
}

} // namespace kalvo
