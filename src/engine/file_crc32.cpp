/*
 * Computes a file's CRC-32 in chunks and, on request, compares it with the file's last four bytes
 * or writes it there. The file is opened and checked through one descriptor, then its bytes pass
 * through a register that starts with all bits set, is carried from chunk to chunk and is
 * complemented only at the end. Each chunk goes to a carry-less multiply routine where the
 * processor has it, and the rest to table look-ups; both work on the same uncomplemented register.
 */
#include "engine/file_crc32.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "engine/detail/crc32_clmul.h"
#include "platform/FileDescriptor.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

constexpr int Slices = 16;
// Large reads keep the system calls few; the result does not depend on the chunk size.
constexpr std::size_t ReadChunk = 256 * 1024;

using SliceTables = std::array<std::array<std::uint32_t, 256>, Slices>;

// Table k advances a byte through k further zero bytes, so that sixteen bytes are folded
// with sixteen independent look-ups.
const SliceTables& sliceTables()
{
    static const SliceTables tables = [] {
        SliceTables t {};
        t[0] = initCRC32Table(Crc32Polynomial);
        // Each table is built from the one before it by one more zero-byte step, so for every i
        // the tables must be filled in rising order of k.
        for (int i = 0; i < 256; ++i) {
            for (int k = 1; k < Slices; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    return tables;
}

std::uint32_t readLittle32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

std::uint32_t crc32Sliced(std::uint32_t crc, const unsigned char* data, std::size_t length)
{
    const SliceTables& t = sliceTables();
    for (; length >= 16; data += 16, length -= 16) {
        // The register is 32 bits wide, so it mixes into the first four bytes only; the other
        // twelve enter as they are.
        const std::uint32_t a = readLittle32(data) ^ crc;
        const std::uint32_t b = readLittle32(data + 4);
        const std::uint32_t c = readLittle32(data + 8);
        const std::uint32_t d = readLittle32(data + 12);
        // The first byte has fifteen more after it in the block and so uses table 15; the last has
        // none and uses table 0.
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]
            ^ t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24]
            ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF]
            ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    // The up to fifteen bytes left over are folded one at a time.
    for (; length > 0; ++data, --length)
        crc = (crc >> 8) ^ t[0][(crc ^ *data) & 0xFF];
    return crc;
}

Error systemError(int errnum, const QString& path)
{
    return errorFromErrno(errnum, path);
}

// Reads exactly `length` bytes at `offset`; false on an error or an early end.
bool readAt(int fd, unsigned char* buffer, std::size_t length, std::int64_t offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, buffer, length, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // An end of file counts as a failure too: the file has become shorter than the size the
        // caller worked from.
        if (got <= 0)
            return false;
        buffer += got;
        length -= std::size_t(got);
        offset += got;
    }
    return true;
}

QByteArrayView asBytes(const unsigned char (&bytes)[4])
{
    return QByteArrayView(reinterpret_cast<const char*>(bytes), 4);
}

// The CRC register after the first `length` bytes of the file.
std::optional<std::uint32_t> crcOfFile(int fd, std::int64_t length)
{
    std::vector<unsigned char> buffer(ReadChunk);
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::int64_t done = 0; done < length;) {
        const std::size_t part = std::size_t(std::min<std::int64_t>(length - done, std::int64_t(ReadChunk)));
        if (!readAt(fd, buffer.data(), part, done))
            return std::nullopt;
        crc = crc32Update(crc, buffer.data(), part);
        done += std::int64_t(part);
    }
    return crc;
}

} // namespace

std::array<std::uint32_t, 256> initCRC32Table(std::uint32_t polynomial)
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 1) ? (entry >> 1) ^ polynomial : entry >> 1;
        table[i] = entry;
    }
    return table;
}

std::uint32_t crc32Update(std::uint32_t crcRegister, const unsigned char* data, std::size_t length)
{
    if (length >= 64 && detail::hasCarrylessMultiply()) {
        // Only whole blocks of sixteen go to the multiply routine: of 100 bytes it takes 96, and
        // the look-ups below finish the last 4.
        const std::size_t folded = length & ~std::size_t(15);
        crcRegister = detail::crc32Clmul(crcRegister, data, folded);
        data += folded;
        length -= folded;
    }
    return crc32Sliced(crcRegister, data, length);
}

std::uint32_t crc32(const unsigned char* data, std::size_t length)
{
    return ~crc32Update(0xFFFFFFFF, data, length);
}

Result<std::int32_t> getFileCRC32(const QString& path, CrcCheck check, CrcWrite write)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Never O_CREAT; O_NONBLOCK so that a FIFO put in the file's place cannot block.
    const int flags = (write == CrcWrite::On ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    FileDescriptor fd(::open(encoded.constData(), flags));
    if (fd.get() < 0)
        return systemError(errno, path);
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        return systemError(errno, path);
    // Asked of the open descriptor, not of the path, so the file that is checked is the one that
    // is read and written.
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);

    const std::int64_t size = info.st_size;
    // In check mode a 10-byte file is summed over bytes 0 to 5, and its stored CRC is read from
    // offset 6.
    const std::int64_t length = check == CrcCheck::On ? size - 4 : size;
    // Returns before any write, so a file too short to hold a CRC stays unchanged in write mode as
    // well.
    if (length < 0)
        return 0;
    const auto crcRegister = crcOfFile(fd.get(), length);
    if (!crcRegister)
        return systemError(errno ? errno : EIO, path);
    const std::uint32_t crc = ~*crcRegister;
    unsigned char stored[4] = {};
    // Least significant byte first whatever the machine's byte order: 0x12345678 is written as 78
    // 56 34 12.
    const unsigned char computed[4]
        = {std::uint8_t(crc), std::uint8_t(crc >> 8), std::uint8_t(crc >> 16), std::uint8_t(crc >> 24)};
    if (check == CrcCheck::On) {
        if (!readAt(fd.get(), stored, 4, length))
            return systemError(errno ? errno : EIO, path);
        if (write == CrcWrite::On) {
            if (const auto written = writeAt(fd.get(), asBytes(computed), length, path); !written)
                return written.error();
        }
        // The stored bytes were read before the overwrite, so the result tells whether the old CRC
        // matched, even when a new one has just replaced it.
        return readLittle32(stored) == crc ? -1 : 0;
    }
    if (write == CrcWrite::On) {
        // The offset is the size taken before the read, which puts the four bytes right after the
        // data that was summed.
        if (const auto written = writeAt(fd.get(), asBytes(computed), size, path); !written)
            return written.error();
    }
    return std::int32_t(crc);
}

} // namespace kalvo
