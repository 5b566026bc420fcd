#pragma once

#include <cstdint>
#include <optional>

#include <QList>
#include <QString>

namespace kalvo {

// The values the replace, insert, numbering and shorten dialogs make of their controls.

// The character classes of the replace dialog, by meaning. The dialog's list keeps them in
// this order whatever the language, so a stored index replays the same class.
enum class ReplaceClass : int {
    Letters = 1,
    Digits = 2,
    Other = 3,
};

// The search set of a class. Letters are a fixed set (A-Z, a-z and the German letters
// ÄÖÜäöüß); the other characters are those of codes 33 to 255 of Windows-1252 that are
// neither letters of that set nor digits, in code order. A character beyond Windows-1252
// (such as "ł" or an emoji) belongs to no class. Any other value gives "".
QString replaceClassSet(ReplaceClass cls);

// The set without every character of `exceptions`, compared exactly.
QString withoutExceptions(const QString& set, const QString& exceptions);

// An entry of a field list of the language file: "placeholder|description".
struct FieldEntry final {
    QString placeholder;
    QString description;
};

// The entries of keys `keyStem` followed by 1 to 99 of section "ComboBoxes", in key order.
// Gaps, empty values and values without "|" are skipped.
QList<FieldEntry> readFieldList(const QString& keyStem);

// The date placeholder of the insert dialog: by source index 0 created, 1 modified, 2 last
// access, 3 EXIF date, with the format in double quotes.
QString datePlaceholder(int source, const QString& format);

// The eleven entries of the separator list, entry 0 the blank shown as "<text>".
QString separatorListItems(const QString& blankText);
// The separator a dialog passes: "" when off, a blank for entry 0, else the entry's text.
QString separatorText(bool on, int index, const QString& entryText);

// The number in a start or step box of the numbering dialog: an empty box and a lone "-"
// count as 1; nothing for any other text that is no whole 32-bit number.
std::optional<std::int32_t> startOrStepValue(const QString& text);

// The start value written in a number system as decimal text, as the numbering dialog's
// mirrored box turns it back: decimal and hexadecimal as textToNumber reads them; in the
// letter systems each letter counts by its place in `charSet` (the system's accepted
// characters, "-" and then the 26 letters: the first letter 1, the last 26), so a letter
// set other than A to Z converts too. "" for an empty text, "-" alone, a character outside
// the set, or a value beyond the 64-bit range.
QString startValueText(const QString& text, int system, const QString& charSet);

// The ways of the shorten dialog, by option index 1 to 4.
enum class TrimWay : int {
    KeepFirst = 1,
    KeepLast = 2,
    KeepRange = 3,
    ShortName = 4,
};

// The name structure of a way: the kept characters and the extension with its dot, only
// when the name has one (so a name without extension gets no trailing "."); the 8.3 alias
// for ShortName.
QString trimStructure(TrimWay way, int first, int last, int from, int to);

} // namespace kalvo
