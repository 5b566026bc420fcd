#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo {

// The 128-byte ID3v1 record at the end of an MP3 file, one Windows-1252 character per byte:
// "TAG", title, artist, album (30 bytes each), year (4), comment (30; ID3v1.1 keeps a track
// number in its last byte after a NUL), genre number (1).
class ID3v1Record final {
public:
    enum class Field { Title, Artist, Album, Year, Comment };
    static constexpr qsizetype Size = 128;
    static constexpr std::uint8_t NoGenre = 255;

    // An empty record: no texts, no track, no genre.
    ID3v1Record();
    // The last 128 bytes of a file, whatever they hold; shorter input gives an empty record.
    explicit ID3v1Record(QByteArrayView bytes);

    const QByteArray& bytes() const { return m_bytes; }
    // The marker, compared without regard to letter case.
    bool hasMarker() const;

    // The field as stored, padding included.
    QString field(Field field) const;
    // Cut to the field's width and padded with blanks.
    void setField(Field field, const QString& value);

    // ID3v1.1: byte 28 of the comment NUL and byte 29 not NUL make byte 29 the track.
    bool hasTrack() const;
    QString comment() const;
    QString track() const;
    // A number that rounds to 0 to 255 becomes the track; anything else changes nothing.
    bool setTrack(const QString& value);

    std::uint8_t genre() const;
    void setGenre(std::uint8_t genre);
    // Text that reads as a number rounding to 0 to 255, else an Error.
    Result<void> setGenre(const QString& value);

private:
    QByteArray m_bytes;
};

} // namespace kalvo
