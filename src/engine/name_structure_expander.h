#pragma once

#include <QLocale>
#include <QString>

namespace kalvo {

class FileListStore;

// Turns a name structure (literal text, placeholders, tag arguments with find() calls, case
// tags) into the new name of one row of the store, `index` counting from 0 in the list's
// order. An empty structure expands the row's current new name instead. Errors in the
// structure are written into the result as "<ERROR>", "<No_Number>" or "<Check_DT>".
//
// Only what the structure asks for is read: the file's times, EXIF, message or MP3 data,
// its short name or its contents. No file is ever written or created; the row's EXIF-date
// cell is the only thing changed. Month names come from `locale`.
//
// The expansion always ends: a value that holds placeholder text is not searched again by
// the placeholder kind that inserted it.
QString expandNameStructure(
    FileListStore& store, int index, const QString& structure, const QLocale& locale = QLocale::system());

} // namespace kalvo
