#pragma once

#include <cstddef>

namespace kalvo {

// Memory for a large table that is read at random places, such as the index of a list of a
// million rows: from 2 MiB on it is mapped on its own and asked for in the system's large
// pages, so that a look-up seldom waits for the processor to find the page first (a miss of
// its address cache costs as much as the miss of the data). Smaller blocks come from the
// heap. Where the system gives no large pages the block works all the same.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block, std::size_t bytes);

// An allocator of such blocks for the standard containers.
template<typename T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template<typename U> LargePageAllocator(const LargePageAllocator<U>&) { }

    T* allocate(std::size_t count) { return static_cast<T*>(allocateLargeBlock(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) { freeLargeBlock(block, count * sizeof(T)); }

    template<typename U> bool operator==(const LargePageAllocator<U>&) const { return true; }
};

} // namespace kalvo
