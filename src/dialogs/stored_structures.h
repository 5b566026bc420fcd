#pragma once

#include <QList>
#include <QString>

#include "platform/Result.h"

namespace kalvo {

// One named name structure of the editor's list. Names need not be unique.
struct StoredStructure final {
    QString name;
    QString structure;
    bool operator==(const StoredStructure&) const = default;
};

// How the stored structures file was found when it was read.
enum class StructuresFileState {
    Loaded,
    // No file: the list starts empty and the first write creates the file.
    Missing,
    // A file that could not be read or parsed. Its entries are not in the list, so writing
    // the list would destroy them: it must not be overwritten.
    Unreadable,
};

struct StructuresFile final {
    QList<StoredStructure> entries;
    StructuresFileState state = StructuresFileState::Missing;
    // The system's words when the file could not be read.
    QString problem;

    bool mayBeWritten() const { return state != StructuresFileState::Unreadable; }
};

// The header line of the file.
inline constexpr QStringView StructuresFileHeader = u"Name;Structure;";

// "structures.zqp" in the data folder.
QString structuresFilePath();

// Reads the list: the first line that is not blank is the header, lines that are blank
// (also blanks only) are skipped, as is a line whose first field is blank; the first field
// is the name and the second the structure, both exactly as written (a structure that looks
// like a number keeps its decimal sign).
StructuresFile loadStoredStructures(const QString& path = structuresFilePath());

// Replaces the file atomically by the header and one line per entry; a field holding ";",
// a leading blank or a leading double quote is written in double quotes (inner ones
// doubled), so that every entry reads back whole.
Result<void> writeStoredStructures(
    const QList<StoredStructure>& entries, const QString& path = structuresFilePath());

// A structure as one line: a file line cannot carry a line break, and a file name holds
// none, so line breaks are dropped.
QString singleLineStructure(const QString& text);

} // namespace kalvo
