/*
 * Carries the running remainder in four 128-bit lanes, folds them forward over the data, merges
 * them into one and reduces that to 32 bits. The register goes in and comes out as it stands, with
 * no inversion here. Target attributes enable the instructions function by function, so
 * hasCarrylessMultiply must be asked first; off x86 it says false and crc32Clmul returns the
 * register unchanged.
 */
#include "engine/detail/crc32_clmul.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KALVO_HAVE_CLMUL 1
#endif

namespace kalvo::detail {

#ifdef KALVO_HAVE_CLMUL

bool hasCarrylessMultiply()
{
    // The static keeps the answer, so CPUID is asked on the first call only.
    static const bool available = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
            return false;
        return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
    }();
    return available;
}

namespace {

// The folding constants of the reflected polynomial 0xEDB88320 (x^n mod P for the distances
// folded over, bit-reflected), and the Barrett constants, after "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ Instruction" (Intel, 2009).
alignas(16) constexpr std::uint64_t K1K2[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr std::uint64_t K3K4[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr std::uint64_t K5K0[2] = {0x0163cd6124, 0x0000000000};
alignas(16) constexpr std::uint64_t Poly[2] = {0x01db710641, 0x01f7011641};

// Multiplies the low half by the low constant and the high half by the high one, which moves the
// value ahead to where `next` stands, then adds `next` by XOR.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i value, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

} // namespace

__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32Clmul(
    std::uint32_t crcRegister, const unsigned char* data, std::size_t length)
{
    // The register joins the first four bytes, so a long input can be fed in several calls.
    __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(int(crcRegister)));
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    data += 64;
    length -= 64;

    // Four lanes folded 512 bits ahead at a time.
    const __m128i k1k2 = _mm_load_si128(reinterpret_cast<const __m128i*>(K1K2));
    // Of 160 bytes, 64 are loaded above, one round takes 64 and the 16-byte loop the last 32.
    for (; length >= 64; data += 64, length -= 64) {
        x1 = fold(x1, k1k2, load(data));
        x2 = fold(x2, k1k2, load(data + 16));
        x3 = fold(x3, k1k2, load(data + 32));
        x4 = fold(x4, k1k2, load(data + 48));
    }

    // The four lanes into one, then the remaining 16-byte blocks.
    const __m128i k3k4 = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
    // x1 holds the earliest bytes, so the lanes must join in this order, 16 bytes ahead each time.
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; length >= 16; data += 16, length -= 16)
        x1 = fold(x1, k3k4, load(data));

    // 128 bits to 64, then the Barrett reduction to 32.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    const __m128i k5 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(K5K0));
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2r);

    const __m128i poly = _mm_load_si128(reinterpret_cast<const __m128i*>(Poly));
    // Both products take only the low 32 bits; the last XOR cancels those in x1 and leaves the
    // result in element 1.
    x2r = _mm_and_si128(x1, mask32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x10);
    x2r = _mm_and_si128(x2r, mask32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

#else

bool hasCarrylessMultiply()
{
    return false;
}

std::uint32_t crc32Clmul(std::uint32_t crcRegister, const unsigned char*, std::size_t)
{
    return crcRegister;
}

#endif

} // namespace kalvo::detail
