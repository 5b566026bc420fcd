#pragma once

#include <vector>

#include <QString>

#include "engine/apply_scope.h"

namespace kalvo {

class FileListStore;

// The simple renaming actions. Each rewrites the new name of every row in the scope (never
// a file on disk), starting from the row's current new name, so actions stack; and each
// ends with one refresh of the preview. The name part is the new name before its last ".",
// the extension the rest; all but applyNameStructure keep the extension as it is.

// New name := prefix, name part, suffix, extension.
void applyPrefixSuffix(FileListStore& store, ApplyScope scope, const QString& prefix, const QString& suffix,
    const ApplyEnvironment& environment = {});

// New name := the structure expanded for the row, the whole name. An empty structure expands
// the row's current new name in place, resolving placeholders an earlier action left in it.
void applyNameStructure(FileListStore& store, ApplyScope scope, const QString& structure,
    const ApplyEnvironment& environment = {});

// Shortens the name part so that folder and new name together hold at most `maxLength`
// characters. The extension is never shortened, and no name is cut to nothing: a row whose
// folder and extension leave no room for a character of the name keeps its new name, and
// is returned (0-based, in list order) so that the user can be told.
std::vector<int> applyMaxPathLength(
    FileListStore& store, ApplyScope scope, int maxLength, const ApplyEnvironment& environment = {});

// Moves characters `first` to `last` (counting from 1) of the name part before character
// `target` of what remains without them. Positions past the end act as the end. With a row
// index (0-based) only that row changes, whatever the scope; EveryRowInScope takes the scope.
void applyMove(FileListStore& store, ApplyScope scope, int first, int last, int target,
    int row = EveryRowInScope, const ApplyEnvironment& environment = {});
// The move of applyMove on one name part; the name as it is when there is no block
// (first below 1 or last before first) or no place (target below 1).
QString movedCharacters(const QString& name, int first, int last, int target);

// Where a date for the name comes from; the values are the date dialog's source list.
enum class DateSource : int {
    Creation = 0,
    LastWrite = 1,
    LastAccess = 2,
    ExifDate = 3,
};

enum class DatePosition : int {
    BeforeName = 1,
    AfterName = 2,
};

struct DateTimeInsert final {
    DateSource source = DateSource::Creation;
    // A pattern of the date and time format lists, such as "yyyy-mm-dd".
    QString format;
    DatePosition position = DatePosition::AfterName;
    // Stands between date and name part as given, also when the name part is empty.
    QString separator;
    // The name part is first replaced by `replacementName`.
    bool replaceName = false;
    QString replacementName;
};

// Puts a date of each row's file (its times in local time, or its EXIF date) before or after
// the name part. A row without that date, or whose file's times cannot be read, is left as
// it is.
void applyDateTime(FileListStore& store, ApplyScope scope, const DateTimeInsert& insert,
    const ApplyEnvironment& environment = {});

} // namespace kalvo
