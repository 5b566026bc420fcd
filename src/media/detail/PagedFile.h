#pragma once

#include <array>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "media/detail/ByteReader.h"
#include "platform/Result.h"

namespace kalvo {

// A regular file read by position through a few cached pages, so that a parser can jump
// around a large file without loading it whole. Opening refuses anything but a regular
// file and never blocks (FIFOs and devices are not opened for reading).
class PagedFile final : public ByteSource {
public:
    PagedFile() = default;
    ~PagedFile() override;
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    Result<void> open(const QString& path);
    bool isOpen() const { return m_fd >= 0; }

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t pos, char* out, std::size_t count) override;

private:
    static constexpr std::size_t PageSize = 16 * 1024;
    static constexpr std::size_t PageCount = 8;

    struct Page {
        std::uint64_t index = UINT64_MAX;
        std::uint64_t lastUse = 0;
        QByteArray bytes;
    };

    const Page* page(std::uint64_t index);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_useCounter = 0;
    std::array<Page, PageCount> m_pages;
};

} // namespace kalvo
