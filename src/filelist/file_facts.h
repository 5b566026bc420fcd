#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace kalvo {

// A local time packed as the decimal number yyyymmddhhnnss: it formats without a time-zone
// look-up, orders as its text does and reads back exactly what was shown.
using LocalStamp = std::int64_t;

// The time a row shows when the file's time cannot be read: "1980-01-01 00:00:00".
constexpr LocalStamp UnreadableStamp = 19800101000000;

// The local time of a moment given in seconds since 1970 (UTC).
LocalStamp localStampFromEpoch(std::int64_t seconds);
// "yyyy-mm-dd hh:nn:ss".
QString formatLocalStamp(LocalStamp stamp);
// The stamp of a text of exactly that form naming a valid date and time; nothing otherwise.
std::optional<LocalStamp> parseLocalStamp(QStringView text);

// What a row keeps of its file when it is added.
struct FileFacts final {
    LocalStamp created = UnreadableStamp;
    LocalStamp modified = UnreadableStamp;
    std::int64_t size = 0;
};

// Reads the times and the size of a file with one statx call. The creation time is the file
// system's birth time where it keeps one; a time that cannot be read stays UnreadableStamp.
// Read through the program's one reader of file stamps.
FileFacts readFileFacts(const QString& path);

} // namespace kalvo
