#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvo::detail {

// Whether the processor multiplies without carries (PCLMULQDQ with SSE4.1).
bool hasCarrylessMultiply();

// Folds `length` bytes (a multiple of 16, at least 64) into a CRC-32 register with
// carry-less multiplication. Only call when hasCarrylessMultiply() is true.
std::uint32_t crc32Clmul(std::uint32_t crcRegister, const unsigned char* data, std::size_t length);

} // namespace kalvo::detail
