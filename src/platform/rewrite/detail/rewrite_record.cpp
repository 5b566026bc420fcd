#include "platform/rewrite/detail/rewrite_record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace kalvo::detail {

namespace {

// Long and unlike anything a song begins or ends with; the checksum does the rest.
constexpr char HeaderMagic[] = "\xff"
                               "Kalvo cut save\n";
constexpr char TrailerMagic[] = "\xff"
                                "Kalvo save end\n";
constexpr qsizetype MagicSize = 16;
constexpr qsizetype SumSize = 8;
// A header keeps a shorter checksum of itself, to make room for where the song ended: its magic
// already tells it from a song's bytes.
constexpr qsizetype HeaderSumSize = 4;
// The fields of a record an earlier version wrote, which a save still finishes where it lies,
// and those of the present one, which the earlier fields begin.
constexpr qint64 FieldsOfEarlierHeader = MagicSize + IdSize + 2 * 8;
constexpr qint64 FieldsOfHeader = FieldsOfEarlierHeader + 8 + HeaderEndSumSize;
constexpr qint64 FieldsOfEarlierTrailer
    = MagicSize + IdSize + 8 + 6 * 8 + 4 * 8 + 2 * (8 + HeaderSize) + SumSize;
constexpr qint64 FieldsOfTrailer = FieldsOfEarlierTrailer + 8 + 2 * SumSize + 8;

static_assert(sizeof HeaderMagic - 1 == MagicSize && sizeof TrailerMagic - 1 == MagicSize);
static_assert(MagicSize + IdSize == TrailerLeadSize);
static_assert(FieldsOfEarlierHeader + SumSize <= HeaderSize && FieldsOfHeader + HeaderSumSize == HeaderSize);
static_assert(FieldsOfTrailer + SumSize <= TrailerSize);
// The header's state, in one field of eight bytes: its stage in the lowest byte, the count of
// placed pieces done in the next, and where the copy of the trailer lies, in units of eight
// bytes, in the six above them (0 where the save keeps none). A header an earlier version wrote
// holds the first two alone, each below the room the next takes.
constexpr int PlacedDoneShift = 8;
constexpr int CopyAtShift = 16;
constexpr qint64 CopyAtUnit = 8;

// The last field of a trailer: what kind of save wrote it, one bit each.
constexpr quint64 WritesOverFlag = 1;
constexpr quint64 FirstBytesLostFlag = 2;
constexpr quint64 SaveBytesKeptFlag = 4;
constexpr quint64 KeepsCopyFlag = 8;
constexpr quint64 AllTrailerFlags = 15;

QByteArray sumOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(SumSize);
}

// Every save encodes its record a few times over: the fields go in eight bytes at a time, into
// room taken once.
void appendNumber(QByteArray& bytes, quint64 value)
{
    char little[8];
    for (int i = 0; i < 8; ++i)
        little[i] = char(value >> (8 * i));
    bytes.append(little, 8);
}

// `bytes` in a field of `size` bytes, zeros after them.
void appendPadded(QByteArray& fields, const QByteArray& bytes, qsizetype size)
{
    const qsizetype count = std::min(size, bytes.size());
    fields.append(bytes.constData(), count);
    fields.append(size - count, '\0');
}

// Reads the fields in order; a read past the end marks the whole read failed.
class FieldCursor final {
public:
    explicit FieldCursor(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    qint64 number()
    {
        const QByteArrayView b = take(8);
        quint64 value = 0;
        for (qsizetype i = 0; i < b.size(); ++i)
            value |= quint64(uchar(b[i])) << (8 * i);
        return qint64(value);
    }
    QByteArrayView take(qsizetype count)
    {
        if (m_position + count > m_bytes.size()) {
            m_failed = true;
            return {};
        }
        const QByteArrayView bytes = m_bytes.sliced(m_position, count);
        m_position += count;
        return bytes;
    }
    void fail() { m_failed = true; }
    bool failed() const { return m_failed; }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    bool m_failed = false;
};

// The fields before the checksum, and whether the checksum and the zeros after it hold.
std::optional<QByteArrayView> checkedFields(
    QByteArrayView bytes, const char* magic, qint64 fields, qint64 size, qsizetype sumSize = SumSize)
{
    if (bytes.size() != size || std::memcmp(bytes.data(), magic, MagicSize) != 0)
        return std::nullopt;
    const QByteArrayView body = bytes.first(fields);
    const QByteArrayView rest = bytes.sliced(fields + sumSize);
    if (bytes.sliced(fields, sumSize) != sumOf(body).left(sumSize)
        || !std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; }))
        return std::nullopt;
    return body;
}

