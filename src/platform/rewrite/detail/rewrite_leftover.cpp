#include "platform/rewrite/detail/rewrite_leftover.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <QSet>

#include "platform/file_system.h"
#include "platform/rewrite/detail/end_tags.h"

namespace kalvo::detail {

namespace {

// A header of ours in the file: at its start, or right after the tags a tool put there.
struct FoundHeader final {
    // -1 where none lies there.
    qint64 at = -1;
    // Nothing where the bytes there only begin as a header.
    std::optional<HeaderFields> fields;
};

// Where a cut-off save's header and trailer lie in a file.
struct FoundRecord final {
    // The header with the trailer's id, wherever it lies, or bytes that begin as a header but
    // hold none where the trailer says its save's file begins; -1 where the record has none.
    qint64 headerAt = -1;
    std::optional<HeaderFields> header;
    // Where the trailer lies; for a record found by its copy, where it lay before the file's end
    // was cut.
    qint64 trailerAt = -1;
    RewritePlan plan;
    // Whether the trailer went with the file's end, or was never written, and the copy of it right
    // after the song, which the header or a search led to, tells the record.
    bool byCopy = false;
    // Where what the save put past the song ends in the file now: the trailer's end, or where
    // another program cut the file.
    qint64 ownedEnd = -1;

    // Where the file that the save wrote begins now, as the trailer tells it from where it lies:
    // a tool that puts a longer or a shorter tag before the song moves all that follows alike,
    // and one that appends its tags moves nothing before them. It lies before the file's start
    // where a tool shortened the tags there.
    qint64 base() const { return trailerAt - plan.trailerStart; }
    // Whether the header is the trailer's own and lies where that save put it.
    bool headerBelongs() const
    {
        return header && headerAt == base() && header->id == plan.id && header->fileSize == plan.fileSize();
    }
    // Whether the record lies last, where its save wrote it: the record of the file's latest
    // save, which finishing or cutting back sets right first. A save that keeps a copy of its
    // trailer ends the file with the copy's table until the trailer is in.
    bool inPlace(qint64 size) const
    {
        return base() == 0 && (byCopy ? size == plan.stagedFrom() : trailerAt == size - TrailerSize);
    }
    // The song's size, the new contents' where it holds them once set right, else the old.
    qint64 songSize(bool holdsNew) const { return holdsNew ? plan.newSize : plan.oldSize; }
    // Where that song ends in the file now.
    qint64 songEnd(bool holdsNew) const { return base() + songSize(holdsNew); }
};

// What finishing a record does whose header, where it has one, is its trailer's own: its kind,
// and the pieces still to be copied, where they lie in the file.
struct Finishing final {
    Leftover::Kind kind;
    PieceTable pieces;
    bool headerOverFirst = false;
};

// A header and a trailer that disagree, or a table that does not hold: nothing can finish it.
Finishing unfinishable()
{
    return Finishing {Leftover::Kind::Damaged, {}, false};
}

// Whether a save of this file could have left the trailer `plan` at `trailerAt`, where the ID3v2
// tags at the file's start end at `leadingTagsEnd`. A tool may put a longer tag before the
// song, or one before a header that no tool takes for a tag, which moves the song's start no
// further on than where the tags now end; it may shorten or take away the tag that the song in
// place began with (the new contents where the trailer says Copied, else the old), which moves
// it back by that tag's length at most. That the song ends past those tags, and so its trailer,
// is told once it is known which contents it holds.
bool couldHaveLeft(const RewritePlan& plan, qint64 trailerAt, qint64 leadingTagsEnd)
{
    const qint64 base = trailerAt - plan.trailerStart;
    const bool copied = plan.stage == RewritePlan::Stage::Copied;
    const qint64 shortened = id3v2TagLength(copied ? plan.firstBytes : plan.oldFirstBytes);
    return base >= -shortened && base <= leadingTagsEnd;
}

// The pieces the record's table lists, where they lie in the file now; nothing where the table
// does not hold.
Result<std::optional<PieceTable>> tableOf(const ByteSource& file, const FoundRecord& found)
{
    const auto table = file.readAt(found.base() + found.plan.tableStart, found.plan.tableSize());
    if (!table)
        return table.error();
    auto pieces = decodeTable(*table, found.plan);
    if (pieces) {
        for (auto* list : {&pieces->placed, &pieces->staged}) {
            for (RewritePiece& piece : *list) {
                piece.target += found.base();
                piece.source += found.base();
            }
        }
    }
    return pieces;
}

// Whether the `length` bytes at `a` and those at `b` are the same, read a block at a time.
Result<bool> sameBytes(const ByteSource& file, qint64 a, qint64 b, qint64 length)
{
    constexpr qint64 Block = 1 << 20;
    for (qint64 done = 0; done < length; done += Block) {
        const qint64 count = std::min(Block, length - done);
        const auto first = file.readAt(a + done, count);
        if (!first)
            return first.error();
        const auto second = file.readAt(b + done, count);
        if (!second)
            return second.error();
        if (first->size() != count || *first != *second)
            return false;
    }
    return true;
}

// What is left of a staged piece: from where past the header's place, which the first bytes
// fill last, it is copied, and how much of its staged copy the cut spared.
struct PieceLeft final {
    qint64 from = 0;
    qint64 kept = 0;
};

PieceLeft pieceLeft(const FoundRecord& found, const RewritePiece& piece, qint64 headerEnd)
{
    const qint64 from = std::clamp<qint64>(headerEnd - piece.target, 0, piece.length);
    return {from, std::clamp<qint64>(found.ownedEnd - piece.source, from, piece.length)};
}

// Whether a piece lies where it went, as far as the cut spared its staged copy.
Result<bool> liesInPlace(
    const ByteSource& file, const FoundRecord& found, const RewritePiece& piece, qint64 headerEnd)
{
    const PieceLeft left = pieceLeft(found, piece, headerEnd);
    return sameBytes(file, piece.source + left.from, piece.target + left.from, left.kept - left.from);
}

// Whether the copy of a piece cannot have begun: its first byte past the header's place, where
// a copy cut off begins what it put, is not yet that of its staged copy.
Result<bool> notBegun(const ByteSource& file, const RewritePiece& piece, const PieceLeft& left)
{
    if (left.kept == left.from)
        return false;
    const auto same = sameBytes(file, piece.source + left.from, piece.target + left.from, 1);
    if (!same)
        return same.error();
    return !*same;
}

// Whether no staged piece had begun to be copied: each one's first byte past the header's place
// differs from that of its staged copy, as a copy cut off leaves the bytes it put from the
// piece's start on. One whose staged copy the cut took, or whose first byte is the same, may
// have begun.
Result<bool> beganNone(const ByteSource& file, const FoundRecord& found, const PieceTable& table)
{
    if (!table.placed.empty())
        return false;
    for (const RewritePiece& piece : table.staged) {
        const PieceLeft left = pieceLeft(found, piece, found.headerAt + HeaderSize);
        if (left.from == piece.length)
            continue;
        const auto none = notBegun(file, piece, left);
        if (!none || !*none)
            return none;
    }
    return true;
}

// Where the `length` bytes of a piece, whose first `kept` a staged copy at `staged` holds, lay
// in the old contents and lie there still: the one place where each of those `kept` bytes is the
// same but where copies since (`written`) put others, looked for by EndProofSize of them, and
// where no copy since put anything over the rest; -1 where there is not one such place.
Result<qint64> placeInOld(const ByteSource& file, const FoundRecord& found, qint64 staged, qint64 kept,
    qint64 length, const std::vector<std::pair<qint64, qint64>>& written)
{
    // A few places are told apart by the bytes; more are bytes that repeat, as silence does.
    constexpr int MostPlaces = 16;
    constexpr qint64 MostLooks = 1024;
    // The last EndProofSize of the bytes that are no run of filler, which would lie at every
    // place of such a run.
    QByteArray needle;
    qint64 offset = kept - EndProofSize;
    for (int look = 0; offset >= 0 && look < MostLooks; offset -= EndProofSize, ++look) {
        const auto part = file.readAt(staged + offset, EndProofSize);
        if (!part)
            return part.error();
        if (QSet<char>(part->begin(), part->end()).size() >= EndProofSize / 4) {
            needle = *part;
            break;
        }
    }
    if (needle.size() != EndProofSize)
        return -1;
    const qint64 from = std::max<qint64>(found.base(), 0);
    const qint64 to = found.base() + found.plan.oldSize;
    constexpr qint64 Block = 1 << 20;
    std::vector<qint64> places;
    for (qint64 at = from; at < to; at += Block) {
        const auto block = file.readAt(at, std::min(Block + EndProofSize - 1, to - at));
        if (!block)
            return block.error();
        for (qsizetype i = block->indexOf(needle); i >= 0 && i < Block; i = block->indexOf(needle, i + 1)) {
            const qint64 place = at + i - offset;
            if (place >= from && place + length <= to)
                places.push_back(place);
            if (places.size() > MostPlaces)
                return -1;
        }
    }
    qint64 only = -1;
    for (const qint64 place : places) {
        // The rest lies where no copy since wrote, and the bytes kept are those there, but where
        // a copy since put others.
        bool same = std::none_of(written.begin(), written.end(),
            [&](const auto& range) { return range.first < place + length && place + kept < range.second; });
        for (qint64 at = place; same && at < place + kept;) {
            const auto over = std::find_if(written.begin(), written.end(),
                [at](const auto& range) { return range.first <= at && at < range.second; });
            if (over != written.end()) {
                at = over->second;
                continue;
            }
            qint64 end = place + kept;
            for (const auto& range : written) {
                if (range.first > at)
                    end = std::min(end, range.first);
            }
            const auto equal = sameBytes(file, staged + (at - place), at, end - at);
            if (!equal)
                return equal.error();
            same = *equal;
            at = end;
        }
        if (!same)
            continue;
        if (only >= 0)
            return -1;
        only = place;
    }
    return only;
}

// A save whose first pieces were copied into place and whose others had not begun to be, a
// staged copy of one of those cut short: finished by copying the staged bytes that are left and
// the rest of that piece from where it lies in the old contents, which no copy wrote over yet.
Result<Finishing> finishingFromOld(const ByteSource& file, const FoundRecord& found, PieceTable table)
{
    if (!table.placed.empty())
        return unfinishable();
    const qint64 headerEnd = found.headerAt + HeaderSize;
    std::vector<std::pair<qint64, qint64>> written {{found.headerAt, headerEnd}};
    std::vector<RewritePiece> pieces;
    std::vector<RewritePiece> tail;
    bool copying = true;
    for (const RewritePiece& piece : table.staged) {
        const PieceLeft left = pieceLeft(found, piece, headerEnd);
        if (left.from == piece.length)
            continue;
        if (copying && left.kept == piece.length) {
            const auto placed = liesInPlace(file, found, piece, headerEnd);
            if (!placed)
                return placed.error();
            if (*placed) {
                written.emplace_back(piece.target, piece.target + piece.length);
                continue;
            }
        }
        // Copies go in order: once one had not begun, none after it had.
        copying = false;
        const auto none = notBegun(file, piece, left);
        if (!none)
            return none.error();
        if (!*none)
            return unfinishable();
        pieces.push_back({piece.target, piece.source, left.kept});
        if (left.kept == piece.length)
            continue;
        const auto place = placeInOld(file, found, piece.source, left.kept, piece.length, written);
        if (!place)
            return place.error();
        if (*place < 0)
            return unfinishable();
        if (!tail.empty())
            return unfinishable();
        // The rest goes first, before any copy writes where it lies, one part after another from
        // its end on where it moves further on, so that none writes where itself, or a part
        // still to be copied, lies.
        const qint64 shift = piece.target - *place;
        const qint64 step = std::abs(shift);
        if (step == 0)
            continue;
        for (qint64 from = left.kept; from < piece.length; from += step) {
            const qint64 length = std::min(step, piece.length - from);
            tail.push_back({piece.target + from, *place + from, length});
        }
        if (shift > 0)
            std::reverse(tail.begin(), tail.end());
    }
    if (copying || tail.size() + pieces.size() > std::size_t(MaxPieces / 2))
        return unfinishable();
    tail.insert(tail.end(), pieces.begin(), pieces.end());
    return Finishing {Leftover::Kind::Unfinished, {std::move(tail), {}}, false};
}

Result<Finishing> finishingOf(const ByteSource& file, const FoundRecord& found)
{
    const RewritePlan& plan = found.plan;
    const bool prepared = plan.stage == RewritePlan::Stage::Prepared;
    if (found.headerAt < 0)
        return Finishing {prepared ? Leftover::Kind::Prepared : Leftover::Kind::Copied, {}, false};
    const HeaderFields& header = *found.header;
    if (header.stage == HeaderFields::Stage::Prepared) {
        // The trailer says Copied only once every byte was staged and copied.
        return prepared && header.placedDone == 0 ? Finishing {Leftover::Kind::Prepared, {}, true}
                                                  : unfinishable();
    }
    auto pieces = tableOf(file, found);
    if (!pieces)
        return pieces.error();
    std::optional<PieceTable>& table = pieces.value();
    if (!table || header.placedDone > qint64(table->placed.size()))
        return unfinishable();
    // Where the file's end was cut through its staged bytes, a piece whose staged copy was cut
    // short has to be in place already: copies go in the table's order, each one whole before
    // the next begins, so one whose bytes lie where it went as far as the cut left them is whole
    // there where a piece after it, whose staged copy is whole, lies where it went too.
    std::vector<RewritePiece>& staged = table->staged;
    const auto cut
        = [&found](const RewritePiece& piece) { return piece.source + piece.length > found.ownedEnd; };
    const auto inPlace = [&](const RewritePiece& piece) {
        return liesInPlace(file, found, piece, found.headerAt + HeaderSize);
    };
    const auto lastCut = std::find_if(staged.rbegin(), staged.rend(), cut);
    if (lastCut != staged.rend()) {
        bool laterInPlace = false;
        for (auto later = staged.end() - (lastCut - staged.rbegin()); later != staged.end() && !laterInPlace;
             ++later) {
            // A piece that lies all under the header tells nothing.
            if (later->target + later->length <= found.headerAt + HeaderSize)
                continue;
            const auto placed = inPlace(*later);
            if (!placed)
                return placed.error();
            laterInPlace = *placed;
        }
        // Where none had begun, the old contents are whole, and the save is undone; where those
        // before one had been copied and the rest had not begun, the save is finished, from the
        // old contents where they still hold what the cut took of a staged copy.
        if (!laterInPlace) {
            const auto none = beganNone(file, found, *table);
            if (!none)
                return none.error();
            if (*none)
                return Finishing {Leftover::Kind::Prepared, {}, true};
            return finishingFromOld(file, found, std::move(*table));
        }
        for (const RewritePiece& piece : staged) {
            const auto placed = cut(piece) ? inPlace(piece) : Result<bool>(true);
            if (!placed)
                return placed.error();
            if (!*placed)
                return unfinishable();
        }
    }
    staged.erase(std::remove_if(staged.begin(), staged.end(), cut), staged.end());
    table->placed.erase(table->placed.begin(), table->placed.begin() + header.placedDone);
    return Finishing {Leftover::Kind::Unfinished, std::move(*table), false};
}

bool overlaps(qint64 at, qint64 size, qint64 from, qint64 to)
{
    return at < to && from < at + size;
}

// The pieces but for the bytes from `from` to `to`, which another piece puts.
std::vector<RewritePiece> without(const std::vector<RewritePiece>& pieces, qint64 from, qint64 to)
{
    std::vector<RewritePiece> kept;
    for (const RewritePiece& piece : pieces) {
        const qint64 end = piece.target + piece.length;
        if (!overlaps(piece.target, piece.length, from, to)) {
            kept.push_back(piece);
            continue;
        }
        if (piece.target < from)
            kept.push_back({piece.target, piece.source, from - piece.target});
        if (end > to)
            kept.push_back({to, piece.source + to - piece.target, end - to});
    }
    return kept;
}

// Whether the song that the record describes holds the new contents once what the record says
// is done: the trailer says Copied, or will once the pieces of a record whole around another
// program's tags are in place.
bool songHoldsNew(const RewritePlan& plan, const std::optional<Finishing>& finishing)
{
    return plan.stage == RewritePlan::Stage::Copied
        || (finishing && finishing->kind == Leftover::Kind::Unfinished);
}

// What writing over a damaged file as it is does: one decision, taken from the header and the
// trailer as found, and from `finishing` where the header is the trailer's own or none lies.
//
// A record that counts tells where the song it was saving ends: the new contents' size past its
// base where the song holds them, else the old contents'. All that lies from there to where
// the record's bytes end is the save's: the zeros it grew the file by, the copy of its trailer,
// its staged copies and their table, written past the song's end. Those go with the trailer,
// unless they may be the only copy of what the save was copying into place: a header of that
// save says that it was, and nothing tells where they go. Only the trailer goes, too, where the
// header lies past the song's end, which no save leaves. Whatever moved it, a header of this
// save lies over the first bytes it was written over: `firstBytes` go back there, the new ones
// in a song that holds the new contents, else those that fit what follows. Where the table and the copy of
// the trailer lie among bytes that stay, zeros take their place: no record is left behind the song.
WriteOver writingOver(
    const FoundRecord& found, const std::optional<Finishing>& finishing, const QByteArray& firstBytes)
{
    WriteOver over;
    const RewritePlan& plan = found.plan;
    const bool holdsNew = songHoldsNew(plan, finishing);
    if (finishing && finishing->kind == Leftover::Kind::Unfinished) {
        over.pieces = finishing->pieces.placed;
        over.pieces.insert(
            over.pieces.end(), finishing->pieces.staged.begin(), finishing->pieces.staged.end());
        if (found.headerAt >= 0)
            over.pieces = without(over.pieces, found.headerAt, found.headerAt + HeaderSize);
    }
    over.dropFrom = std::min(found.trailerAt, found.ownedEnd);
    over.dropTo = found.ownedEnd;
    const qint64 songEnd = found.songEnd(holdsNew);
    const bool mayBeCopying = !holdsNew && found.header && found.header->stage == HeaderFields::Stage::Staged
        && !(finishing && finishing->kind == Leftover::Kind::Prepared);
    const bool headerClear = found.headerAt < 0 || found.headerAt + HeaderSize <= songEnd;
    if (!mayBeCopying && headerClear)
        over.dropFrom = songEnd;
    over.left.saveBytesKept = over.dropFrom > songEnd;
    if (found.headerAt >= 0 && !overlaps(found.headerAt, HeaderSize, over.dropFrom, over.dropTo)) {
        over.headerAt = found.headerAt;
        over.inHeaderPlace = firstBytes.leftJustified(HeaderSize, '\0');
    }
    if (plan.keepsCopy) {
        over.wipedFrom = std::max(found.base() + plan.stagingStart, songEnd);
        over.wipedTo = std::min({found.base() + plan.stagedFrom(), over.dropFrom, found.ownedEnd});
        if (over.headerAt >= 0 && overlaps(over.headerAt, HeaderSize, over.wipedFrom, over.wipedTo))
            over.wipedTo = over.wipedFrom;
    }
    return over;
}

// Where other programs appended ID3v1 records one after another, the last of them takes the
// place of those before it, and, where they follow what the save put past the song right after
// a song that ends in a record of its own, of that one too: those go with what the save left,
// or where nothing of it goes, alone. The song keeps one record, the newest, as a tag tool that
// appends a record to a song that ends in one leaves it, whether or not saving over is cut off
// before the typed tags go in. Nothing before `clearFrom`, the end of the header's place, goes.
Result<void> joinRecords(const ByteSource& file, qint64 songEnd, qint64 clearFrom, WriteOver& over)
{
    constexpr qint64 RecordSize = 128;
    // A file ends in a few tags; more are bytes that merely look like them.
    constexpr qint64 MostRecords = 8;
    const auto beginsRecord = [](const ByteSource& source, qint64 at) -> Result<bool> {
        if (at < 0 || at > source.size() - RecordSize)
            return false;
        const auto marker = source.readAt(at, 3);
        if (!marker)
            return marker.error();
        return *marker == "TAG";
    };
    const bool dropping = over.dropTo > over.dropFrom;
    // The records after what goes, or those that end the file.
    const qint64 first = dropping ? over.dropTo : file.size() - RecordSize;
    const qint64 step = dropping ? RecordSize : -RecordSize;
    qint64 records = 0;
    for (; records < MostRecords && first + records * step >= clearFrom; ++records) {
        const auto record = beginsRecord(file, first + records * step);
        if (!record)
            return record.error();
        if (!*record)
            break;
    }
    if (!dropping) {
        if (records >= 2) {
            over.dropFrom = file.size() - records * RecordSize;
            over.dropTo = file.size() - RecordSize;
            over.pieces = without(over.pieces, over.dropFrom, over.dropTo);
        }
        return {};
    }
    if (records == 0)
        return {};
    over.dropTo += (records - 1) * RecordSize;
    if (over.dropFrom != songEnd || songEnd - RecordSize < clearFrom)
        return {};
    const MappedSource written(file, file.size(), over.pieces, over.puts());
    const auto own = beginsRecord(written, songEnd - RecordSize);
    if (!own)
        return own.error();
    if (*own) {
        over.dropFrom = songEnd - RecordSize;
        over.pieces = without(over.pieces, over.dropFrom, songEnd);
    }
    return {};
}

// A record found in the file, as far as it counts, and what setting it right does.
struct Decided final {
    FoundRecord found;
    std::optional<Finishing> finishing;
    WriteOver over;
};

// Whether every byte of `bytes` is zero.
bool allZeros(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// Tells which records of one file count, and what each does.
class RecordFinder final {
public:
    RecordFinder(const ByteSource& file, const FileEnds& ends, QByteArrayView first)
        : m_file(file)
        , m_ends(ends)
        , m_first(first)
    { }

    // The first read that failed, which tells nothing of the records it was to tell.
    const std::optional<Error>& error() const { return m_error; }

    // The record `found` is, where it counts, with the header of the file `header` where that
    // is the record's.
    std::optional<Decided> decide(FoundRecord found, const FoundHeader& header);

    // The record a header leads to: it lies where the file its save wrote begins, and records
    // that file's size, whose last bytes are the trailer, however much was appended after it;
    // where those went with the file's end, it records where the copy of the trailer lies.
    std::optional<Decided> findByHeader(const FoundHeader& header);

    // The record whose trailer lies last; where tag tools that append their tags moved it, right
    // before them; or behind bytes appended that are no such tag, where a place that begins as
    // one is looked for as far back as `search` says, but not before `after`, the last first. A
    // song's last bytes may hold anything, so only a trailer whose checksum holds, and that
    // counts, is taken. A trailer ends in zeros, which no tag a tool appends ends with: one that
    // lies last is where the tags begin too.
    std::optional<Decided> findBySearch(TrailerSearch search, qint64 after, const FoundHeader& header);
    // The record whose copy of its trailer lies at `copyAt` where the save wrote no header, and so
    // nothing past the copy but its trailer: the file ends with the copy, or the zeros after it,
    // or what other programs appended since.
    std::optional<Decided> findCopyAlone(qint64 copyAt, const RewritePlan& plan, const FoundHeader& header);
    // The copy of a trailer that lies alone behind the zeros a save had not yet staged over, up
    // to what other programs appended: the fields of a copy end within its size of the last byte
    // that is not zero.
    std::optional<Decided> findCopyBehindZeros(const FoundHeader& header);
    // Where the last byte that is not zero lies before `end`, and one past it; 0 where none does
    // within ZerosSearchSize of it.
    qint64 lastNonZeroBefore(qint64 end);

    // The first bytes that fit what follows the place of `header`, where it leads to a record
    // with its id, whether that record counts or not: none where it leads to none.
    std::optional<QByteArray> firstBytesLedTo(const FoundHeader& header)
    {
        if (!m_ledTo || !header.fields || m_ledTo->headerAt != header.at
            || m_ledTo->plan.id != header.fields->id)
            return std::nullopt;
        return firstBytesThatFit(*m_ledTo);
    }

    qint64 leadingTagsEnd()
    {
        if (!m_leadingTagsEnd)
            m_leadingTagsEnd = endOfLeadingTags(m_ends);
        return *m_leadingTagsEnd;
    }
    qint64 trailingTagsStart()
    {
        if (!m_trailingTagsStart)
            m_trailingTagsStart = startOfTrailingTags(m_ends);
        return *m_trailingTagsStart;
    }

private:
    // The record's header: the file's where it has the record's id, or where bytes that only
    // begin as one lie where the record says its file begins; else its own, where it still lies
    // there. Another save's header is left to that save's record.
    void findHeader(FoundRecord& found, const FoundHeader& header) const;
    // The one rule of trust every record meets before anything of the file goes or moves: it
    // lies where a save of the file could have left it, the song's last bytes, as setting it
    // right leaves them, are those it recorded, and all that it takes away past the song is its
    // own save's.
    bool counts(const FoundRecord& found, bool holdsNew, const WriteOver& over);
    // Whether the song ends where the record says, by the checksum of its last bytes. A record of
    // an earlier version recorded none, and proves its end only by lying where its save wrote it.
    bool provesItsEnd(const FoundRecord& found, bool holdsNew, const WriteOver& over, bool inPlace);
    // Whether the copy of the trailer lies where the record says, and so the bytes between it and
    // the trailer are the save's own.
    bool copyInPlace(const FoundRecord& found);
    // Whether every byte from the song's end to `to` is accounted for as the save left it, where
    // no header of its own vouches for them: zeros where it wrote nothing, the old contents it
    // cut off, proven by their last bytes, and, up to the trailer, its table by its checksum and
    // its staged copies, each the same as the bytes where it went, unless those lie among the
    // tags at the file's start.
    bool accountsFor(const FoundRecord& found, bool holdsNew, qint64 to, bool copyVouches);
    bool zerosFrom(qint64 from, qint64 to);
    // The bytes of a copy of a trailer at `at`, whose zeros after its fields a tool that trims
    // what follows the audio may have cut with the file's end.
    QByteArray copyBytes(qint64 at) const;
    // The first bytes that fit what follows the header's place: the new ones where every new
    // byte is in place, or where the save may have been copying and the piece that follows them
    // lies where it went, as far as the cut left its staged copy; else the old ones.
    QByteArray firstBytesThatFit(const FoundRecord& found);
    // Where the bytes of a record found by its copy end: where the file's end was cut, unless
    // what lies there past its staged bytes, or past the copy where it had `staged` none, is
    // neither zeros nor the start of its trailer.
    qint64 ownedEndOfCut(const FoundRecord& found, bool staged);

    const ByteSource& m_file;
    const FileEnds& m_ends;
    QByteArrayView m_first;
    std::optional<qint64> m_leadingTagsEnd;
    std::optional<qint64> m_trailingTagsStart;
    // Where the search met the magic of a trailer that does not hold, which the file's end may
    // have been cut through; -1 where it met none.
    qint64 m_cutTrailerAt = -1;
    // The record the file's header leads to, by its trailer or the copy of it.
    std::optional<FoundRecord> m_ledTo;
    std::optional<Error> m_error;
};

void RecordFinder::findHeader(FoundRecord& found, const FoundHeader& header) const
{
    const qint64 base = found.base();
    if (header.at >= 0 && (header.fields ? header.fields->id == found.plan.id : header.at == base)) {
        found.headerAt = header.at;
        found.header = header.fields;
        return;
    }
    if (base < 0 || base > m_file.size() - HeaderSize || base == header.at)
        return;
    const auto own = decodeHeader(m_ends.at(base, HeaderSize));
    if (own && own->id == found.plan.id) {
        found.headerAt = base;
        found.header = own;
    }
}

bool RecordFinder::provesItsEnd(const FoundRecord& found, bool holdsNew, const WriteOver& over, bool inPlace)
{
    const RewritePlan& plan = found.plan;
    const QByteArray& sum = holdsNew ? plan.newEndSum : plan.oldEndSum;
    if (sum.isEmpty())
        return inPlace;
    const qint64 count = std::min(EndProofSize, found.songSize(holdsNew));
    const qint64 songEnd = found.songEnd(holdsNew);
    const MappedSource written(m_file, m_file.size(), over.pieces, over.puts());
    const auto last = written.readAt(songEnd - count, count);
    if (!last) {
        m_error = last.error();
        return false;
    }
    return songEnd >= count && last->size() == count && endSumOf(*last) == sum;
}

bool RecordFinder::copyInPlace(const FoundRecord& found)
{
    const RewritePlan& plan = found.plan;
    if (!plan.keepsCopy)
        return false;
    // The copy says Prepared where the trailer says Copied since: the rest is the same.
    const auto copy = decodeTrailer(copyBytes(found.base() + plan.copyStart()));
    return copy && copy->id == plan.id && copy->keepsCopy && copy->stagingStart == plan.stagingStart
        && copy->trailerStart == plan.trailerStart && copy->tableSum == plan.tableSum;
}

QByteArray RecordFinder::copyBytes(qint64 at) const
{
    QByteArray bytes = m_ends.at(at, TrailerSize).toByteArray();
    return at + bytes.size() == m_file.size() ? bytes.leftJustified(TrailerSize, '\0') : bytes;
}

bool RecordFinder::zerosFrom(qint64 from, qint64 to)
{
    constexpr qint64 Block = 1 << 20;
    for (qint64 at = from; at < to; at += Block) {
        const auto bytes = m_file.readAt(at, std::min(Block, to - at));
        if (!bytes) {
            m_error = bytes.error();
            return false;
        }
        if (bytes->size() != std::min(Block, to - at) || !allZeros(*bytes))
            return false;
    }
    return true;
}

bool RecordFinder::accountsFor(const FoundRecord& found, bool holdsNew, qint64 to, bool copyVouches)
{
    const RewritePlan& plan = found.plan;
    const qint64 base = found.base();
    qint64 at = found.songEnd(holdsNew);
    if (holdsNew && plan.oldSize > plan.newSize) {
        // The old contents' end, which the save cut off: pinned by the copy of the trailer right
        // after it, or by its own last bytes where the new contents did not take their place;
        // else by the new end before it and all the save put after it, accounted for below.
        const qint64 oldEnd = base + plan.oldSize;
        if (!copyVouches && plan.oldSize - plan.newSize >= EndProofSize) {
            const auto last = m_file.readAt(oldEnd - EndProofSize, EndProofSize);
            if (!last) {
                m_error = last.error();
                return false;
            }
            if (last->size() != EndProofSize || endSumOf(*last) != plan.oldEndSum)
                return false;
        }
        at = oldEnd;
    }
    if (copyVouches || plan.stage == RewritePlan::Stage::Prepared)
        return zerosFrom(at, to);
    // Every new byte is in place, and the record took its header away: its staged copies lie
    // after the song, each the same as where it went, then its table. A save that keeps a copy
    // of its trailer wrote it before anything else it stages.
    if (plan.keepsCopy)
        return false;
    const auto pieces = tableOf(m_file, found);
    if (!pieces) {
        m_error = pieces.error();
        return false;
    }
    if (!*pieces)
        return false;
    std::vector<RewritePiece> staged = (*pieces)->staged;
    std::sort(staged.begin(), staged.end(), [](const auto& a, const auto& b) { return a.source < b.source; });
    for (const RewritePiece& piece : staged) {
        if (piece.source < at || !zerosFrom(at, piece.source))
            return false;
        const auto bytes = m_file.readAt(piece.source, piece.length);
        const auto where = m_file.readAt(piece.target, piece.length);
        if (!bytes || !where) {
            m_error = bytes ? where.error() : bytes.error();
            return false;
        }
        // Where it went, a tag tool may have written its own tags since.
        if (*bytes != *where && piece.target + piece.length > leadingTagsEnd())
            return false;
        at = piece.source + piece.length;
    }
    const qint64 tableStart = base + plan.tableStart;
    return at <= tableStart && zerosFrom(at, tableStart) && zerosFrom(base + plan.tableEnd(), to);
}

bool RecordFinder::counts(const FoundRecord& found, bool holdsNew, const WriteOver& over)
{
    const bool inPlace = found.inPlace(m_file.size());
    const bool ownHeader = found.headerBelongs();
    // The song ends past the tags at its start, as no other tool's bytes but tags lie before it;
    // so does its trailer, which lies past the song's end: a trailer inside those tags is none.
    // Where the record lies where its save wrote it, or its header places it, a tag of the song's
    // own may claim more than the song held, and its save grew the file since.
    if (!inPlace && !ownHeader && found.songEnd(holdsNew) < leadingTagsEnd())
        return false;
    if (!provesItsEnd(found, holdsNew, over, inPlace))
        return false;
    if (ownHeader)
        return true;
    // The last bytes of a song that is shorter than the checksum's reach, or that end in what
    // repeats, may lie at many places: without a header of its own, all that the record takes
    // away has to be its save's, or lie between its trailer and the copy of it.
    const bool copyVouches = copyInPlace(found);
    const qint64 to = copyVouches ? found.base() + found.plan.stagingStart : found.trailerAt;
    return accountsFor(found, holdsNew, to, copyVouches);
}

std::optional<Decided> RecordFinder::decide(FoundRecord found, const FoundHeader& header)
{
    if (!found.inPlace(m_file.size()) && !couldHaveLeft(found.plan, found.trailerAt, leadingTagsEnd()))
        return std::nullopt;
    const RewritePlan& plan = found.plan;
    if (found.ownedEnd < 0)
        found.ownedEnd = found.trailerAt + TrailerSize;
    findHeader(found, header);
    // A save writes its trailer before its header: where it got no further, the first bytes are
    // still those that its trailer keeps, whatever they begin with.
    if (found.inPlace(m_file.size()) && !found.headerBelongs() && plan.stage == RewritePlan::Stage::Prepared
        && m_first.first(plan.oldFirstBytes.size()) == plan.oldFirstBytes) {
        found.headerAt = -1;
        found.header.reset();
    }
    Decided decided {std::move(found), {}, {}};
    if (decided.found.headerAt < 0 || decided.found.headerBelongs()) {
        auto finishing = finishingOf(m_file, decided.found);
        if (!finishing) {
            m_error = finishing.error();
            return std::nullopt;
        }
        decided.finishing = std::move(*finishing);
    }
    const bool holdsNew = songHoldsNew(decided.found.plan, decided.finishing);
    const QByteArray firstBytes = holdsNew ? decided.found.plan.firstBytes : firstBytesThatFit(decided.found);
    decided.over = writingOver(decided.found, decided.finishing, firstBytes);
    if (m_error || !counts(decided.found, holdsNew, decided.over))
        return std::nullopt;
    // Where bytes another program appended after the cut end what is the save's, the zeros the
    // save grew the file by before them stay: nothing tells where the cut was, and so which of
    // those zeros were that program's.
    const qint64 ownedEnd = decided.found.ownedEnd;
    if (decided.found.byCopy && ownedEnd < trailingTagsStart()
        && m_ends.at(ownedEnd, 1) == QByteArrayView("\0", 1))
        decided.over.left.saveBytesKept = true;
    const qint64 clearFrom = std::max<qint64>(
        decided.found.base(), decided.found.headerAt < 0 ? 0 : decided.found.headerAt + HeaderSize);
    if (const auto joined = joinRecords(m_file, decided.found.songEnd(holdsNew), clearFrom, decided.over);
        !joined) {
        m_error = joined.error();
        return std::nullopt;
    }
    return decided;
}

QByteArray RecordFinder::firstBytesThatFit(const FoundRecord& found)
{
    const RewritePlan& plan = found.plan;
    if (plan.stage == RewritePlan::Stage::Copied)
        return plan.firstBytes;
    const qint64 after = found.base() + HeaderSize;
    if (!found.header || found.header->stage != HeaderFields::Stage::Staged || found.headerAt != found.base())
        return plan.oldFirstBytes;
    const auto pieces = tableOf(m_file, found);
    if (!pieces) {
        m_error = pieces.error();
        return plan.oldFirstBytes;
    }
    if (!*pieces)
        return plan.oldFirstBytes;
    for (const RewritePiece& piece : (*pieces)->staged) {
        if (piece.target > after || piece.target + piece.length <= after)
            continue;
        const PieceLeft left = pieceLeft(found, piece, after);
        const auto placed = liesInPlace(m_file, found, piece, after);
        if (!placed) {
            m_error = placed.error();
            return plan.oldFirstBytes;
        }
        return left.kept > left.from && *placed ? plan.firstBytes : plan.oldFirstBytes;
    }
    return plan.oldFirstBytes;
}

qint64 RecordFinder::ownedEndOfCut(const FoundRecord& found, bool staged)
{
    const RewritePlan& plan = found.plan;
    const qint64 base = found.base();
    const qint64 cut = std::min(base + plan.fileSize(), trailingTagsStart());
    qint64 stagedEnd = base + plan.stagedFrom();
    const auto pieces = tableOf(m_file, found);
    if (!pieces) {
        m_error = pieces.error();
        return cut;
    }
    // Without its table, nothing tells how far its staged bytes reach.
    if (!*pieces)
        return std::min(cut, stagedEnd);
    for (const RewritePiece& piece : staged ? (*pieces)->staged : std::vector<RewritePiece>())
        stagedEnd = std::max(stagedEnd, piece.source + piece.length);
    if (cut <= stagedEnd)
        return cut;
    // Past its staged bytes, the save wrote zeros, then its trailer, which begins with its magic
    // and id whatever it says: bytes of another program that lie there stay.
    const qint64 trailerAt = base + plan.trailerStart;
    const QByteArray lead = trailerLead(plan.id);
    const qint64 trailerPart = std::clamp<qint64>(cut - trailerAt, 0, lead.size());
    const auto kept = m_file.readAt(trailerAt, trailerPart);
    if (!kept) {
        m_error = kept.error();
        return stagedEnd;
    }
    return zerosFrom(stagedEnd, std::min(cut, trailerAt)) && *kept == lead.first(trailerPart) ? cut
                                                                                              : stagedEnd;
}

std::optional<Decided> RecordFinder::findByHeader(const FoundHeader& header)
{
    if (!header.fields)
        return std::nullopt;
    const HeaderFields& fields = *header.fields;
    const qint64 trailerAt = header.at + fields.fileSize - TrailerSize;
    if (fields.fileSize >= HeaderSize + TrailerSize && trailerAt <= m_file.size() - TrailerSize) {
        const auto plan = decodeTrailer(m_ends.at(trailerAt, TrailerSize));
        if (plan && plan->id == fields.id && plan->fileSize() == fields.fileSize) {
            m_ledTo = FoundRecord {header.at, fields, trailerAt, *plan, false, trailerAt + TrailerSize};
            return decide(*m_ledTo, header);
        }
    }
    // The file's end was cut, and the trailer with it: the copy of it right after the song tells
    // the record as the trailer would.
    if (fields.copyAt < 0)
        return std::nullopt;
    const auto copy = decodeTrailer(copyBytes(header.at + fields.copyAt));
    if (!copy || copy->id != fields.id || copy->fileSize() != fields.fileSize || !copy->keepsCopy
        || copy->copyStart() != fields.copyAt)
        return std::nullopt;
    FoundRecord found {header.at, fields, header.at + copy->trailerStart, *copy, true};
    found.ownedEnd = ownedEndOfCut(found, true);
    if (m_error)
        return std::nullopt;
    m_ledTo = found;
    return decide(std::move(found), header);
}

std::optional<Decided> RecordFinder::findBySearch(
    TrailerSearch search, qint64 after, const FoundHeader& header)
{
    const qint64 end = trailingTagsStart();
    const qint64 bound
        = search == TrailerSearch::Read ? m_file.size() - TailSize : end - SaveSearchSize - TrailerSize;
    const qint64 from = std::max({HeaderSize, after, std::min(end - TrailerSize, bound)});
    if (end - from < TrailerSize)
        return std::nullopt;
    QByteArrayView bytes = m_ends.at(from, end - from);
    for (qsizetype at = lastTrailerBeginning(bytes, bytes.size() - TrailerLeadSize); at >= 0;
         at = lastTrailerBeginning(bytes, at - 1)) {
        // The magic of a trailer the file's end was cut through lies within its size of the end.
        if (at > bytes.size() - TrailerSize) {
            m_cutTrailerAt = std::max(m_cutTrailerAt, from + at);
            continue;
        }
        const auto plan = decodeTrailer(bytes.sliced(at, TrailerSize));
        if (!plan)
            continue;
        if (auto decided = decide(FoundRecord {-1, {}, from + at, *plan}, header))
            return decided;
        if (m_error)
            return std::nullopt;
        if (plan->keepsCopy) {
            if (auto alone = findCopyAlone(from + at, *plan, header))
                return alone;
            if (m_error)
                return std::nullopt;
        }
        // Telling whether it counts may have read other bytes in place of these.
        bytes = m_ends.at(from, end - from);
    }
    return std::nullopt;
}

std::optional<Decided> RecordFinder::findCopyAlone(
    qint64 copyAt, const RewritePlan& plan, const FoundHeader& header)
{
    FoundRecord found {-1, {}, copyAt - plan.copyStart() + plan.trailerStart, plan, true};
    const qint64 base = found.base();
    if (plan.stage != RewritePlan::Stage::Prepared || base < 0)
        return std::nullopt;
    // A header of its own, where a reader did not look for one, leads to it as well.
    if (base <= m_file.size() - HeaderSize) {
        const auto own = decodeHeader(m_ends.at(base, HeaderSize));
        if (own && own->id == plan.id)
            return findByHeader(FoundHeader {base, own});
    }
    // The save staged nothing: past the copy lie the zeros it had not yet staged over, then its
    // trailer as far as the file's end left it; or what other programs appended, which stays.
    // Bytes that are neither may be the staged bytes of a save that had put its new first bytes
    // in, its trailer since cut: the copy alone, which says Prepared, cannot tell that save from
    // one that wrote nothing more, but for the first bytes, which are still those it keeps.
    found.ownedEnd = ownedEndOfCut(found, false);
    if (m_error
        || (found.ownedEnd < trailingTagsStart()
            && m_ends.at(base, plan.oldFirstBytes.size()) != plan.oldFirstBytes))
        return std::nullopt;
    return decide(std::move(found), header);
}

qint64 RecordFinder::lastNonZeroBefore(qint64 end)
{
    constexpr qint64 Block = 64 * 1024;
    const qint64 stop = std::max<qint64>(0, end - ZerosSearchSize);
    while (end > stop) {
        const qint64 from = std::max<qint64>(stop, end - Block);
        const auto bytes = m_file.readAt(from, end - from);
        if (!bytes) {
            m_error = bytes.error();
            return 0;
        }
        qsizetype kept = bytes->size();
        while (kept > 0 && bytes->at(kept - 1) == '\0')
            --kept;
        if (kept > 0)
            return from + kept;
        end = from;
    }
    return 0;
}

std::optional<Decided> RecordFinder::findCopyBehindZeros(const FoundHeader& header)
{
    qint64 end = trailingTagsStart();
    // Most songs end in a byte that is not zero, and hold no trailer the search could not read.
    const bool endsInZero = end > 0 && m_ends.at(end - 1, 1) == QByteArrayView("\0", 1);
    if (!endsInZero && m_cutTrailerAt < 0)
        return std::nullopt;
    // Behind the zeros lies the copy, or a trailer cut through its zeros, or one cut through its
    // fields, which begins with its magic all the same: the copy lies behind the zeros before that.
    for (int round = 0; round < 2; ++round) {
        const qint64 last = lastNonZeroBefore(end);
        if (m_error || last < HeaderSize + TrailerLeadSize)
            return std::nullopt;
        const qint64 from = std::max<qint64>(HeaderSize, last - TrailerSize);
        const QByteArray window = m_ends.at(from, last - from).toByteArray();
        const qsizetype lastMagic = lastTrailerBeginning(window, window.size() - 1);
        for (qsizetype at = lastMagic; at >= 0; at = lastTrailerBeginning(window, at - 1)) {
            const auto plan = decodeTrailer(copyBytes(from + at));
            if (!plan || !plan->keepsCopy)
                continue;
            // The bytes found are the copy, or the trailer whose copy lies where it says.
            for (const qint64 copyAt : {from + at, from + at - plan->trailerStart + plan->copyStart()}) {
                if (auto alone = findCopyAlone(copyAt, *plan, header))
                    return alone;
                if (m_error)
                    return std::nullopt;
            }
        }
        // Only a trailer the file's end was cut through leads further back.
        if (lastMagic < 0 || end - (from + lastMagic) >= TrailerSize)
            return std::nullopt;
        end = from + lastMagic;
    }
    return std::nullopt;
}

// A header that a tag tool moved, putting its tags before the song, lies right after them. The
// song's audio lies there otherwise, which may hold anything, so only a header whose checksum
// holds counts, as a tool moves one whole. A reader looks only where the bytes it read of the
// file's start reach: the place lies further on in a song whose tags hold a picture.
FoundHeader movedHeader(const FileEnds& file, TrailerSearch search)
{
    const FileEnds reachable = search == TrailerSearch::Save ? file : file.held();
    const qint64 after = endOfLeadingTags(reachable);
    if (after == 0 || after > file.size() - HeaderSize)
        return {};
    const auto header = decodeHeader(reachable.at(after, HeaderSize));
    return header ? FoundHeader {after, header} : FoundHeader {};
}

// What writing over a header does whose trailer and its copy went, or count for nothing: its
// place gets zeros, as no copy of the first bytes it lies over is left. A header that says that
// its save's file was whole but for those bytes leads to where the song ended, and proves it by
// the song's last bytes: what lies from there to the tags that tools appended is what the save
// put past the song, and goes. Else nothing tells the save's bytes from the song's, and they
// stay, where there are any past where the song ended.
Result<WriteOver> writingOverHeader(const ByteSource& file, const FileEnds& ends, const FoundHeader& header)
{
    WriteOver over;
    over.headerAt = header.at;
    over.inHeaderPlace = QByteArray(HeaderSize, '\0');
    over.left.firstBytesLost = true;
    const qint64 tagsStart = startOfTrailingTags(ends);
    const auto& fields = header.fields;
    if (!fields || fields->oldSize < 0) {
        over.left.saveBytesKept = true;
        return over;
    }
    // The save wrote nothing past the file size the header records: what lies further on, up to
    // the tags, is another program's.
    const qint64 songEnd = header.at + fields->oldSize;
    const qint64 saveEnd = std::min(tagsStart, header.at + fields->fileSize);
    over.left.saveBytesKept = saveEnd > songEnd;
    if (fields->stage != HeaderFields::Stage::Prepared)
        return over;
    const qint64 count = std::min(EndProofSize, fields->oldSize);
    // A song whose last bytes reach under the header proves nothing: those went.
    if (songEnd > saveEnd || songEnd - count < header.at + HeaderSize)
        return over;
    const auto last = file.readAt(songEnd - count, count);
    if (!last)
        return last.error();
    if (last->size() == count && endSumOf(*last).left(HeaderEndSumSize) == fields->endSum) {
        over.dropFrom = songEnd;
        over.dropTo = saveEnd;
        over.left.saveBytesKept = false;
    }
    return over;
}

// Where the bytes that stay past the song hold what is left of the copy of the trailer, zeros
// take its place: no record of a save is left behind the song.
Result<void> wipeCopyLeft(const ByteSource& file, const FoundHeader& header, WriteOver& over)
{
    if (!header.fields || header.fields->copyAt < 0)
        return {};
    const qint64 copyAt = header.at + header.fields->copyAt;
    const qint64 end = std::min(copyAt + TrailerSize, file.size());
    if (copyAt >= end || (copyAt < over.dropTo && end > over.dropFrom))
        return {};
    const QByteArray lead = trailerLead(header.fields->id);
    const auto kept = file.readAt(copyAt, std::min<qint64>(lead.size(), end - copyAt));
    if (!kept)
        return kept.error();
    if (kept->isEmpty() || !lead.startsWith(*kept))
        return {};
    over.wipedFrom = copyAt;
    over.wipedTo = end;
    return {};
}

// Reads `count` bytes at `position`, every one of them, or fails.
Result<QByteArray> readAll(const ByteSource& file, qint64 position, qint64 count, const QString& path)
{
    auto bytes = file.readAt(position, count);
    if (bytes && bytes->size() != count)
        return errorFromErrno(EIO, path);
    return bytes;
}

// What the record that counts leaves to do: finishing it or cutting it back where it lies where
// its save wrote it and its header, where it has one, is its own; else writing over it.
Leftover leftoverOf(Leftover leftover, Decided decided, qint64 size)
{
    leftover.plan = decided.found.plan;
    if (decided.found.inPlace(size) && decided.finishing
        && decided.finishing->kind != Leftover::Kind::Damaged) {
        leftover.kind = decided.finishing->kind;
        leftover.placed = std::move(decided.finishing->pieces.placed);
        leftover.pieces = std::move(decided.finishing->pieces.staged);
        leftover.headerOverFirst = decided.finishing->headerOverFirst;
        if (decided.found.header)
            leftover.header = *decided.found.header;
        return leftover;
    }
    leftover.kind = Leftover::Kind::Damaged;
    leftover.writeOver = std::move(decided.over);
    return leftover;
}

} // namespace

std::vector<BytesPut> WriteOver::puts() const
{
    std::vector<BytesPut> put;
    if (headerAt >= 0)
        put.push_back({headerAt, inHeaderPlace});
    if (wipedTo > wipedFrom)
        put.push_back({wipedFrom, QByteArray(wipedTo - wipedFrom, '\0')});
    return put;
}

Result<Leftover> readLeftover(
    const ByteSource& file, const QString& path, TrailerSearch search, qint64 headSize)
{
    Leftover leftover;
    const qint64 size = file.size();
    if (size < HeaderSize)
        return leftover;
    auto head = readAll(file, 0, std::min(size, std::max(headSize, HeaderSize)), path);
    if (!head)
        return head.error();
    leftover.head = std::move(*head);
    if (size >= HeaderSize + TrailerSize) {
        const qint64 tailSize = std::min(size, TailSize);
        auto tail = readAll(file, size - tailSize, tailSize, path);
        if (!tail)
            return tail.error();
        leftover.tail = std::move(*tail);
    }
    const FileEnds ends(&file, size, leftover.head, leftover.tail);
    const QByteArrayView first = QByteArrayView(leftover.head).first(HeaderSize);
    RecordFinder finder(file, ends, first);
    // A song's first bytes never begin as a header unless a save put one there, whether the rest
    // still holds or not.
    FoundHeader header;
    if (beginsAsHeader(first))
        header = FoundHeader {0, decodeHeader(first)};
    else
        header = movedHeader(ends, search);
    std::optional<Decided> chosen = finder.findByHeader(header);
    // A newer save's trailer lies past the older one's, or, where the older one's went with the
    // file's end, past its copy: a save that came after the cut wrote past where the file then
    // ended, which may be short of where the older save's bytes would have reached.
    qint64 after = 0;
    if (chosen) {
        const FoundRecord& found = chosen->found;
        after = found.byCopy ? found.base() + found.plan.stagedFrom() : found.ownedEnd;
    }
    if (auto newer = finder.findBySearch(search, after, header))
        chosen = std::move(newer);
    if (!chosen && !finder.error())
        chosen = finder.findCopyBehindZeros(header);
    if (finder.error())
        return *finder.error();
    if (chosen)
        return leftoverOf(std::move(leftover), std::move(*chosen), size);
    if (header.at < 0)
        return leftover;
    // A header alone counts as well: it lies over first bytes whose only copy went with the
    // trailer and the copy of it, or lies in a record that does not count.
    auto over = writingOverHeader(file, ends, header);
    if (!over)
        return over.error();
    if (const auto first = finder.firstBytesLedTo(header)) {
        over.value().inHeaderPlace = first->leftJustified(HeaderSize, '\0');
        over.value().left.firstBytesLost = false;
    }
    if (finder.error())
        return *finder.error();
    // What goes, where anything does, begins where the song ended.
    const qint64 songEnd = over->dropTo > over->dropFrom ? over->dropFrom : -1;
    if (const auto joined = joinRecords(file, songEnd, header.at + HeaderSize, over.value()); !joined)
        return joined.error();
    if (const auto wiped = wipeCopyLeft(file, header, over.value()); !wiped)
        return wiped.error();
    leftover.kind = Leftover::Kind::Damaged;
    leftover.writeOver = std::move(*over);
    return leftover;
}

} // namespace kalvo::detail
