#include "media/detail/mpeg_header.h"

#include <array>
#include <cmath>

namespace kalvo::detail {

namespace {

// Indexed by column 4 × (version bit 0) | layer bits, then by the bit-rate index, in kbit/s:
// columns 7, 6, 5 are MPEG 1 Layer I, II, III; 3, 2, 1 the lower sample rates Layer I,
// II, III. Free format (0), bad (15) and the reserved layer hold 0, which rejects them.
constexpr std::array<std::array<std::int16_t, 16>, 8> Bitrates {{
    {},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
}};

constexpr std::int32_t ReservedRate = 99999;
// Indexed by the version bits, then by the sample-rate index.
constexpr std::array<std::array<std::int32_t, 4>, 4> Frequencies {{
    {11025, 12000, 8000, ReservedRate},
    {0, 0, 0, 0},
    {22050, 24000, 16000, ReservedRate},
    {44100, 48000, 32000, ReservedRate},
}};

// The buffer is 8192 bytes; its last position cannot hold a whole header.
constexpr qsizetype LastPosition = 8190;

std::uint8_t byteAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

std::int32_t frameLength(const MpegHeader& h)
{
    // ISO/IEC 11172-3 2.4.3.1: a Layer I slot is 4 bytes; the other layers count bytes
    // of samples-per-frame / 8 per bit. Padding varies from frame to frame, so only
    // Layer I keeps the first frame's padding, as the average length.
    double length = 0;
    if (h.layer == 3)
        length = (12.0 * h.bitrate / h.frequency + (h.padding ? 1 : 0)) * 4;
    else
        length = samplesPerFrame(h) / 8.0 * h.bitrate / h.frequency;
    return static_cast<std::int32_t>(std::trunc(length));
}

// Decodes the three bytes after the sync; nothing when the header is not valid.
std::optional<MpegHeader> decode(std::uint8_t h1, std::uint8_t h2, std::uint8_t h3)
{
    MpegHeader h;
    h.version = (h1 & 24) >> 3;
    h.layer = (h1 & 6) >> 1;
    h.protectionBit = (h1 & 1) != 0;
    h.bitrate = Bitrates[4 * (h.version & 1) | h.layer][(h2 & 240) >> 4] * 1000;
    h.sampleRateIndex = (h2 & 12) >> 2;
    h.frequency = Frequencies[h.version][h.sampleRateIndex];
    if (h.frequency == ReservedRate || h.frequency == 0 || h.bitrate == 0)
        return std::nullopt;
    h.padding = (h2 & 2) != 0;
    h.privateBit = (h2 & 1) != 0;
    h.channelMode = (h3 & 192) >> 6;
    h.modeExtension = (h3 & 48) >> 4;
    h.copyright = (h3 & 8) != 0;
    h.original = (h3 & 4) != 0;
    h.emphasis = h3 & 3;
    h.frameSize = frameLength(h);
    return h;
}

} // namespace

std::optional<MpegHeader> findMpegHeader(QByteArrayView b)
{
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i <= LastPosition && i + 1 < n) {
        // A sync on a byte boundary, or one shifted by half a byte whose header is then
        // taken from the following whole bytes.
        qsizetype first = -1;
        if (byteAt(b, i) == 0xFF && (byteAt(b, i + 1) & 0xE0) == 0xE0) {
            first = i + 1;
        } else if (i + 2 < n) {
            const int hi = ((byteAt(b, i) & 15) << 4) | (byteAt(b, i + 1) >> 4);
            const int lo = ((byteAt(b, i + 1) & 15) << 4) | (byteAt(b, i + 2) >> 4);
            if (hi == 0xFF && (lo & 0xE0) == 0xE0)
                first = i + 2;
        }
        if (first < 0) {
            ++i;
            continue;
        }
        if (i == LastPosition || first + 2 >= n)
            return std::nullopt;
        if (auto header = decode(byteAt(b, first), byteAt(b, first + 1), byteAt(b, first + 2))) {
            header->offset = i;
            return header;
        }
        i += 5;
    }
    return std::nullopt;
}

int samplesPerFrame(const MpegHeader& h)
{
    if (h.layer == 3)
        return 384;
    if (h.layer == 1 && h.version != 3)
        return 576;
    return 1152;
}

QString versionText(std::uint8_t version)
{
    static const std::array<const char*, 4> texts {"MPEG 2.5", "", "MPEG 2.0", "MPEG 1.0"};
    return version < 4 ? QString::fromLatin1(texts[version]) : QString();
}

QString layerText(std::uint8_t layer)
{
    static const std::array<const char*, 4> texts {"", "Layer III", "Layer II", "Layer I"};
    return layer < 4 ? QString::fromLatin1(texts[layer]) : QString();
}

QString channelModeText(std::uint8_t mode)
{
    static const std::array<const char*, 4> texts {
        "Stereo", "Joint Stereo", "Dual Channel (2 Mono channels)", "Single Channel (Mono)"};
    return mode < 4 ? QString::fromLatin1(texts[mode]) : QString();
}

QString emphasisText(std::uint8_t emphasis)
{
    static const std::array<const char*, 4> texts {"None", "50/15 ms", "reserved", "CIT J.17"};
    return emphasis < 4 ? QString::fromLatin1(texts[emphasis]) : QString();
}

} // namespace kalvo::detail
