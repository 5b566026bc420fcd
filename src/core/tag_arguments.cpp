/*
 * Cuts a placeholder's text into arguments and evaluates the find() calls, numbers and name pieces
 * they can hold. A placeholder passes from parseTagArguments through tagArgumentsAt to
 * splitArguments, and evalOneFind uses the same splitter for the arguments of a find() call.
 * Quotes survive the splitting, so evalOneFind takes them off itself. No state is kept between
 * calls.
 */
#include "core/tag_arguments.h"

#include <algorithm>

#include "core/case_mapping.h"
#include "core/text_helpers.h"

namespace kalvo {

namespace {

// Parsing holds the value here after every digit, so the next step reaches at most 10^16 + 9, well
// inside 64 bits.
constexpr std::int64_t NumberLimit = 1'000'000'000'000'000;

// The 0-based index of the parenthesis that closes a call whose arguments begin at `from`,
// or the text's length when none does.
qsizetype closingParenthesis(const QString& text, qsizetype from)
{
    // Starts at 1 because the call's own "(" stands before `from`. In "a(b),1)" the parenthesis at
    // 3 only brings the depth back to 1, and the one at 6 is returned.
    int depth = 1;
    bool quoted = false;
    for (qsizetype at = from; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')' && --depth == 0)
            return at;
    }
    return text.size();
}

QString evalOneFind(const QString& callArguments, const QString& searched)
{
    QStringList arguments;
    splitArguments(callArguments, arguments);
    // Padding makes the three indexes valid when a call leaves arguments out.
    while (arguments.size() < 3)
        arguments.append(QString());
    const QString search = stripQuotes(arguments[0]);
    const QString occurrenceText = stripQuotes(arguments[1]);
    const QString offsetText = stripQuotes(arguments[2]);
    if (search.isEmpty())
        return QStringLiteral("<ERROR>");
    const auto occurrence = parseArgumentNumber(occurrenceText);
    const auto offset = parseArgumentNumber(offsetText);
    // An absent or unreadable occurrence means the first one, but a given 0 or negative number is
    // kept and finds nothing.
    const std::int64_t n = occurrence ? *occurrence : 1;
    // An occurrence beyond the 32-bit range can never be found.
    const std::int64_t found
        = n > INT32_MAX ? 0 : instrNth(searched, search, std::int32_t(std::max<std::int64_t>(n, 0)));
    // The counts and ranges the position goes into count characters, so it does too.
    const std::int64_t position = found > 0 ? charactersBefore(searched, found - 1) + 1 : 0;
    // A search without a match counts as position 0, and the offset is added to that as well.
    return QString::number(position + (offset ? *offset : 0));
}

} // namespace

std::optional<std::int64_t> parseArgumentNumber(QStringView text)
{
    const QString trimmed = trimBlanks(text.toString());
    QStringView rest(trimmed);
    bool negative = false;
    // Only one sign is taken off; a second one fails the digit test below.
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    const qsizetype dot = rest.indexOf(u'.');
    const QStringView whole = dot < 0 ? rest : rest.first(dot);
    const QStringView fraction = dot < 0 ? QStringView() : rest.sliced(dot + 1);
    // One side of the "." may be empty, so "5." and ".5" are numbers, while "", "-" and "." are
    // not.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : whole) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min(NumberLimit, value * 10 + (c.unicode() - u'0'));
    }
    for (const QChar c : fraction) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Round half to even on the digits themselves, so that no binary fraction decides.
    if (!fraction.isEmpty() && value < NumberLimit) {
        const QChar first = fraction.front();
        bool beyondHalf = first > u'5';
        if (first == u'5') {
            bool tail = false;
            for (const QChar c : fraction.sliced(1))
                tail = tail || c != u'0';
            // An exact half moves only an odd value: 2.5 stays 2 and 3.5 becomes 4, but 2.51 has a
            // tail and becomes 3.
            beyondHalf = tail || value % 2 != 0;
        }
        if (beyondHalf)
            ++value;
    }
    // The sign comes last, so rounding works on the magnitude and -2.5 gives -2.
    return negative ? -value : value;
}

QStringList tagArgumentsAt(const QString& text, qsizetype openingAt, qsizetype openingLength)
{
    const qsizetype from = openingAt + openingLength;
    const qsizetype close = text.indexOf(u")>", from);
    QStringList arguments;
    if (close >= 0)
        splitArguments(text.sliced(from, close - from), arguments);
    return arguments;
}

void parseTagArguments(const QString& text, const QString& opening, QStringList& arguments)
{
    arguments.clear();
    // The index found in the upper-cased copy is used on `text` itself, which needs a mapping that
    // keeps every position.
    const qsizetype at = toUpperSimple(text).indexOf(toUpperSimple(opening));
    if (at >= 0 && !opening.isEmpty())
        arguments = tagArgumentsAt(text, at, opening.size());
}

void splitArguments(const QString& argumentText, QStringList& arguments)
{
    arguments.clear();
    // Set when the next character has to open a new argument. Opening it that late is why "" gives
    // none and "a," gives one, while ",a" gives an empty argument and "a".
    bool due = true;
    bool quoted = false;
    int depth = 0;
    for (const QChar c : argumentText) {
        if (due) {
            arguments.append(QString());
            quoted = false;
            depth = 0;
            due = false;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        if (c == u',' && !quoted && depth == 0) {
            arguments.last() = trimBlanks(arguments.last());
            due = true;
            continue;
        }
        arguments.last().append(c);
    }
    if (!arguments.isEmpty())
        arguments.last() = trimBlanks(arguments.last());
}

QString evalFindFunctions(const QString& argumentText, const QString& searched)
{
    QString text = argumentText;
    // Each round replaces one call by digits or "<ERROR>", which can form no new "find(",
    // so the loop ends.
    for (qsizetype at = toLowerSimple(text).indexOf(u"find("); at >= 0;
         at = toLowerSimple(text).indexOf(u"find(")) {
        // 5 is the length of "find(".
        const qsizetype from = at + 5;
        const qsizetype close = closingParenthesis(text, from);
        const QString result = evalOneFind(text.sliced(from, close - from), searched);
        // Without a closing parenthesis `close` is the text's length and the call takes the whole
        // rest; the minimum then keeps the slice within the text. With "abc" searched,
        // `find("b",1,2),9` becomes "4,9": position 2 plus offset 2.
        text = text.first(at) + result + text.sliced(std::min(close + 1, text.size()));
    }
    return text;
}

QString getNamePart(const QString& text, const QString& delimiter, std::int16_t index, bool trim)
{
    // Splitting at a delimiter that does not occur would give the whole text as piece 1, so that
    // case is answered first.
    if (text.isEmpty() || (!delimiter.isEmpty() && !text.contains(delimiter)))
        return {};
    const QStringList pieces = delimiter.isEmpty() ? QStringList {text} : text.split(delimiter);
    if (index < 1 || index > pieces.size())
        return {};
    const QString& piece = pieces[index - 1];
    return trim ? trimBlanks(piece) : piece;
}

} // namespace kalvo
