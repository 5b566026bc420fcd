#include "core/text_helpers.h"

#include <algorithm>
#include <array>

#include <QCollator>

#include "core/replace_text.h"

namespace kalvo {

namespace {

constexpr qsizetype SortKeyDigits = 15;
constexpr int LongRunCountDigits = 10;

// The mark of a long number in UTF-16 units: U+FFFF, or U+10FFFF as its surrogate pair.
constexpr char16_t CollationMark[] {u'\uFFFF'};
constexpr char16_t CodePointMark[] {char16_t(0xDBFF), char16_t(0xDFFF)};

QStringView longRunMark(KeyOrder order)
{
    return order == KeyOrder::CodePoints ? QStringView(CodePointMark, 2) : QStringView(CollationMark, 1);
}

// A number's place in the key: its significant digits after zeros to SortKeyDigits, or a
// longer one as fifteen nines, the mark, its digit count and its digits.
qsizetype numberKeySize(qsizetype significant, QStringView mark)
{
    return significant <= SortKeyDigits ? SortKeyDigits
                                        : SortKeyDigits + mark.size() + LongRunCountDigits + significant;
}

char16_t* writeNumberKey(char16_t* out, const char16_t* digits, qsizetype significant, QStringView mark)
{
    if (significant <= SortKeyDigits) {
        out = std::fill_n(out, SortKeyDigits - significant, u'0');
        return std::copy_n(digits, significant, out);
    }
    // The nines keep a long number where numbers sort, before letters. Where they equal the
    // largest short number, the mark follows, which the key's order puts after anything that
    // can follow a short one; long numbers then compare by their count of digits first.
    out = std::fill_n(out, SortKeyDigits, u'9');
    out = std::copy_n(mark.utf16(), mark.size(), out);
    for (qsizetype k = LongRunCountDigits - 1, rest = significant; k >= 0; --k, rest /= 10)
        out[k] = char16_t(u'0' + rest % 10);
    return std::copy_n(digits, significant, out + LongRunCountDigits);
}

bool pairStartsAt(const char16_t* units, qsizetype size, qsizetype at)
{
    return at + 1 < size && QChar::isHighSurrogate(units[at]) && QChar::isLowSurrogate(units[at + 1]);
}

} // namespace

qsizetype characterCount(QStringView text)
{
    const char16_t* const units = text.utf16();
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        pairs += QChar::isHighSurrogate(units[i - 1]) && QChar::isLowSurrogate(units[i]);
    return text.size() - pairs;
}

qsizetype unitsBefore(QStringView text, qsizetype characters)
{
    if (characters <= 0)
        return 0;
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    // Up to the first surrogate every unit is a character, which is all most names hold.
    const qsizetype plain = std::min(characters, size);
    qsizetype at
        = std::find_if(units, units + plain, [](char16_t unit) { return QChar::isSurrogate(unit); }) - units;
    for (qsizetype left = characters - at; left > 0 && at < size; --left)
        at += pairStartsAt(units, size, at) ? 2 : 1;
    return at;
}

qsizetype charactersBefore(QStringView text, qsizetype units)
{
    // A high surrogate at the end of the prefix stands for its whole pair.
    return characterCount(text.first(std::clamp<qsizetype>(units, 0, text.size())));
}

qsizetype characterSizeAt(QStringView text, qsizetype at)
{
    return pairStartsAt(text.utf16(), text.size(), at) ? 2 : 1;
}

QList<QStringView> charactersOf(QStringView text)
{
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    QList<QStringView> characters;
    characters.reserve(size);
    for (qsizetype at = 0; at < size;) {
        const qsizetype length = pairStartsAt(units, size, at) ? 2 : 1;
        characters.append(text.sliced(at, length));
        at += length;
    }
    return characters;
}

std::int32_t instrNth(const QString& text, const QString& find, std::int32_t n)
{
    if (n <= 0 || find.isEmpty())
        return 0;
    qsizetype at = -1;
    for (std::int32_t i = 0; i < n; ++i) {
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
    return stamp.mid(0, 4) + u'-' + stamp.mid(4, 2) + u'-' + stamp.mid(6, 2) + QStringLiteral(", ")
        + stamp.mid(8, 2) + u':' + stamp.mid(10, 2) + u':' + stamp.mid(12, 2);
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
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

KeyOrder keyOrderOf(const QCollator& collator)
{
    const QCollatorSortKey codePointMark = collator.sortKey(longRunMark(KeyOrder::CodePoints).toString());
    const QCollatorSortKey collationMark = collator.sortKey(longRunMark(KeyOrder::Collation).toString());
    return codePointMark.compare(collationMark) > 0 ? KeyOrder::CodePoints : KeyOrder::Collation;
}

QString getNaturalSortKey(const QString& text, KeyOrder order)
{
    QString key;
    writeNaturalSortKey(text, key, order);
    return key;
}

void writeNaturalSortKey(const QString& text, QString& key, KeyOrder order)
{
    // The sort makes a key of every changed name, so the key is measured first and written
    // where the last one was; a text without digits is its own key.
    const auto* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const auto* const end = begin + text.size();
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const char16_t* const firstDigit = std::find_if(begin, end, isDigit);
    if (firstDigit == end) {
        key = text;
        return;
    }
    // Runs as (start of significant digits, end).
    const auto forEachRun = [&](const auto& visit) {
        for (const char16_t* at = firstDigit; at != end;) {
            if (!isDigit(*at)) {
                ++at;
                continue;
            }
            const char16_t* significant = at;
            while (significant != end && *significant == u'0')
                ++significant;
            const char16_t* runEnd = std::find_if_not(significant, end, isDigit);
            visit(at, significant, runEnd);
            at = runEnd;
        }
    };
    const QStringView mark = longRunMark(order);
    qsizetype size = text.size();
    forEachRun([&](const char16_t* run, const char16_t* significant, const char16_t* runEnd) {
        size += numberKeySize(runEnd - significant, mark) - (runEnd - run);
    });
    key.resize(size);
    auto* out = reinterpret_cast<char16_t*>(key.data());
    const char16_t* copied = begin;
    forEachRun([&](const char16_t* run, const char16_t* significant, const char16_t* runEnd) {
        out = std::copy(copied, run, out);
        out = writeNumberKey(out, significant, runEnd - significant, mark);
        copied = runEnd;
    });
    std::copy(copied, end, out);
}

} // namespace kalvo
