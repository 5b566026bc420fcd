#include "core/like_pattern.h"

#include <QStringList>

#include "core/text_helpers.h"

namespace kalvo {

namespace {

// One character of a name or pattern: its code point and its size in UTF-16 units, so that a
// surrogate pair (an emoji, say) is one character for every wildcard.
struct Character final {
    char32_t code;
    qsizetype size;
};

Character characterAt(QStringView text, qsizetype at)
{
    const qsizetype size = characterSizeAt(text, at);
    return {size == 2 ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode(), size};
}

// "#" stands for 0 to 9 only; QChar::isDigit would also take the digits of other scripts.
bool isPlainDigit(char32_t c)
{
    return c >= u'0' && c <= u'9';
}

bool sameLetter(char32_t a, char32_t b)
{
    return a == b || QChar::toCaseFolded(a) == QChar::toCaseFolded(b);
}

// Matches one character against the list that starts behind "["; moves `p` behind the
// closing "]". A list without its "]" is taken as the plain character "[".
bool matchesList(char32_t c, QStringView pattern, qsizetype& p, bool& wellFormed)
{
    const qsizetype close = pattern.indexOf(u']', p + 1);
    if (close < 0) {
        wellFormed = false;
        return false;
    }
    wellFormed = true;
    qsizetype i = p + 1;
    const bool negated = i < close && pattern[i] == u'!';
    if (negated)
        ++i;
    bool found = false;
    while (i < close) {
        const Character low = characterAt(pattern, i);
        const qsizetype dash = i + low.size;
        if (dash + 1 < close && pattern[dash] == u'-') {
            const Character high = characterAt(pattern, dash + 1);
            const char32_t folded = QChar::toCaseFolded(c);
            found = found
                || (folded >= QChar::toCaseFolded(low.code) && folded <= QChar::toCaseFolded(high.code));
            i = dash + 1 + high.size;
        } else {
            found = found || sameLetter(c, low.code);
            i = dash;
        }
    }
    p = close + 1;
    return found != negated;
}

} // namespace

bool matchesLikePattern(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    // The last "*" seen and the name position it is tried from, for backtracking.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        const Character c = characterAt(name, n);
        bool step = false;
        if (p < pattern.size()) {
            const Character token = characterAt(pattern, p);
            if (token.code == u'*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if (token.code == u'[') {
                qsizetype next = p;
                bool wellFormed = false;
                if (matchesList(c.code, pattern, next, wellFormed)) {
                    p = next;
                    n += c.size;
                    continue;
                }
                step = !wellFormed && c.code == u'[';
                if (step)
                    ++p;
            } else if (token.code == u'?' || (token.code == u'#' && isPlainDigit(c.code))
                || (token.code != u'#' && sameLetter(c.code, token.code))) {
                p += token.size;
                step = true;
            }
        }
        if (step) {
            n += c.size;
            continue;
        }
        if (starP < 0)
            return false;
        // The "*" takes one more character, never half of one.
        p = starP;
        starN += characterSizeAt(name, starN);
        n = starN;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool matchesPatternList(const QString& name, const QString& patterns)
{
    for (const QString& piece : patterns.split(u';')) {
        const QString pattern = trimBlanks(piece);
        if (pattern == u"*.*" || matchesLikePattern(name, pattern))
            return true;
    }
    return false;
}

} // namespace kalvo
