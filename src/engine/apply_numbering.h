#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "engine/apply_scope.h"

namespace kalvo {

class FileListStore;

struct NumberingRequest final {
    std::int32_t start = 1;
    std::int32_t step = 1;
    // A NumberSystem: decimal, hexadecimal, upper-case or lower-case letters.
    int system = 0;
    // The width every number is padded to; 0 is the length of the last number's text.
    int width = 0;
    // Deal the numbers out in a random order.
    bool shuffle = false;
    // The number goes after `position` characters of the name part counted from its start,
    // or (fromEnd) before the last `position` characters.
    int position = 0;
    bool fromEnd = false;
    // Stands between number and name; "" for none.
    QString separator;
    // The name part is replaced by `replacementName` before the number is placed.
    bool replaceName = false;
    QString replacementName;
};

// The `count` numbers of a run, in order and padded: with "0" in decimal and hexadecimal,
// with blanks in the letter systems, in front of a "-" too; a longer text is not cut.
// Nothing when a number of the run leaves the 32-bit signed range: wrapped numbers would
// repeat and give two rows one name.
std::optional<QStringList> numberTexts(
    std::int32_t start, std::int32_t step, int count, int system, int width);

// Exchanges 3 x n pairs of places drawn from a generator seeded with `seed`, so every
// number stays in the list exactly once.
void shuffleNumbers(QStringList& numbers, unsigned seed);

// The number of rows that take part in an action with this scope.
int rowsInScope(const FileListStore& store, ApplyScope scope);

// Numbers every row in the scope, the k-th row of the list's order taking the k-th number.
// The generator of a shuffled run is seeded from the time of day. Returns false, and
// changes nothing, when a number of the run leaves the 32-bit signed range.
bool applyNumbering(FileListStore& store, ApplyScope scope, const NumberingRequest& request,
    const ApplyEnvironment& environment = {});

} // namespace kalvo
