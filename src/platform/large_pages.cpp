#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace kalvo {

namespace {

constexpr std::size_t LargePage = std::size_t(2) * 1024 * 1024;

std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + LargePage - 1) / LargePage * LargePage;
}

} // namespace

void* allocateLargeBlock(std::size_t bytes)
{
    if (bytes < LargePage)
        return ::operator new(bytes);
    // Mapped a page more than asked, so that the block can begin on a large page's border;
    // what lies before and after it is given back at once.
    const std::size_t size = roundedUp(bytes);
    void* mapped
        = ::mmap(nullptr, size + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + LargePage - 1) / LargePage * LargePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + size + LargePage - (aligned + size))
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: a system without large pages maps small ones.
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void freeLargeBlock(void* block, std::size_t bytes)
{
    if (bytes < LargePage)
        ::operator delete(block);
    else
        ::munmap(block, roundedUp(bytes));
}

} // namespace kalvo
