#pragma once

#include <functional>
#include <optional>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "engine/detail/WorkingText.h"
#include "platform/DateValue.h"
#include "platform/file_metadata.h"

namespace kalvo {
class FileListStore;
}

namespace kalvo::detail {

// What one expansion knows of its row, and what it has read of the row's file so far, so
// that each kind of data is read at most once and only when a placeholder asks for it.
struct Expansion final {
    FileListStore& store;
    int index;
    const QLocale& locale;
    QString key;
    // The row's new name as the call began, its name part, its extension without the dot,
    // and its folder path (the folder pass takes the last folder from it).
    QString newName;
    QString namePart;
    QString extension;
    QString folder;
    WorkingText text;

    // The EXIF reader was loaded with the row's file; a date from source E may still load
    // it (the rule of the EXIF pass held, but the structure asked for no EXIF value).
    bool exifLoaded = false;
    bool exifDue = false;

    // The file's time stamps, read on first use; nothing when they cannot be read.
    std::optional<FileStamps> stamps;
    bool stampsRead = false;
};

// Replaces every placeholder that begins with `opening` (upper case, ending in "("), from
// left to right: the value is computed from the placeholder's arguments and the search goes
// on behind the inserted value, so that a value holding the opening is never taken again.
void expandArgumentPlaceholders(
    WorkingText& text, QStringView opening, const std::function<QString(const QStringList&)>& value);

// The passes, in their order.
void expandPathPlaceholders(Expansion& expansion);
void expandNamePlaceholders(Expansion& expansion);
void loadExifWhenNeeded(Expansion& expansion);
void expandExifPlaceholders(Expansion& expansion);
void expandMessagePlaceholders(Expansion& expansion);
void expandDatePlaceholders(Expansion& expansion);
void expandShortNamePlaceholders(Expansion& expansion);
void expandCrcPlaceholders(Expansion& expansion);
void expandMp3Placeholders(Expansion& expansion);

} // namespace kalvo::detail
