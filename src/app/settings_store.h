#pragma once

#include <cstdint>

#include <QString>

#include "platform/Result.h"

namespace kalvo {

// The access routines through which every INI file of the program is read and written:
// the settings file, language files, scripts and the update information.

// A key is removed by writing this value and then tidying the file (compactIniFile).
inline constexpr QStringView DeleteMarker = u"<<DELETE>>";

// The value of the key (at most 999 characters), or "" when the file, the section or the
// key is missing. A key marked for removal that the tidying has not yet taken out reads
// as missing too.
QString readIniString(const QString& section, const QString& key, const QString& file);

// The value as a 32-bit number; -1 when it is missing, empty or not a decimal number.
std::int32_t readIniLong(const QString& section, const QString& key, const QString& file);

// Writes the value in its text form, creating the file, the section and the key as needed;
// an empty value leaves the key with an empty value.
Result<void> writeIniValue(
    const QString& section, const QString& key, const QString& value, const QString& file);
Result<void> writeIniValue(
    const QString& section, const QString& key, std::int64_t value, const QString& file);

// Options are stored as 1 (on) and 0 (off).
int boolToCheckValue(bool flag);
// 1 is true and 0 false; anything else, the -1 of a missing value included, is the default.
bool checkValueToBool(int value, bool defaultValue);

// Rewrites the INI file without the keys whose value is the removal marker, with an
// empty line before every section header that follows a non-empty line. A missing file is
// left missing. The rewrite replaces the file atomically, so a failure keeps the old file.
Result<void> compactIniFile(const QString& path);

} // namespace kalvo
