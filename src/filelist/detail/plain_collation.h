#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

class QCollator;

namespace kalvo {

// Keys for text of printable ASCII characters that need no collator: each character written
// as its place in the collator's order of single characters, case folded. Most collators
// order such text character by character, and for them a key is made in a fraction of the
// collator's time and orders as the collator's key of the case-folded text. A collator that
// orders it otherwise (a Danish "aa" after "z", ignored punctuation) has no plain collation.
class PlainCollation final {
public:
    // The plain collation that orders as the collator does, found by placing every printable
    // character and checking the order of every text of two of them and of three letters
    // against the collator's; none where any of them differs.
    static std::optional<PlainCollation> of(const QCollator& collator);

    // Whether every character of the text is printable ASCII, the text a plain key can order.
    static bool isPlain(QStringView text);

    // The key of a plain text, or of a plain text's natural key, into `key` (its buffer is
    // reused). The mark of a long number in a natural key takes the last place.
    void makeKey(QStringView text, QByteArray& key) const;

    // Orders two keys as the collator orders their texts.
    static int compare(QByteArrayView a, QByteArrayView b);

    // Puts names in the order FileListStore::sortNames gives them under this collation: by
    // the plain keys of their natural keys, names of equal keys by their code points. False,
    // with the names as they were, when one of them is not plain. Touches nothing else, so
    // that a folder's names can be sorted on another thread.
    bool sortNames(QStringList& names) const;

private:
    PlainCollation() = default;

    // Places in the collator's order, from 1; 0 for characters a plain key cannot hold.
    std::array<std::uint8_t, 128> m_places {};
};

} // namespace kalvo
