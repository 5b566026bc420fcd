/*
 * Holds an ID3v1 record as one byte array and reads and changes its fields in place at fixed
 * offsets. Texts pass through Windows-1252, while track and genre given as text are rounded and
 * range-checked before they become single bytes. The track shares the comment's last two bytes, so
 * writing the comment erases the track: set the comment first, then the track.
 */
#include "media/ID3v1Record.h"
#include "core/text_helpers.h"

#include <cmath>
#include <optional>

#include "media/detail/id3_text.h"
#include "platform/language_lookup.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

struct Span {
    qsizetype offset;
    qsizetype width;
};

constexpr Span spanOf(ID3v1Record::Field field)
{
    switch (field) {
    case ID3v1Record::Field::Title:
        return {3, 30};
    case ID3v1Record::Field::Artist:
        return {33, 30};
    case ID3v1Record::Field::Album:
        return {63, 30};
    case ID3v1Record::Field::Year:
        return {93, 4};
    case ID3v1Record::Field::Comment:
        return {97, 30};
    }
    // Reached only by a value outside the enum; the zero width makes reading give an empty text
    // and writing change nothing.
    return {0, 0};
}

constexpr qsizetype CommentOffset = 97;
constexpr qsizetype TrackMarkerOffset = CommentOffset + 28;
constexpr qsizetype TrackOffset = CommentOffset + 29;
constexpr qsizetype GenreOffset = 127;

// A text that reads as a number, rounded half to even; nothing for other text.
std::optional<double> roundedNumber(const QString& value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return std::nearbyint(number);
}

} // namespace

ID3v1Record::ID3v1Record()
    : m_bytes(Size, '\0')
{
    m_bytes.replace(0, 3, "TAG");
    m_bytes[GenreOffset] = static_cast<char>(NoGenre);
}

ID3v1Record::ID3v1Record(QByteArrayView bytes)
    : ID3v1Record()
{
    // Longer input is turned down too, so the array keeps exactly 128 bytes and the fixed offsets
    // stay valid.
    if (bytes.size() == Size)
        m_bytes = bytes.toByteArray();
}

bool ID3v1Record::hasMarker() const
{
    return m_bytes.first(3).toUpper() == "TAG";
}

QString ID3v1Record::field(Field field) const
{
    const Span span = spanOf(field);
    return decodeWindows1252(QByteArrayView(m_bytes).sliced(span.offset, span.width));
}

void ID3v1Record::setField(Field field, const QString& value)
{
    const Span span = spanOf(field);
    QByteArray bytes = encodeWindows1252(value).left(span.width);
    // Padding makes the replacement as wide as the field, or the fields after it would shift: the
    // year "99" is stored with two blanks.
    bytes.append(QByteArray(span.width - bytes.size(), ' '));
    m_bytes.replace(span.offset, span.width, bytes);
}

bool ID3v1Record::hasTrack() const
{
    return m_bytes[TrackMarkerOffset] == '\0' && m_bytes[TrackOffset] != '\0';
}

QString ID3v1Record::comment() const
{
    const QString text = field(Field::Comment);
    // One character per byte lets the cut at 28 drop just the marker and the track number.
    return cleanString(hasTrack() ? text.first(28) : text);
}

QString ID3v1Record::track() const
{
    return hasTrack() ? QString::number(static_cast<std::uint8_t>(m_bytes[TrackOffset])) : QString();
}

bool ID3v1Record::setTrack(const QString& value)
{
    const auto number = roundedNumber(value);
    // The check follows the rounding, so 255.4 passes as 255 while 255.5 becomes 256 and is
    // refused.
    if (!number || *number < 0 || *number > 255)
        return false;
    m_bytes[TrackMarkerOffset] = '\0';
    // Zero is accepted, but hasTrack then reports no track.
    m_bytes[TrackOffset] = static_cast<char>(static_cast<std::uint8_t>(*number));
    return true;
}

std::uint8_t ID3v1Record::genre() const
{
    return static_cast<std::uint8_t>(m_bytes[GenreOffset]);
}

void ID3v1Record::setGenre(std::uint8_t genre)
{
    m_bytes[GenreOffset] = static_cast<char>(genre);
}

Result<void> ID3v1Record::setGenre(const QString& value)
{
    const auto number = roundedNumber(value);
    // On an error the genre byte keeps its earlier value.
    if (!number || *number < 0 || *number > 255)
        return Error {ErrorCode::Other, {},
            platformMessage(
                QStringLiteral("NotAGenreNumber"), QStringLiteral("Not a genre number: %1"), {value})};
    setGenre(static_cast<std::uint8_t>(*number));
    return {};
}

} // namespace kalvo