QByteArray sealed(QByteArray fields, qint64 size, qsizetype sumSize = SumSize)
{
    fields.append(sumOf(fields).left(sumSize));
    fields.append(size - fields.size(), '\0');
    return fields;
}

// A field of first bytes: its length, and room for HeaderSize bytes; nothing read where the
// length does not fit.
QByteArray firstBytesField(FieldCursor& cursor)
{
    const qint64 size = cursor.number();
    const QByteArrayView room = cursor.take(HeaderSize);
    if (size < 0 || size > room.size()) {
        cursor.fail();
        return {};
    }
    return room.first(size).toByteArray();
}

timespec timeOf(FieldCursor& cursor)
{
    const qint64 seconds = cursor.number();
    return {time_t(seconds), long(cursor.number())};
}

// No file comes near this size; a field beyond it is none of ours, and sums of fields stay
// far from an overflow.
constexpr qint64 FieldLimit = qint64(1) << 60;

bool planHolds(const RewritePlan& plan)
{
    const qint64 firstSize = std::min(HeaderSize, plan.newSize);
    const qint64 entries = plan.pieceCount + plan.placedCount;
    const bool common
        = (plan.stage == RewritePlan::Stage::Prepared || plan.stage == RewritePlan::Stage::Copied)
        && plan.oldSize >= 0 && plan.newSize >= 0 && plan.trailerStart < FieldLimit
        && plan.stagingStart >= std::max({plan.oldSize, plan.newSize, HeaderSize}) && plan.pieceCount >= 0
        && plan.placedCount >= 0 && entries <= MaxPieces && plan.firstBytes.size() == firstSize
        && plan.oldFirstBytes.size() == std::min(HeaderSize, plan.oldSize);
    if (!common)
        return false;
    if (plan.keepsCopy)
        return plan.stagingStart % CopyAtUnit == 0 && plan.tableStart == plan.stagingStart
            && plan.trailerStart % TrailerSize == 0 && plan.trailerStart >= plan.stagedFrom();
    return plan.tableStart >= plan.stagingStart && plan.trailerStart >= plan.tableStart
        && plan.trailerStart == trailerStartAfter(plan.tableEnd());
}

void appendTrailerFields(QByteArray& fields, const RewritePlan& plan)
{
    fields.append(plan.id);
    appendNumber(fields, quint64(plan.stage));
    for (const qint64 value :
        {plan.oldSize, plan.newSize, plan.stagingStart, plan.tableStart, plan.pieceCount, plan.trailerStart})
        appendNumber(fields, quint64(value));
    for (const timespec& time : {plan.accessTime, plan.modificationTime}) {
        appendNumber(fields, quint64(time.tv_sec));
        appendNumber(fields, quint64(time.tv_nsec));
    }
    for (const QByteArray* first : {&plan.firstBytes, &plan.oldFirstBytes}) {
        appendNumber(fields, quint64(first->size()));
        appendPadded(fields, *first, HeaderSize);
    }
    appendPadded(fields, plan.tableSum, SumSize);
}

// The fields that a record of an earlier version holds too; false where they do not fit.
bool readTrailerFields(FieldCursor& cursor, RewritePlan& plan)
{
    plan.id = cursor.take(IdSize).toByteArray();
    plan.stage = RewritePlan::Stage(cursor.number());
    plan.oldSize = cursor.number();
    plan.newSize = cursor.number();
    plan.stagingStart = cursor.number();
    plan.tableStart = cursor.number();
    plan.pieceCount = cursor.number();
    plan.trailerStart = cursor.number();
    plan.accessTime = timeOf(cursor);
    plan.modificationTime = timeOf(cursor);
    plan.firstBytes = firstBytesField(cursor);
    plan.oldFirstBytes = firstBytesField(cursor);
    plan.tableSum = cursor.take(SumSize).toByteArray();
    return !cursor.failed();
}

bool pieceWithin(const RewritePiece& piece, qint64 newSize)
{
    return piece.length >= 0 && piece.length <= newSize && piece.target >= 0
        && piece.target <= newSize - piece.length;
}

} // namespace

qint64 trailerStartAfter(qint64 tableEnd)
{
    return (tableEnd + TrailerSize - 1) / TrailerSize * TrailerSize;
}

