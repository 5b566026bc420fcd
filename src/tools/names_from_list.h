#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// The columns of a name list chosen for each part of the new names, counted from 0; -1 when
// nothing is chosen.
struct NameListColumns final {
    int oldName = -1;
    // "<F1>" (the new name) and "<F2>" to "<F4>" (the optional columns).
    std::array<int, 4> values {-1, -1, -1, -1};
};

enum class KeepExtension { No, Yes };

// A row of the main list as the matching sees it.
struct ListedFile final {
    QString key;
    QString currentName;
};

struct NamesFromList final {
    // The new name of each row in order, or nothing where the row keeps its new name.
    std::vector<std::optional<QString>> newNames;
    // Lines of the list (counted from 1, the header being line 1) that matched no row.
    std::vector<int> unmatchedLines;
    // Rows left alone because their new name holds a "/" (it would name another folder).
    std::vector<int> refusedRows;
    // Rows left alone because another row of their folder was to get the same new name.
    std::vector<int> sharedNameRows;
};

// A line of a name list holds a few names; a longer one means that the file is no list
// (binary data, or no line breaks at all), refused before it can take all memory.
inline constexpr qint64 MaxNameListLineBytes = 64 * 1024;

// The lines of a list file. A file that cannot be read fails with the system's message; one
// that is no text file (a NUL byte, a line longer than MaxNameListLineBytes) fails with
// ErrorCode::Other.
Result<QStringList> readNameListLines(const QString& path);

// The lines of a list file split into fields by `separator`, the header first; fails as
// readNameListLines does.
Result<std::vector<QStringList>> readNameList(const QString& path, const QString& separator);

// The new names a list of old and new names gives the rows. `lines` are the list's lines
// split into fields, the header first; the header never matches. An old value holding a "/"
// names a file by its full path, compared exactly; any other names a file by its current
// name, compared without regard to case, so a list written for another system still
// matches. The first line of an old value counts. The new name is `structure` with "<F1>"
// to "<F4>" replaced in that order by the line's values; with KeepExtension::Yes a short
// extension (a dot and at most three characters) of the new name gives way to the file's
// own.
NamesFromList namesFromList(const std::vector<ListedFile>& rows, const std::vector<QStringList>& lines,
    const NameListColumns& columns, const QString& structure, KeepExtension keepExtension);

} // namespace kalvo
