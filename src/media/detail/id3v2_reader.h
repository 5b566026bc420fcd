#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QMap>
#include <QString>

namespace kalvo::detail {

// The 10-byte ID3v2 header (ID3v2.3 section 3.1).
struct ID3v2Header final {
    std::uint8_t major = 0;
    std::uint8_t flags = 0;
    // Bytes after the header, as the header states them.
    qint64 size = 0;

    bool unsynchronised() const { return (flags & 0x80) != 0; }
    // ID3v2.2 section 3.1 gives the flag compression instead: no scheme for it was ever
    // settled on, so the frames of such a tag are not read.
    bool hasExtendedHeader() const { return major >= 3 && (flags & 0x40) != 0; }
    bool compressed() const { return major == 2 && (flags & 0x40) != 0; }
    // ID3v2.4 section 3.4: a footer of 10 bytes follows the frames.
    bool hasFooter() const { return major >= 4 && (flags & 0x10) != 0; }
    // Header, frames, padding and footer: where the audio data begins.
    qint64 totalLength() const { return 10 + size + (hasFooter() ? 10 : 0); }
};

// One entry of the frame table: the content of the frame as read (after undoing
// unsynchronisation and dropping the grouping and length fields) and its plain text.
// A value set by the program has text only.
struct FrameEntry final {
    QByteArray content;
    QString text;
};
using FrameTable = QMap<QString, FrameEntry>;

// A file begins with a few tags at most; more are bytes that merely look like them.
inline constexpr int MostLeadingTags = 8;

// Nothing unless `bytes` begins with a whole header whose identifier is "ID3" in exact case.
std::optional<ID3v2Header> parseID3v2Header(QByteArrayView bytes);

// Reads the frames of the tag body (the bytes after the header, at most `size`) into the
// table; the first frame of an id with a text wins. An ID3v2.2 frame goes in under its
// ID3v2.3 id, and one without such an id not at all. `genre` takes the genre of the first
// "TCON" frame read: the number in "(17)Rock", else the whole text.
void readID3v2Frames(QByteArrayView body, const ID3v2Header& header, FrameTable& frames, QString& genre);

// One frame of a tag as it stands in the file: its id and its data
// (unsynchronisation undone, grouping and length fields dropped).
struct RawFrame final {
    QString id;
    QByteArray data;
};

// Every frame of the tag body in file order, also several of one id, under the id the tag
// gives it (three letters in an ID3v2.2 tag). Compressed and encrypted frames, which cannot
// be read, are left out.
std::vector<RawFrame> listID3v2Frames(QByteArrayView body, const ID3v2Header& header);

// The ID3v2.3 id of an ID3v2.2 frame id (ID3v2.2 section 4), "TT2" giving "TIT2"; "" for the
// encrypted meta frame, which ID3v2.3 dropped, for the linked information, whose ids of the
// frames it links ID3v2.3 made four letters long, and for an id ID3v2.2 does not declare.
// The frames keep their layout in ID3v2.3 but for the picture, whose image format became a
// MIME type (ID3v2.3 section 4.15).
QString version3IdOf(QStringView version2Id);

// Bytes with every 0xFF 0x00 turned back into 0xFF (ID3v2.3 section 5).
QByteArray removeUnsynchronisation(QByteArrayView bytes);

} // namespace kalvo::detail
