#include "engine/case_tags.h"

#include <array>

#include "core/case_mapping.h"
#include "engine/detail/WorkingText.h"

namespace kalvo {

namespace {

// Whether the character, in Windows-1252, is one that continues a word: the apostrophe, the
// letters A to Z, the grave accent and a to z, and the accented letters but the two
// arithmetic signs. Characters outside the code page start a word.
bool continuesWord(char32_t c)
{
    if (c == 39 || (c >= 65 && c <= 90) || (c >= 96 && c <= 122))
        return true;
    // Latin-1 and Windows-1252 agree from 160 up; the code page's letters at 128 to 159
    // (Š, Œ, Ž, š, œ, ž, Ÿ) are outside the ranges that continue a word.
    return (c >= 192 && c <= 214) || (c >= 216 && c <= 246) || (c >= 248 && c <= 255);
}

char32_t upperPoint(char32_t c)
{
    if (c < 0x80)
        return c >= U'a' && c <= U'z' ? c ^ 0x20 : c;
    return toUpperSimple(c);
}

char32_t lowerPoint(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c ^ 0x20 : c;
    return toLowerSimple(c);
}

// Replaces each code point of the text by map(point, index of the point). The simple case
// mappings keep a point as wide as it was, so the text is rewritten where it stands; an
// unpaired surrogate is a point of its own.
template<typename Map> void mapPoints(QString& text, Map map)
{
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype index = 0;
    for (qsizetype i = 0; i < size; ++i, ++index) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t mapped = map(QChar::surrogateToUcs4(unit, units[i + 1]), index);
            units[i] = QChar::highSurrogate(mapped);
            units[i + 1] = QChar::lowSurrogate(mapped);
            ++i;
        } else {
            units[i] = char16_t(map(char32_t(unit), index));
        }
    }
}

// The first point upper case and the rest lower case; after a leading "." the second point
// is upper-cased from its lower-case form, as a whole-text lowering would leave it.
void firstUpper(QString& text)
{
    bool leadingDot = false;
    mapPoints(text, [&](char32_t c, qsizetype index) {
        if (index == 0) {
            const char32_t first = upperPoint(lowerPoint(c));
            leadingDot = first == U'.';
            return first;
        }
        const char32_t lower = lowerPoint(c);
        return index == 1 && leadingDot ? upperPoint(lower) : lower;
    });
}

void wordCase(QString& text)
{
    firstUpper(text);
    // Each point looks at the one before it as that one now stands.
    char32_t previous = 0;
    mapPoints(text, [&](char32_t c, qsizetype index) {
        const char32_t result = index > 0 && !continuesWord(previous) ? upperPoint(c) : c;
        previous = result;
        return result;
    });
}

void swapCase(QString& text)
{
    mapPoints(text, [](char32_t c, qsizetype) {
        const char32_t lower = lowerPoint(c);
        return lower == c ? upperPoint(c) : lower;
    });
}

void convertInPlace(QString& text, QStringView code)
{
    if (code.compare(u"UC", Qt::CaseInsensitive) == 0)
        mapPoints(text, [](char32_t c, qsizetype) { return upperPoint(c); });
    else if (code.compare(u"LC", Qt::CaseInsensitive) == 0)
        mapPoints(text, [](char32_t c, qsizetype) { return lowerPoint(c); });
    else if (code.compare(u"SC", Qt::CaseInsensitive) == 0)
        swapCase(text);
    else if (code.compare(u"1C", Qt::CaseInsensitive) == 0)
        firstUpper(text);
    else if (code.compare(u"WC", Qt::CaseInsensitive) == 0)
        wordCase(text);
}

// The first start tag and the first end tag after it, both compared upper-cased.
std::optional<CaseTagMatch> findTagPair(const QString& text, QStringView startTag, QStringView endTag)
{
    const qsizetype start = detail::indexOfUpperIn(text, startTag);
    if (start < 0)
        return std::nullopt;
    const qsizetype contentStart = start + startTag.size();
    const qsizetype endAt = detail::indexOfUpperIn(text, endTag, contentStart);
    if (endAt < 0)
        return std::nullopt;
    return CaseTagMatch {start, endAt + endTag.size(), text.sliced(contentStart, endAt - contentStart)};
}

} // namespace

std::optional<CaseTagMatch> findCaseTag(const QString& text, QStringView code)
{
    const QString upperCode = toUpperSimple(code.toString());
    return findTagPair(text, u'<' + upperCode + u'>', QStringLiteral("</") + upperCode + u'>');
}

QString convertCase(const QString& text, QStringView code)
{
    QString converted = text;
    convertInPlace(converted, code);
    return converted;
}

QString applyCaseTags(const QString& text)
{
    struct Tags {
        QStringView code;
        QStringView start;
        QStringView end;
    };
    static constexpr std::array<Tags, 5> CaseCodes {{
        {u"UC", u"<UC>", u"</UC>"},
        {u"LC", u"<LC>", u"</LC>"},
        {u"1C", u"<1C>", u"</1C>"},
        {u"WC", u"<WC>", u"</WC>"},
        {u"SC", u"<SC>", u"</SC>"},
    }};
    QString result = text;
    for (const Tags& tags : CaseCodes) {
        // Each round starts again from the front: removing a pair can join a new tag.
        while (auto match = findTagPair(result, tags.start, tags.end)) {
            convertInPlace(match->content, tags.code);
            QString joined;
            joined.reserve(result.size() - tags.start.size() - tags.end.size());
            joined.append(QStringView(result).first(match->start));
            joined.append(match->content);
            joined.append(QStringView(result).sliced(match->end));
            result = std::move(joined);
        }
    }
    return result;
}

} // namespace kalvo
