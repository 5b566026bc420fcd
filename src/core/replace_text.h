#pragma once

#include <cstdint>

#include <QString>

namespace kalvo {

// The count that callers pass for "every occurrence".
constexpr std::int32_t ReplaceAll = 2147483647;

// The program-wide replace. Returns the whole text: the part before `start` (1-based; 1 or
// less searches from the first character) is kept, and from there at most `count`
// occurrences of `find` are replaced left to right without overlap. `compare` 0 compares
// exactly; any other value ignores case through the simple case mapping, so matches keep
// their positions and the parts not replaced keep their case. An empty `find`, a `count`
// of 0 or less and a `start` behind the text return the text unchanged.
QString replaceText(const QString& text, const QString& find, const QString& replacement,
    std::int32_t start = 1, std::int32_t count = ReplaceAll, std::int32_t compare = 0);

} // namespace kalvo
