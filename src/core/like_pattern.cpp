#include "core/like_pattern.h"

#include <QStringList>

#include "core/text_helpers.h"

namespace kalvo {

namespace {

// "#" stands for 0 to 9 only; QChar::isDigit would also take the digits of other scripts.
bool isPlainDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Matches one character against the list that starts behind "["; moves `p` behind the
// closing "]". A list without its "]" is taken as the plain character "[".
bool matchesList(QChar c, QStringView pattern, qsizetype& p, bool& wellFormed)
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
    for (; i < close; ++i) {
        if (i + 2 < close && pattern[i + 1] == u'-') {
            const QChar low = pattern[i].toCaseFolded();
            const QChar high = pattern[i + 2].toCaseFolded();
            const QChar folded = c.toCaseFolded();
            found = found || (folded >= low && folded <= high);
            i += 2;
        } else {
            found = found || sameLetter(c, pattern[i]);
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
        bool step = false;
        if (p < pattern.size()) {
            const QChar token = pattern[p];
            if (token == u'*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if (token == u'[') {
                qsizetype next = p;
                bool wellFormed = false;
                if (matchesList(name[n], pattern, next, wellFormed)) {
                    p = next;
                    ++n;
                    continue;
                }
                step = !wellFormed && sameLetter(name[n], token);
                if (step)
                    ++p;
            } else if (token == u'?' || (token == u'#' && isPlainDigit(name[n]))
                || (token != u'#' && sameLetter(name[n], token))) {
                ++p;
                step = true;
            }
        }
        if (step) {
            ++n;
            continue;
        }
        if (starP < 0)
            return false;
        p = starP;
        n = ++starN;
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
