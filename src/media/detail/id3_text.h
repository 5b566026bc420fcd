#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo::detail {

// Plain text of a frame content read one character per byte: blanks trimmed, leading
// and trailing NULs and encoding bytes 0 and 1 removed, and a UTF-16 byte-order mark with
// the NULs of the text after it dropped.
QString cleanFrameText(const QString& text);

// The text of an ID3v2 frame's content, decoded by its encoding byte (ID3v2.4 "Frame
// Overview": 0 ISO-8859-1, 1 UTF-16 with byte-order mark, 2 UTF-16BE, 3 UTF-8). A comment
// gives its text without language and description; a user-defined text or link its value.
// Frames that hold no text (pictures, binary data) give "".
QString frameText(const QString& id, QByteArrayView content);

// One string of a frame in the given encoding byte's encoding, without its terminator.
QString decodeEncodedString(quint8 encoding, QByteArrayView bytes);

} // namespace kalvo::detail
