#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

namespace kalvo::detail {

// The fields of one MPEG audio frame header (ISO/IEC 11172-3 section 2.4.2.3, with the
// lower sampling frequencies of ISO/IEC 13818-3 and the unofficial MPEG 2.5 extension).
struct MpegHeader final {
    std::uint8_t version = 0; // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    std::uint8_t layer = 0; // 1 Layer III, 2 Layer II, 3 Layer I
    bool protectionBit = false;
    std::int32_t bitrate = 0; // bit/s
    std::int32_t frequency = 0; // Hz
    int sampleRateIndex = 0;
    bool padding = false;
    bool privateBit = false;
    std::uint8_t channelMode = 0;
    std::uint8_t modeExtension = 0;
    bool copyright = false;
    bool original = false;
    std::uint8_t emphasis = 0;
    std::int32_t frameSize = 0;
    // Index of the first byte of the candidate in the searched buffer.
    qsizetype offset = 0;
};

// The first valid header among the first 8191 positions of `buffer`, or nothing.
std::optional<MpegHeader> findMpegHeader(QByteArrayView buffer);

// Audio samples per frame: 384 for Layer I, 1152 for Layer II and MPEG 1 Layer III, 576
// for Layer III at the lower sample rates.
int samplesPerFrame(const MpegHeader& header);

QString versionText(std::uint8_t version);
QString layerText(std::uint8_t layer);
QString channelModeText(std::uint8_t mode);
QString emphasisText(std::uint8_t emphasis);

} // namespace kalvo::detail
