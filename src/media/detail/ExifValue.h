#pragma once

#include <cstdint>
#include <variant>

#include <QString>

namespace kalvo {

// A decoded EXIF value: empty, a whole number or a text.
using ExifValue = std::variant<std::monostate, std::int64_t, QString>;

// The value as text: "" when empty, a number's decimal digits (a leading "-" when
// negative), a text itself.
QString exifValueText(const ExifValue& value);

// One directory entry as read from an IFD, in walk order.
struct EXIFTagEntry {
    // 0 in a slot that was never filled.
    std::int32_t tagNumber = 0;
    // Marks an entry of a maker's private directory; no such directory is read.
    bool makerNote = false;
    std::int32_t dataType = 0;
    std::uint32_t count = 0;
    // From the start of the TIFF header; 0 when the value lies inside the entry.
    std::uint32_t valueOffset = 0;
    ExifValue value;
};

} // namespace kalvo