QByteArray encodeTrailer(const RewritePlan& plan)
{
    QByteArray fields;
    fields.reserve(TrailerSize);
    fields.append(TrailerMagic, MagicSize);
    appendTrailerFields(fields, plan);
    appendNumber(fields, quint64(plan.placedCount));
    appendPadded(fields, plan.oldEndSum, SumSize);
    appendPadded(fields, plan.newEndSum, SumSize);
    appendNumber(fields,
        (plan.writesOver ? WritesOverFlag : 0)
            | (plan.writtenOverLeft.firstBytesLost ? FirstBytesLostFlag : 0)
            | (plan.writtenOverLeft.saveBytesKept ? SaveBytesKeptFlag : 0)
            | (plan.keepsCopy ? KeepsCopyFlag : 0));
    return sealed(fields, TrailerSize);
}

std::optional<RewritePlan> decodeTrailer(QByteArrayView bytes)
{
    // A reader asks of the last bytes of every song; nearly none begin as a trailer.
    if (!bytes.startsWith(QByteArrayView(TrailerMagic, MagicSize)))
        return std::nullopt;
    RewritePlan plan;
    if (const auto body = checkedFields(bytes, TrailerMagic, FieldsOfTrailer, TrailerSize)) {
        FieldCursor cursor(body->sliced(MagicSize));
        if (!readTrailerFields(cursor, plan))
            return std::nullopt;
        plan.placedCount = cursor.number();
        plan.oldEndSum = cursor.take(SumSize).toByteArray();
        plan.newEndSum = cursor.take(SumSize).toByteArray();
        const quint64 flags = quint64(cursor.number());
        if (flags & ~AllTrailerFlags)
            return std::nullopt;
        plan.writesOver = flags & WritesOverFlag;
        plan.writtenOverLeft = {bool(flags & FirstBytesLostFlag), bool(flags & SaveBytesKeptFlag)};
        plan.keepsCopy = flags & KeepsCopyFlag;
    } else if (const auto earlier = checkedFields(bytes, TrailerMagic, FieldsOfEarlierTrailer, TrailerSize)) {
        FieldCursor cursor(earlier->sliced(MagicSize));
        if (!readTrailerFields(cursor, plan))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!planHolds(plan))
        return std::nullopt;
    return plan;
}

QByteArray encodeHeader(const HeaderFields& header)
{
    QByteArray fields;
    fields.reserve(HeaderSize);
    fields.append(HeaderMagic, MagicSize);
    fields.append(header.id);
    const quint64 copyUnits = header.copyAt < 0 ? 0 : quint64(header.copyAt / CopyAtUnit);
    appendNumber(fields,
        quint64(header.stage) | quint64(header.placedDone) << PlacedDoneShift | copyUnits << CopyAtShift);
    appendNumber(fields, quint64(header.fileSize));
    appendNumber(fields, quint64(header.oldSize));
    appendPadded(fields, header.endSum, HeaderEndSumSize);
    return sealed(fields, HeaderSize, HeaderSumSize);
}

std::optional<HeaderFields> decodeHeader(QByteArrayView bytes)
{
    auto body = checkedFields(bytes, HeaderMagic, FieldsOfHeader, HeaderSize, HeaderSumSize);
    const bool earlier = !body;
    if (earlier)
        body = checkedFields(bytes, HeaderMagic, FieldsOfEarlierHeader, HeaderSize);
    if (!body)
        return std::nullopt;
    FieldCursor cursor(body->sliced(MagicSize));
    HeaderFields header;
    header.id = cursor.take(IdSize).toByteArray();
    const quint64 state = quint64(cursor.number());
    header.stage = HeaderFields::Stage(state & 0xFF);
    header.placedDone = qint64((state >> PlacedDoneShift) & 0xFF);
    const quint64 copyUnits = state >> CopyAtShift;
    header.copyAt = copyUnits == 0 ? -1 : qint64(copyUnits) * CopyAtUnit;
    header.fileSize = cursor.number();
    if (!earlier) {
        header.oldSize = cursor.number();
        header.endSum = cursor.take(HeaderEndSumSize).toByteArray();
    }
    if ((header.stage != HeaderFields::Stage::Prepared && header.stage != HeaderFields::Stage::Staged)
        || header.placedDone > MaxPieces || header.fileSize < 0 || header.fileSize >= FieldLimit
        || header.oldSize < -1 || header.oldSize >= FieldLimit || header.copyAt >= header.fileSize)
        return std::nullopt;
    return header;
}

bool beginsAsHeader(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(HeaderMagic, MagicSize));
}

