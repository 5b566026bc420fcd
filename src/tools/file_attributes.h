#pragma once

#include <QList>
#include <QString>

#include "platform/Result.h"
#include "tools/file_times.h"

namespace kalvo {

class FileListRows;

// The bits of the attribute word, as other systems and Samba number them.
namespace FileAttribute {
inline constexpr quint32 ReadOnly = 0x1;
inline constexpr quint32 Hidden = 0x2;
inline constexpr quint32 System = 0x4;
inline constexpr quint32 Archive = 0x20;
} // namespace FileAttribute

enum class AttributeMode { Leave = 1, Set = 2, Clear = 3 };

struct AttributeModes final {
    AttributeMode readOnly = AttributeMode::Leave;
    AttributeMode hidden = AttributeMode::Leave;
    AttributeMode archive = AttributeMode::Leave;
};

// The attribute word of a regular file. Read-only means nobody may write the file; hidden,
// archive and system come from the extended attribute "user.DOSATTRIB" in the text form
// that Samba shares ("0x" and the word in hexadecimal), and a name beginning with "."
// always reads as hidden.
Result<quint32> getFileAttributes(const QString& path);

// Sets and clears the attributes of one file, writing only what changes. Setting read-only
// takes every write permission away, clearing it gives the owner's back. When hidden or
// archive must change but the file system keeps no user extended attributes, or the file
// carries them in a form this program does not write, nothing of the file is touched. The
// permissions are always back as intended when this returns, also on failure.
Result<void> changeFileAttributes(const QString& path, const AttributeModes& modes);

// Changes the attributes, then the times, of every file in the list's apply scope. A file
// whose attributes cannot be changed keeps its times too; the others go on. Returns every
// problem met, for one report to the user.
QList<Error> applyFileAttributes(FileListRows& rows, const AttributeModes& modes, const TimeSettings& times);

} // namespace kalvo
