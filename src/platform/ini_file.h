#pragma once

#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// Reads come back through a buffer of this many characters, the last one for the NUL, as
// the profile functions of the desktop the files come from deliver them.
inline constexpr qsizetype ProfileBufferSize = 1000;

// INI files with the semantics of the desktop profile functions (see IniDocument). Files
// are read as UTF-8, or Windows-1252 when they are not valid UTF-8, with CR LF or LF line
// ends; they are written as UTF-8 with CR LF. Every write replaces the whole file through a
// unique temporary file in its folder, so a failed or interrupted write leaves the old file
// as it was.
//
// Parsed files are cached by path together with their size, modification and change times
// (nanoseconds) and inode, so a file with thousands of look-ups is parsed once; a file
// changed on disk is read again, and our own writes refresh the cache. The program is
// single-threaded; the cache is nevertheless guarded so that a stray worker cannot corrupt it.

// The value of the key: blanks removed at both ends, cut at the first NUL and to at most
// ProfileBufferSize - 1 characters. Empty when the file, the section or the key is missing.
QString readProfileString(const QString& path, QStringView section, QStringView key);

// Writes the key, creating the file, the section and the key as needed; an empty value
// leaves "key=" in the file. A line break in the value becomes a blank, since it would
// otherwise start a line of its own. Fails, and changes nothing, for a name that cannot be
// stored, for a path that exists but is no regular file, for a file that cannot be read,
// and when the new file cannot be written.
Result<void> writeProfileString(
    const QString& path, const QString& section, const QString& key, const QString& value);

// The lines of an INI file as the reader sees them; an Error with the system's reason when
// the file is missing, is no regular file, or cannot be read, where a value read from it would
// only come back empty.
Result<QStringList> readIniLines(const QString& path);
// Replaces the file by the lines atomically and refreshes the cache.
Result<void> writeIniLines(const QString& path, const QStringList& lines);

// Forgets every parsed file, so that the next read goes to the disk.
void clearIniCache();

} // namespace kalvo
