#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// Bytes of a single-byte Windows text: Windows-1252, with the five bytes that code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped one-to-one to U+0081 ... U+009D,
// so that every byte has exactly one character and back.
QString decodeWindows1252(QByteArrayView bytes);
// Characters outside Windows-1252 become "?".
QByteArray encodeWindows1252(QStringView text);

// Text read from a file: UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark
// dropped), else Windows-1252, so that files written by Windows tools load.
QString decodeText(QByteArrayView bytes);

// Lines of a text, ended by CR LF or LF; a final line ending adds no empty line.
QStringList splitLines(const QString& text);
// The lines of a file's bytes as splitLines gives them, each line decoded on its own as
// decodeText does: one line of a Windows tool does not turn the rest of a UTF-8 file into
// Windows-1252.
QStringList decodeLines(QByteArrayView bytes);
// The lines joined, each ended by CR LF, as UTF-8.
QByteArray encodeLines(const QStringList& lines);

// Reads a whole text file into lines. A missing file is an Error with the path.
Result<QStringList> readTextLines(const QString& path);
// Reads a text file line by line, never holding a line longer than `maxLineBytes`: a file
// with a longer line or a NUL byte is no text file (binary data, or no line breaks at all)
// and is refused with ErrorCode::Other, so that a huge file cannot take all memory in one
// line. A file that cannot be read to its end, or is no regular file, fails with
// ErrorCode::PathAccess and the system's reason in the active language.
Result<QStringList> readBoundedTextLines(const QString& path, qint64 maxLineBytes);
// Replaces the file atomically by the lines (UTF-8, CR LF).
Result<void> writeTextLines(const QString& path, const QStringList& lines);

} // namespace kalvo
