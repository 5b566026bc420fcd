#pragma once

#include <optional>

#include <QString>

namespace kalvo {

// The name-part value of a tag template: <NamePart("separator",part,blanks)>, blanks 1
// removing the blanks at both ends of the part.
QString namePartValue(const QString& separator, int part, bool removeBlanks);

// What a field's text presets in the name-part picker. A member is empty when the text
// holds no name-part value, or its argument is missing or out of range (part 1 to 9,
// blanks 0 or 1).
struct NamePartPreset final {
    std::optional<QString> separator;
    std::optional<int> part;
    std::optional<bool> removeBlanks;
};
NamePartPreset parseNamePartValue(const QString& text);

// The part that the value gives for a file name: the name without its extension, cut at
// every separator; "" when the separator is empty or does not occur, or the part is missing.
QString namePartPreview(const QString& fileName, const QString& separator, int part, bool removeBlanks);

} // namespace kalvo
