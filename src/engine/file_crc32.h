#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <QString>

#include "platform/Result.h"

namespace kalvo {

// The CRC-32 of IEEE 802.3, the one of ZIP and zlib, in its reflected form.
constexpr std::uint32_t Crc32Polynomial = 0xEDB88320;

// The look-up table of a reflected CRC-32 polynomial: entry i is i shifted right eight times,
// combined with the polynomial after each shift that drops a 1.
std::array<std::uint32_t, 256> initCRC32Table(std::uint32_t polynomial);

// Feeds bytes to a CRC-32 register (start with 0xFFFFFFFF, complement at the end).
std::uint32_t crc32Update(std::uint32_t crcRegister, const unsigned char* data, std::size_t length);
// The finished CRC-32 of a block of bytes; 0 for no bytes.
std::uint32_t crc32(const unsigned char* data, std::size_t length);

enum class CrcCheck { Off, On };
enum class CrcWrite { Off, On };

// The CRC-32 of a file's contents as a signed 32-bit number (a CRC with the top bit set is
// negative); sizes beyond 4 GiB are read whole.
//
// Check mode compares the CRC of all but the last four bytes with those four bytes (least
// significant first) and gives -1 when they match, else 0 (also for a file of fewer than
// four bytes). Write mode appends the CRC to the file, or in check mode writes it over the
// last four bytes; it changes the user's file and must only run when the user asked for
// exactly that. Without write mode the file is only read.
//
// A path that is not a regular file, or a file that cannot be opened or read, is an Error;
// no file is ever created.
Result<std::int32_t> getFileCRC32(
    const QString& path, CrcCheck check = CrcCheck::Off, CrcWrite write = CrcWrite::Off);

} // namespace kalvo
