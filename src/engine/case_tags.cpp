#include "engine/case_tags.h"

#include <array>
#include <vector>

#include "app/case_mapping.h"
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

using CodePoints = std::vector<char32_t>;

// Code points of the text; an unpaired surrogate stays a point of its own, so that
// fromPoints gives back every unit the text had.
CodePoints toPoints(const QString& text)
{
    CodePoints points;
    points.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.push_back(c.unicode());
        }
    }
    return points;
}

QString fromPoints(const CodePoints& points)
{
    QString text;
    text.reserve(qsizetype(points.size()));
    for (const char32_t c : points) {
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(char16_t(c)));
        }
    }
    return text;
}

QString firstUpper(CodePoints& points)
{
    for (char32_t& c : points)
        c = toLowerSimple(c);
    if (!points.empty())
        points[0] = toUpperSimple(points[0]);
    if (points.size() > 1 && points[0] == U'.')
        points[1] = toUpperSimple(points[1]);
    return fromPoints(points);
}

QString wordCase(CodePoints& points)
{
    (void)firstUpper(points);
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!continuesWord(points[i - 1]))
            points[i] = toUpperSimple(points[i]);
    }
    return fromPoints(points);
}

QString swapCase(const QString& text)
{
    CodePoints points = toPoints(text);
    for (char32_t& c : points) {
        const char32_t lower = toLowerSimple(c);
        c = lower == c ? toUpperSimple(c) : lower;
    }
    return fromPoints(points);
}

// The first start tag and the first end tag after it, searched in the upper-case form.
std::optional<CaseTagMatch> findTagPair(
    const QString& text, const QString& upper, QStringView startTag, QStringView endTag)
{
    const qsizetype start = upper.indexOf(startTag);
    if (start < 0)
        return std::nullopt;
    const qsizetype contentStart = start + startTag.size();
    const qsizetype endAt = upper.indexOf(endTag, contentStart);
    if (endAt < 0)
        return std::nullopt;
    return CaseTagMatch {start, endAt + endTag.size(), text.sliced(contentStart, endAt - contentStart)};
}

} // namespace

std::optional<CaseTagMatch> findCaseTag(const QString& text, QStringView code)
{
    const QString upperCode = toUpperSimple(code.toString());
    return findTagPair(
        text, toUpperSimple(text), u'<' + upperCode + u'>', QStringLiteral("</") + upperCode + u'>');
}

QString convertCase(const QString& text, QStringView code)
{
    if (code.compare(u"UC", Qt::CaseInsensitive) == 0)
        return toUpperSimple(text);
    if (code.compare(u"LC", Qt::CaseInsensitive) == 0)
        return toLowerSimple(text);
    if (code.compare(u"SC", Qt::CaseInsensitive) == 0)
        return swapCase(text);
    CodePoints points = toPoints(text);
    if (code.compare(u"1C", Qt::CaseInsensitive) == 0)
        return firstUpper(points);
    if (code.compare(u"WC", Qt::CaseInsensitive) == 0)
        return wordCase(points);
    return text;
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
    if (!text.contains(u'<'))
        return text;
    QString result = text;
    // The upper-case form is kept beside the text; both change in step, as no conversion
    // changes a length.
    QString upper = detail::upperForm(text);
    for (const Tags& tags : CaseCodes) {
        while (const auto match = findTagPair(result, upper, tags.start, tags.end)) {
            const QString converted = convertCase(match->content, tags.code);
            result = result.first(match->start) + converted + result.sliced(match->end);
            upper = upper.first(match->start) + detail::upperForm(converted) + upper.sliced(match->end);
        }
    }
    return result;
}

} // namespace kalvo
