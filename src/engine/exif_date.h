#pragma once

#include <cstdint>

#include <QString>

namespace kalvo {

class FileListStore;

// The row's EXIF date, "yyyy-mm-dd hh:nn:ss" or "": the trimmed EXIF-date cell when it
// holds one, else the date read from the row's file (whatever its extension), which is then
// kept in the cell. A row whose file was read once is not read again. The shared EXIF
// reader is released before the read, which takes a reader of its own.
QString getExifDate(FileListStore& store, int index);

// The text with every `placeholder` (found without regard to case) replaced by the value of
// the EXIF tag from the shared EXIF reader, "" when it holds none. The resolutions (tags 282
// and 283) given as "a/b" become the whole number nearest to a / b, a half going to the even
// number; the raw text stays when that cannot be computed.
QString replaceExifTag(const QString& text, const QString& placeholder, std::int32_t tag);

} // namespace kalvo
