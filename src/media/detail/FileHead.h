#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <QByteArrayView>
#include <QString>

#include "media/detail/ByteReader.h"
#include "platform/Result.h"

namespace kalvo {

// The leading bytes of a file, read by position in small pages, for a reader that needs a
// few bytes near the start (the EXIF date): one open, one read and one close for most
// files. The size is not asked for until a read reaches past the bytes read so far; a
// short read tells it too. A folder or a FIFO opens, but its first read fails, so it reads
// as an empty file; the open never blocks and creates nothing.
class FileHead final : public ByteSource {
public:
    FileHead() = default;
    ~FileHead() override;
    FileHead(const FileHead&) = delete;
    FileHead& operator=(const FileHead&) = delete;

    Result<void> open(const QString& path);

    std::uint64_t size() const override;
    std::uint64_t available(std::uint64_t pos, std::uint64_t count) override;
    std::size_t readAt(std::uint64_t pos, char* out, std::size_t count) override;

private:
    static constexpr std::size_t PageSize = 4096;
    static constexpr std::size_t PageCount = 4;

    struct Page {
        std::uint64_t index = UINT64_MAX;
        std::uint64_t lastUse = 0;
        std::size_t filled = 0;
        std::array<char, PageSize> bytes;
    };

    const Page& page(std::uint64_t index);
    void noteEnd(std::uint64_t end) const;

    int m_fd = -1;
    // The file holds at least m_knownBytes; m_sizeKnown once its end was seen or asked for.
    mutable std::uint64_t m_knownBytes = 0;
    mutable bool m_sizeKnown = false;
    std::uint64_t m_useCounter = 0;
    std::array<Page, PageCount> m_pages;
};

// A file whose leading bytes and size were read already: reads within those bytes cost
// nothing, and only a read past them opens the file, as FileHead.
class HeadedFile final : public ByteSource {
public:
    // `head` is the file's first bytes and must outlive the reader; `fileSize` its size.
    HeadedFile(const QString& path, QByteArrayView head, std::uint64_t fileSize)
        : m_path(path)
        , m_head(head)
        , m_size(std::max<std::uint64_t>(fileSize, static_cast<std::uint64_t>(head.size())))
    { }

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t pos, char* out, std::size_t count) override;
    QByteArrayView heldBytes() const override { return m_head; }

private:
    const QString& m_path;
    QByteArrayView m_head;
    std::uint64_t m_size;
    FileHead m_rest;
    std::optional<bool> m_restOpen;
};

} // namespace kalvo
