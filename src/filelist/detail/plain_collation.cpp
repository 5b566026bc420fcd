#include "filelist/detail/plain_collation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <QCollator>

#include "core/text_helpers.h"

namespace kalvo {

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;
constexpr std::uint8_t LongRunPlace = 0xFF;

char16_t folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

bool PlainCollation::isPlain(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= FirstPrintable && c.unicode() <= LastPrintable; });
}

void PlainCollation::makeKey(QStringView text, QByteArray& key) const
{
    key.resize(text.size());
    char* out = key.data();
    // In the natural key of a plain text only the mark of a long number lies beyond ASCII;
    // every order puts the mark last, after every place.
    for (const QChar c : text)
        *out++ = static_cast<char>(c.unicode() < 0x80 ? m_places[c.unicode()] : LongRunPlace);
}

int PlainCollation::compare(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    if (const int order = std::memcmp(a.data(), b.data(), static_cast<std::size_t>(common)))
        return order;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool PlainCollation::sortNames(QStringList& names) const
{
    if (!std::all_of(names.cbegin(), names.cend(), [](const QString& name) { return isPlain(name); }))
        return false;
    // The keys lie side by side in one buffer, each with its first eight bytes as a number
    // (zeros after a shorter key), so that most comparisons read no key text: a folder of
    // thousands of names is sorted without a key of its own for each.
    struct Keyed final {
        std::uint64_t head;
        std::size_t offset;
        std::size_t length;
    };
    std::string buffer;
    buffer.reserve(static_cast<std::size_t>(names.size()) * 24);
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    QString natural;
    QByteArray key;
    for (const QString& name : std::as_const(names)) {
        writeNaturalSortKey(name, natural);
        makeKey(natural, key);
        Keyed entry {0, buffer.size(), static_cast<std::size_t>(key.size())};
        for (qsizetype i = 0; i < std::min<qsizetype>(key.size(), 8); ++i)
            entry.head |= std::uint64_t(static_cast<unsigned char>(key[i])) << (56 - 8 * i);
        buffer.append(key.constData(), static_cast<std::size_t>(key.size()));
        keyed.push_back(entry);
    }
    std::vector<int> order(keyed.size());
    std::iota(order.begin(), order.end(), 0);
    const char* text = buffer.data();
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Keyed& x = keyed[static_cast<std::size_t>(a)];
        const Keyed& y = keyed[static_cast<std::size_t>(b)];
        if (x.head != y.head)
            return x.head < y.head;
        const int byKey = compare(QByteArrayView(text + x.offset, qsizetype(x.length)),
            QByteArrayView(text + y.offset, qsizetype(y.length)));
        return byKey != 0 ? byKey < 0 : names.at(a) < names.at(b);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const int from : order)
        sorted.append(std::move(names[from]));
    names = std::move(sorted);
    return true;
}

std::optional<PlainCollation> PlainCollation::of(const QCollator& collator)
{
    // The store's collator sees case-folded text, so one place serves both cases.
    QString alphabet;
    for (char16_t c = FirstPrintable; c <= LastPrintable; ++c) {
        if (folded(c) == c)
            alphabet.append(QChar(c));
    }
    const QCollatorSortKey none = collator.sortKey(QString());
    std::vector<std::pair<QCollatorSortKey, char16_t>> singles;
    for (const QChar c : alphabet) {
        singles.emplace_back(collator.sortKey(QString(c)), c.unicode());
        // A character the collator passes over has no place of its own.
        if (singles.back().first.compare(none) == 0)
            return std::nullopt;
    }
    std::stable_sort(singles.begin(), singles.end(),
        [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    PlainCollation plain;
    std::uint8_t place = 0;
    for (std::size_t k = 0; k < singles.size(); ++k) {
        if (k == 0 || singles[k - 1].first.compare(singles[k].first) != 0)
            ++place;
        plain.m_places[singles[k].second] = place;
        if (singles[k].second >= u'a' && singles[k].second <= u'z')
            plain.m_places[singles[k].second - u'a' + u'A'] = place;
    }

    // Contractions, expansions and the like show in short texts: every pair of characters
    // and every three letters must order as the collator orders them.
    QStringList texts {QString()};
    for (const QChar a : alphabet)
        texts.push_back(QString(a));
    for (const QChar a : alphabet) {
        for (const QChar b : alphabet)
            texts.push_back(QString(a) + b);
    }
    for (char16_t a = u'a'; a <= u'z'; ++a) {
        for (char16_t b = u'a'; b <= u'z'; ++b) {
            for (char16_t c = u'a'; c <= u'z'; ++c) {
                const QChar letters[] {QChar(a), QChar(b), QChar(c)};
                texts.push_back(QString(letters, 3));
            }
        }
    }
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) {
        keyed.emplace_back(QByteArray(), text);
        plain.makeKey(text, keyed.back().first);
    }
    std::sort(keyed.begin(), keyed.end(),
        [](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; });
    // Both orders are total, so agreeing on every neighbour is agreeing everywhere.
    QCollatorSortKey previous = collator.sortKey(keyed.front().second);
    for (std::size_t k = 1; k < keyed.size(); ++k) {
        QCollatorSortKey next = collator.sortKey(keyed[k].second);
        if (sign(previous.compare(next)) != sign(compare(keyed[k - 1].first, keyed[k].first)))
            return std::nullopt;
        previous = next;
    }
    return plain;
}

} // namespace kalvo
