#pragma once

#include <array>
#include <functional>

#include <QString>

#include "engine/apply_scope.h"

namespace kalvo {

class FileListStore;

// How the replace action picks what it replaces in the name part.
enum class ReplaceMode : int {
    // Every occurrence of the search text, case-sensitive.
    Text = 1,
    // Characters by position, as `ReplacePositions` says.
    Positions = 2,
    // Every character that occurs in the search text.
    CharactersInSet = 3,
    // Every character that does not occur in it.
    CharactersNotInSet = 4,
};

enum class ReplacePositions : int {
    FirstCount = 1,
    LastCount = 2,
    Range = 3,
};

struct ReplaceRequest final {
    QString find;
    // Removing is replacing by "".
    QString replacement;
    ReplaceMode mode = ReplaceMode::Text;
    ReplacePositions positions = ReplacePositions::FirstCount;
    // Characters `first` to `last` (from 1; put in order when backwards) for Range.
    int first = 1;
    int last = 1;
    int countFirst = 1;
    int countLast = 1;
};

// Replaces in the name part of every row in the scope. A result without a name part leaves
// the row as it is. A new name that then holds a "<" is expanded as a name structure, so a
// replacement may hold placeholders such as "<Blank>".
void applyReplace(FileListStore& store, ApplyScope scope, const ReplaceRequest& request,
    const ApplyEnvironment& environment = {});

// Where the insert action puts its text.
enum class InsertMode : int {
    AtPosition = 1,
    BeforeClass = 2,
    AfterClass = 3,
    AtStart = 4,
    AtEnd = 5,
};

// The character classes of the insert action, in the order of the dialog's list.
enum class CharacterClass : int {
    UpperLetters = 0,
    LowerLetters = 1,
    Digits = 2,
    // Every character that is none of the other three and not a blank.
    Other = 3,
};

struct InsertRequest final {
    InsertMode mode = InsertMode::AtPosition;
    // What to insert, wrapped in "<IntChar>" markers by the caller; may hold placeholders.
    QString text;
    // What the markers inside the name become; "" for none.
    QString separator;
    // Characters before the text, counted from the start or (fromEnd) from the end.
    int position = 0;
    bool fromEnd = false;
    // The selected classes, indexed by CharacterClass.
    std::array<bool, 4> classes {};
    // Before the first (after the last) character of each run of one class only.
    bool onlyOnce = false;
};

// Inserts into the name part of every row in the scope, then expands the whole new name as
// a name structure (so the text may hold placeholders; a name that itself holds "<" is
// expanded too), drops a marker at either end of the name part and turns the others into
// the separator. The letter classes are the program's letter tables. Lets window events
// through after each row by the environment's yield hook.
void applyInsert(FileListStore& store, ApplyScope scope, const InsertRequest& request,
    const ApplyEnvironment& environment = {});

} // namespace kalvo
