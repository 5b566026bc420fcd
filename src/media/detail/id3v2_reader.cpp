#include "media/detail/id3v2_reader.h"

#include <QHash>

#include "media/detail/ByteCursor.h"
#include "media/detail/id3_text.h"

namespace kalvo::detail {

namespace {

std::uint32_t fromSyncsafe(std::uint32_t value)
{
    return ((value >> 24) & 0x7F) << 21 | ((value >> 16) & 0x7F) << 14 | ((value >> 8) & 0x7F) << 7
        | (value & 0x7F);
}

// ID3v2.3 section 3.2 states the size without itself, ID3v2.4 section 3.2 with itself.
bool skipExtendedHeader(ByteCursor& cursor, std::uint8_t major)
{
    const auto size = cursor.readU32BE();
    if (!size)
        return false;
    if (major >= 4)
        return *size >= 4 && cursor.skip(fromSyncsafe(*size) - 4);
    return cursor.skip(*size);
}

// The frame data without the fields that the frame's format flags add (ID3v2.3 section
// 3.3.1, ID3v2.4 section 4.1.2); nothing for compressed or encrypted data, which holds no
// readable text.
std::optional<QByteArray> frameData(QByteArrayView raw, std::uint8_t format, const ID3v2Header& header)
{
    ByteCursor cursor(raw);
    if (header.major >= 4) {
        if (format & 0x0C)
            return std::nullopt;
        if ((format & 0x40) && !cursor.skip(1))
            return std::nullopt;
        if ((format & 0x01) && !cursor.skip(4))
            return std::nullopt;
        const QByteArrayView rest = *cursor.readBytes(cursor.remaining());
        if ((format & 0x02) || header.unsynchronised())
            return removeUnsynchronisation(rest);
        return rest.toByteArray();
    }
    if (format & 0xC0)
        return std::nullopt;
    if ((format & 0x20) && !cursor.skip(1))
        return std::nullopt;
    return cursor.readBytes(cursor.remaining())->toByteArray();
}

// ID3v2.2 section 3.2: a three-letter id and a three-byte size, and no flags.
constexpr qsizetype Version2IdLength = 3;
constexpr qsizetype Version2HeaderLength = 6;

bool holdsText(const FrameTable& frames, const QString& id)
{
    const auto it = frames.constFind(id);
    if (it == frames.cend())
        return false;
    // A comment's slot counts only with a text, so that an empty comment lets a later one in.
    return id == u"COMM" ? !it->text.isEmpty() : !(it->content.isEmpty() && it->text.isEmpty());
}

QString genreOf(const QString& text)
{
    const qsizetype close = text.indexOf(u')');
    if (text.startsWith(u'(') && close > 0)
        return text.sliced(1, close - 1);
    return text;
}

} // namespace

std::optional<ID3v2Header> parseID3v2Header(QByteArrayView bytes)
{
    ByteCursor cursor(bytes);
    const auto id = cursor.readBytes(3);
    const auto major = cursor.readU8();
    const auto revision = cursor.readU8();
    const auto flags = cursor.readU8();
    const auto size = cursor.readU32BE();
    if (!id || *id != "ID3" || !major || !revision || !flags || !size)
        return std::nullopt;
    // Each size byte is weighted by 7 bits without masking its top bit, as the tags this
    // program wrote were read; a stated size is bounded by the file when read.
    const std::uint32_t s = *size;
    const qint64 tagSize = qint64((s >> 24) & 0xFF) * (1 << 21) + qint64((s >> 16) & 0xFF) * (1 << 14)
        + qint64((s >> 8) & 0xFF) * (1 << 7) + (s & 0xFF);
    return ID3v2Header {*major, *flags, tagSize};
}

namespace {

// Walks the frames of a tag body in file order and hands each readable one to `visit`.
template<typename Visit> void walkFrames(QByteArrayView body, const ID3v2Header& header, Visit visit)
{
    if (header.compressed())
        return;
    QByteArray resynchronised;
    if (header.major < 4 && header.unsynchronised()) {
        resynchronised = removeUnsynchronisation(body);
        body = resynchronised;
    }
    ByteCursor cursor(body.first(std::min<qint64>(body.size(), header.size)));
    if (header.hasExtendedHeader() && !skipExtendedHeader(cursor, header.major))
        return;
    const bool version2 = header.major == 2;
    const qsizetype idLength = version2 ? Version2IdLength : 4;
    while (cursor.remaining() >= (version2 ? Version2HeaderLength : 10)) {
        const QByteArrayView idBytes = *cursor.readBytes(idLength);
        // Padding, or the footer of a tag appended at the end of a file.
        if (idBytes.contains('\0') || idBytes.startsWith("3DI"))
            break;
        std::uint32_t size = 0;
        std::uint8_t format = 0;
        if (version2) {
            const QByteArrayView sizeBytes = *cursor.readBytes(3);
            for (const char byte : sizeBytes)
                size = size << 8 | static_cast<std::uint8_t>(byte);
        } else {
            size = *cursor.readU32BE();
            if (header.major >= 4)
                size = fromSyncsafe(size);
            cursor.skip(1);
            format = *cursor.readU8();
        }
        const auto raw = cursor.readBytes(size);
        // A frame that claims more than the tag holds is damaged; what came before stays.
        if (!raw)
            break;
        visit(QString::fromLatin1(idBytes), *raw, format);
    }
}

} // namespace

std::vector<RawFrame> listID3v2Frames(QByteArrayView body, const ID3v2Header& header)
{
    std::vector<RawFrame> frames;
    walkFrames(body, header, [&](const QString& id, QByteArrayView raw, std::uint8_t format) {
        if (auto data = frameData(raw, format, header))
            frames.push_back(RawFrame {id, std::move(*data)});
    });
    return frames;
}

void readID3v2Frames(QByteArrayView body, const ID3v2Header& header, FrameTable& frames, QString& genre)
{
    walkFrames(body, header, [&](const QString& ownId, QByteArrayView raw, std::uint8_t format) {
        const QString id = header.major == 2 ? version3IdOf(ownId) : ownId;
        if (id.isEmpty() || holdsText(frames, id))
            return;
        const auto data = frameData(raw, format, header);
        if (!data)
            return;
        const QString text = frameText(id, *data);
        frames.insert(id, FrameEntry {*data, text});
        if (id == u"TCON")
            genre = genreOf(text);
    });
    // ID3v2.4 replaced the year frame by the recording time (ID3v2.4 frames section 4.2.5),
    // whose first four characters are the year.
    const auto recorded = frames.constFind(QStringLiteral("TDRC"));
    if (header.major >= 4 && recorded != frames.cend() && !holdsText(frames, QStringLiteral("TYER")))
        frames.insert(QStringLiteral("TYER"), FrameEntry {{}, recorded->text.left(4)});
}

QString version3IdOf(QStringView version2Id)
{
    static const QHash<QString, QString> ids {{"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"},
        {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"},
        {"MLL", "MLLT"}, {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"},
        {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"},
        {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"},
        {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"},
        {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"},
        {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"},
        {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"},
        {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"},
        {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"}};
    return ids.value(version2Id.toString());
}

QByteArray removeUnsynchronisation(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        if (bytes[i] == '\xFF' && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

} // namespace kalvo::detail