QByteArray trailerLead(QByteArrayView id)
{
    return QByteArray(TrailerMagic, MagicSize) + id.toByteArray();
}

qsizetype lastTrailerBeginning(QByteArrayView bytes, qsizetype from)
{
    // A reader looks through the last bytes of every song: the magic's second byte, found by
    // the system's search for one byte, is rare in audio, where its first is common.
    const char* data = bytes.data();
    for (qsizetype last = std::min(from, bytes.size() - MagicSize); last >= 0;) {
        const void* found = ::memrchr(data + 1, TrailerMagic[1], std::size_t(last + 1));
        if (found == nullptr)
            return -1;
        const qsizetype at = static_cast<const char*>(found) - data - 1;
        if (std::memcmp(data + at, TrailerMagic, MagicSize) == 0)
            return at;
        last = at - 1;
    }
    return -1;
}

std::vector<RewritePiece> piecesWithBytes(const std::vector<RewritePiece>& pieces)
{
    std::vector<RewritePiece> with;
    std::copy_if(
        pieces.begin(), pieces.end(), std::back_inserter(with), [](const auto& p) { return p.length > 0; });
    return with;
}

QByteArray encodeTable(const PieceTable& pieces)
{
    QByteArray table;
    table.reserve(qsizetype(pieces.staged.size() + pieces.placed.size()) * TableEntrySize);
    for (const auto* list : {&pieces.staged, &pieces.placed}) {
        for (const RewritePiece& piece : *list) {
            appendNumber(table, quint64(piece.target));
            appendNumber(table, quint64(piece.source));
            appendNumber(table, quint64(piece.length));
        }
    }
    return table;
}

QByteArray tableSumOf(QByteArrayView table)
{
    return sumOf(table);
}

QByteArray endSumOf(QByteArrayView lastBytes)
{
    // Every save takes it, of a few dozen bytes: a plain 64-bit FNV-1a, which tells two songs'
    // last bytes apart as well as a cryptographic sum would where nobody forges them, at a
    // tenth of the cost.
    quint64 hash = 0xcbf29ce484222325u;
    for (const char c : lastBytes)
        hash = (hash ^ uchar(c)) * 0x100000001b3u;
    QByteArray sum;
    appendNumber(sum, hash);
    return sum;
}

std::optional<PieceTable> decodeTable(QByteArrayView table, const RewritePlan& plan)
{
    if (table.size() != plan.tableSize() || tableSumOf(table) != plan.tableSum)
        return std::nullopt;
    FieldCursor cursor(table);
    PieceTable pieces;
    for (qint64 i = 0; i < plan.pieceCount + plan.placedCount; ++i) {
        const RewritePiece piece {cursor.number(), cursor.number(), cursor.number()};
        const bool staged = i < plan.pieceCount;
        // A placed piece lies clear of the header, which is written over the file's first bytes
        // while the pieces are placed.
        const bool sourceHolds = staged
            ? piece.source >= plan.stagedFrom() && piece.source <= plan.stagedTo() - piece.length
            : piece.source >= HeaderSize && piece.target >= HeaderSize
                && piece.source <= plan.oldSize - piece.length;
        if (!pieceWithin(piece, plan.newSize) || !sourceHolds)
            return std::nullopt;
        (staged ? pieces.staged : pieces.placed).push_back(piece);
    }
    // The placed pieces are copied one after another, where a reader of the file as they leave
    // it reads them all at once, and one cut off is copied again: none may read where it, or one
    // before it, writes.
    const auto overlapping = [](const RewritePiece& a, qint64 at, qint64 length) {
        return at < a.target + a.length && a.target < at + length;
    };
    for (std::size_t i = 0; i < pieces.placed.size(); ++i) {
        const RewritePiece& piece = pieces.placed[i];
        for (std::size_t j = 0; j <= i && piece.length > 0; ++j) {
            if (overlapping(pieces.placed[j], piece.source, piece.length))
                return std::nullopt;
        }
    }
    // A save never puts two pieces in one place, which would leave it to the order of the
    // copies which of them a byte ends with.
    std::vector<RewritePiece> sorted = piecesWithBytes(pieces.staged);
    const std::vector<RewritePiece> placed = piecesWithBytes(pieces.placed);
    sorted.insert(sorted.end(), placed.begin(), placed.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].target < sorted[i - 1].target + sorted[i - 1].length)
            return std::nullopt;
    }
    return pieces;
}

QByteArray newRewriteId()
{
    QByteArray id(IdSize, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), IdSize / 4);
    return id;
}

} // namespace kalvo::detail
