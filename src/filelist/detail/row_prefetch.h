#pragma once

#include <cstddef>

namespace kalvo {

// Rows a sort has ordered lie anywhere in memory, and a pass over 100,000 of them would wait
// for memory at nearly every row; asking for the rows some steps ahead hides most of that.
constexpr std::size_t RowsAhead = 16;

inline void prefetch(const void* address)
{
    __builtin_prefetch(address);
}

// Asks for every cache line of an object.
template<typename T> void prefetchWhole(const T& object)
{
    constexpr std::size_t Line = 64;
    const auto* bytes = reinterpret_cast<const char*>(&object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += Line)
        prefetch(bytes + offset);
}

} // namespace kalvo
