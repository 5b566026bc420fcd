#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "media/detail/ByteReader.h"
#include "media/detail/ExifValue.h"

namespace kalvo {

// Malformed files can chain IFDs that overlap one another, so that a small file would
// yield billions of entries; real EXIF data fits one 64 KiB JPEG segment. The walk stops
// as at the end of the file once it holds this many entries, has read this many IFDs (a
// chain of empty ones adds no entries) or has read this many bytes of values.
constexpr std::size_t MaxExifEntries = 131072;
constexpr std::size_t MaxExifIfds = 1024;
constexpr std::uint64_t MaxExifValueBytes = 1024 * 1024;

struct ExifWalk {
    // Absent until the first IFD with entries.
    std::optional<std::vector<EXIFTagEntry>>& tags;
    // Offset of the Exif sub-IFD, updated by every Exif IFD pointer entry read.
    std::uint32_t& exifIfdOffset;
    // When not 0, only the entries of this tag are kept. The others are still checked as far
    // as their reading could fail or use up the value budget, but their values are not
    // decoded, so the walk ends where the full one ends and finds the same entries.
    std::int32_t onlyTag = 0;
};

// Walks the IFD chain from `firstIfd` (an absolute position), then the Exif sub-IFD once,
// appending every entry (TIFF 6.0 section 2, "Image File Directory"; Exif 2.3 section
// 4.6.3). Offsets count from `tiffStart`. A read outside the file, a chain that returns
// to an IFD already read, or a limit reached ends the walk and keeps what was read.
void readIFDs(const ByteReader& reader, std::uint64_t tiffStart, std::uint64_t firstIfd, ExifWalk walk);

} // namespace kalvo
