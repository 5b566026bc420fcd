#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "platform/Result.h"

namespace kalvo {

// The file side of storing and restoring dialog controls: where the values go, how a text
// keeps its blanks, and how stored numbers and selections read back.

// Stored texts carry each blank as this character, so that blanks at both ends survive
// the trimming of INI values.
inline constexpr char16_t StoredBlank = u'\u0090';

QString encodeStoredText(const QString& text);
QString decodeStoredText(const QString& text);

// The key of a control: its name, or "name(index)" for an element of a control array.
QString controlValueKey(const QString& name, int index);

enum class ValuesPlace : std::int16_t { Settings = 1, Script = 2 };

// The file and section that a save writes its keys to.
struct ValuesTarget final {
    QString file;
    QString section;
};

// Settings: [section] of the settings file. Script: a new step appended to the recording
// file: [Main] "Steps" goes up by one (a missing count counts as none), the new step's
// section, named by its number, gets "Type" = `section` (the action number).
Result<ValuesTarget> openValuesTarget(const QString& section, ValuesPlace target);

// The file a restore reads: the settings file, or the script being played.
QString valuesSourceFile(ValuesPlace source);

// A stored number as a 32-bit value; nothing for a text that is no whole decimal number
// or does not fit.
std::optional<std::int32_t> storedNumber(const QString& text);

// The indices of a stored multi-selection ("0,2,5") that select items of a list of
// `count` items: the parts in order up to the first that is no valid index.
std::vector<int> storedSelection(const QString& text, int count);

} // namespace kalvo
