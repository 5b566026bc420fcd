#include "platform/detail/rewrite_leftover.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/detail/end_tags.h"
#include "platform/file_system.h"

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
    qint64 trailerAt = -1;
    RewritePlan plan;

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
    // Whether the trailer lies last, where its save wrote it: the record of the file's latest
    // save, which finishing or cutting back sets right first.
    bool inPlace(qint64 size) const { return trailerAt == size - TrailerSize && base() == 0; }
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

Result<Finishing> finishingOf(const ByteSource& file, const FoundRecord& found, const QString& path)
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
    const qint64 base = found.base();
    const qint64 tableSize = (plan.pieceCount + plan.placedCount) * TableEntrySize;
    const auto table = file.readAt(base + plan.tableStart, tableSize);
    if (!table)
        return table.error();
    auto pieces = decodeTable(*table, plan);
    if (!pieces || header.placedDone > qint64(pieces->placed.size()))
        return unfinishable();
    pieces->placed.erase(pieces->placed.begin(), pieces->placed.begin() + header.placedDone);
    for (auto* list : {&pieces->placed, &pieces->staged}) {
        for (RewritePiece& piece : *list) {
            piece.target += base;
            piece.source += base;
        }
    }
    return Finishing {Leftover::Kind::Unfinished, std::move(*pieces), false};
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
// A whole trailer tells where the song it was saving ends, measured from itself: the new
// contents' size past its base where the song holds them, else the old contents'. All that lies
// from there to the trailer's end is the save's: the zeros it grew the file by, its staged
// copies and their table, written past the song's end. Those go with the trailer, unless they
// may be the only copy of what the save was copying into place: a header of that save says
// that it was, and nothing tells where they go. Only the trailer goes, too, where the header
// lies past the song's end, which no save leaves. Whatever moved it, a header of this save lies
// over the first bytes it was written over, the old ones, which the new ones replace in a song
// that holds the new contents.
WriteOver writingOver(const FoundRecord& found, const std::optional<Finishing>& finishing)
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
    over.dropFrom = found.trailerAt;
    over.dropTo = found.trailerAt + TrailerSize;
    const qint64 songEnd = found.songEnd(holdsNew);
    const bool mayBeCopying = !holdsNew && found.header && found.header->stage == HeaderFields::Stage::Staged;
    const bool headerClear = found.headerAt < 0 || found.headerAt + HeaderSize <= songEnd;
    if (!mayBeCopying && headerClear)
        over.dropFrom = songEnd;
    over.left.saveBytesKept = over.dropFrom > songEnd;
    if (found.headerAt >= 0 && !overlaps(found.headerAt, HeaderSize, over.dropFrom, over.dropTo)) {
        over.headerAt = found.headerAt;
        over.inHeaderPlace
            = (holdsNew ? plan.firstBytes : plan.oldFirstBytes).leftJustified(HeaderSize, '\0');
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
    const MappedSource written(file, file.size(), over.pieces, over.headerAt, over.inHeaderPlace);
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

// Tells which records of one file count, and what each does.
class RecordFinder final {
public:
    RecordFinder(const ByteSource& file, const FileEnds& ends, QByteArrayView first, const QString& path)
        : m_file(file)
        , m_ends(ends)
        , m_first(first)
        , m_path(path)
    { }

    // The first read that failed, which tells nothing of the records it was to tell.
    const std::optional<Error>& error() const { return m_error; }

    // The record whose trailer `plan` lies at `trailerAt`, where it counts, with the header of
    // the file `header` where that is the record's.
    std::optional<Decided> decide(qint64 trailerAt, const RewritePlan& plan, const FoundHeader& header);

    // A header leads to its trailer: it lies where the file its save wrote begins, and records
    // that file's size, whose last bytes are the trailer, however much was appended after it.
    std::optional<Decided> ledBy(const FoundHeader& header);

    // A trailer lies last; where tag tools that append their tags moved it, right before them;
    // or behind bytes appended that are no such tag, where a place that begins as one is looked
    // for as far back as `search` says, but not before `after`, the last first. A song's last
    // bytes may hold anything, so only a trailer whose checksum holds, and that counts, is
    // taken. A trailer ends in zeros, which no tag a tool appends ends with: one that lies last
    // is where the tags begin too.
    std::optional<Decided> searched(TrailerSearch search, qint64 after, const FoundHeader& header);

    qint64 leadingTagsEnd()
    {
        if (!m_leadingTagsEnd)
            m_leadingTagsEnd = endOfLeadingTags(m_ends);
        return *m_leadingTagsEnd;
    }

private:
    // The record's header: the file's where it has the record's id, or where bytes that only
    // begin as one lie where the record says its file begins; else its own, where it still lies
    // there. Another save's header is left to that save's record.
    void findHeader(FoundRecord& found, const FoundHeader& header) const;
    // Whether the song's last bytes, as writing over the record leaves them, are those the
    // record says its song ended with.
    bool provesItsPlace(const FoundRecord& found, bool holdsNew, const WriteOver& over);

    const ByteSource& m_file;
    const FileEnds& m_ends;
    QByteArrayView m_first;
    const QString& m_path;
    std::optional<qint64> m_leadingTagsEnd;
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

bool RecordFinder::provesItsPlace(const FoundRecord& found, bool holdsNew, const WriteOver& over)
{
    const RewritePlan& plan = found.plan;
    const QByteArray& sum = holdsNew ? plan.newEndSum : plan.oldEndSum;
    if (sum.isEmpty())
        return false;
    const qint64 count = std::min(EndProofSize, found.songSize(holdsNew));
    const qint64 songEnd = found.songEnd(holdsNew);
    const MappedSource written(m_file, m_file.size(), over.pieces, over.headerAt, over.inHeaderPlace);
    const auto last = written.readAt(songEnd - count, count);
    if (!last) {
        m_error = last.error();
        return false;
    }
    return songEnd >= count && last->size() == count && endSumOf(*last) == sum;
}

std::optional<Decided> RecordFinder::decide(
    qint64 trailerAt, const RewritePlan& plan, const FoundHeader& header)
{
    Decided decided {FoundRecord {-1, {}, trailerAt, plan}, {}, {}};
    FoundRecord& found = decided.found;
    const bool inPlace = found.inPlace(m_file.size());
    if (!inPlace && !couldHaveLeft(plan, trailerAt, leadingTagsEnd()))
        return std::nullopt;
    findHeader(found, header);
    // A save writes its trailer before its header: where it got no further, the first bytes are
    // still those that its trailer keeps, whatever they begin with.
    if (inPlace && !found.headerBelongs() && plan.stage == RewritePlan::Stage::Prepared
        && m_first.first(plan.oldFirstBytes.size()) == plan.oldFirstBytes) {
        found.headerAt = -1;
        found.header.reset();
    }
    if (found.headerAt < 0 || found.headerBelongs()) {
        auto finishing = finishingOf(m_file, found, m_path);
        if (!finishing) {
            m_error = finishing.error();
            return std::nullopt;
        }
        decided.finishing = std::move(*finishing);
    }
    // The song ends past the tags at its start, as no other tool's bytes but tags lie before it;
    // so does its trailer, which lies past the song's end: a trailer inside those tags is none.
    // A record that lies where its save wrote it is that save's, whatever the song's first bytes
    // claim: a tag of the song's own may claim more than the song held, and its save grew the
    // file since. One that does not must prove where its song ends before anything goes.
    const bool holdsNew = songHoldsNew(plan, decided.finishing);
    if (!inPlace && found.songEnd(holdsNew) < leadingTagsEnd())
        return std::nullopt;
    decided.over = writingOver(found, decided.finishing);
    if (!inPlace && !provesItsPlace(found, holdsNew, decided.over))
        return std::nullopt;
    const qint64 clearFrom
        = std::max<qint64>(found.base(), found.headerAt < 0 ? 0 : found.headerAt + HeaderSize);
    if (const auto joined = joinRecords(m_file, found.songEnd(holdsNew), clearFrom, decided.over); !joined) {
        m_error = joined.error();
        return std::nullopt;
    }
    return decided;
}

std::optional<Decided> RecordFinder::ledBy(const FoundHeader& header)
{
    if (!header.fields)
        return std::nullopt;
    const qint64 trailerAt = header.at + header.fields->fileSize - TrailerSize;
    if (header.fields->fileSize < HeaderSize + TrailerSize || trailerAt > m_file.size() - TrailerSize)
        return std::nullopt;
    const auto plan = decodeTrailer(m_ends.at(trailerAt, TrailerSize));
    if (!plan || plan->id != header.fields->id || plan->fileSize() != header.fields->fileSize)
        return std::nullopt;
    return decide(trailerAt, *plan, header);
}

std::optional<Decided> RecordFinder::searched(TrailerSearch search, qint64 after, const FoundHeader& header)
{
    const qint64 end = startOfTrailingTags(m_ends);
    const qint64 bound
        = search == TrailerSearch::Read ? m_file.size() - TailSize : end - SaveSearchSize - TrailerSize;
    const qint64 from = std::max({HeaderSize, after, std::min(end - TrailerSize, bound)});
    if (end - from < TrailerSize)
        return std::nullopt;
    QByteArrayView bytes = m_ends.at(from, end - from);
    for (qsizetype at = lastTrailerBeginning(bytes, bytes.size() - TrailerSize); at >= 0;
         at = lastTrailerBeginning(bytes, at - 1)) {
        const auto plan = decodeTrailer(bytes.sliced(at, TrailerSize));
        if (!plan)
            continue;
        if (auto decided = decide(from + at, *plan, header))
            return decided;
        if (m_error)
            return std::nullopt;
        // Telling whether it counts may have read other bytes in place of these.
        bytes = m_ends.at(from, end - from);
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

// What writing over a header does whose trailer went, or counts for nothing: its place gets
// zeros, as the only copy of the first bytes it lies over went with the trailer. A header that
// says that its save's file was whole but for those bytes leads to where the song ended, and
// proves it by the song's last bytes: what lies from there to the tags that tools appended is
// what the save put past the song, and goes. Else nothing tells the save's bytes from the
// song's, and they stay.
Result<WriteOver> writingOverHeader(const ByteSource& file, const FileEnds& ends, const FoundHeader& header)
{
    WriteOver over;
    over.headerAt = header.at;
    over.inHeaderPlace = QByteArray(HeaderSize, '\0');
    over.left.firstBytesLost = true;
    over.left.saveBytesKept = true;
    const auto& fields = header.fields;
    if (!fields || fields->songEnd < 0 || fields->stage != HeaderFields::Stage::Prepared)
        return over;
    const qint64 songEnd = header.at + fields->songEnd;
    const qint64 tagsStart = startOfTrailingTags(ends);
    const qint64 count = std::min(EndProofSize, fields->songEnd);
    // A song whose last bytes reach under the header proves nothing: those went.
    if (songEnd > tagsStart || songEnd - count < header.at + HeaderSize)
        return over;
    const auto last = file.readAt(songEnd - count, count);
    if (!last)
        return last.error();
    if (last->size() == count && endSumOf(*last).left(HeaderEndSumSize) == fields->endSum) {
        over.dropFrom = songEnd;
        over.dropTo = tagsStart;
        over.left.saveBytesKept = false;
    }
    return over;
}

// Reads `count` bytes at `position`, every one of them, or fails.
Result<QByteArray> readAll(const ByteSource& file, qint64 position, qint64 count, const QString& path)
{
    auto bytes = file.readAt(position, count);
    if (bytes && bytes->size() != count)
        return errorFromErrno(EIO, path);
    return bytes;
}

Leftover inPlaceLeftover(Leftover leftover, Decided decided)
{
    leftover.plan = decided.found.plan;
    if (decided.finishing && decided.finishing->kind != Leftover::Kind::Damaged) {
        leftover.kind = decided.finishing->kind;
        leftover.placed = std::move(decided.finishing->pieces.placed);
        leftover.pieces = std::move(decided.finishing->pieces.staged);
        leftover.headerOverFirst = decided.finishing->headerOverFirst;
        if (decided.found.header)
            leftover.header = *decided.found.header;
        return leftover;
    }
    // A header and a trailer that disagree: the song was changed since.
    leftover.kind = Leftover::Kind::Damaged;
    leftover.writeOver = std::move(decided.over);
    return leftover;
}

} // namespace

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
    RecordFinder finder(file, ends, first, path);
    // A song's first bytes never begin as a header unless a save put one there, whether the rest
    // still holds or not.
    FoundHeader header;
    if (beginsAsHeader(first))
        header = FoundHeader {0, decodeHeader(first)};

    const qint64 lastAt = size - TrailerSize;
    if (const auto plan = decodeTrailer(ends.at(lastAt, TrailerSize)); plan && plan->trailerStart == lastAt) {
        auto decided = finder.decide(lastAt, *plan, header);
        if (finder.error())
            return *finder.error();
        return inPlaceLeftover(std::move(leftover), std::move(*decided));
    }
    if (header.at < 0)
        header = movedHeader(ends, search);
    std::optional<Decided> chosen = finder.ledBy(header);
    if (auto newer = finder.searched(search, chosen ? chosen->found.trailerAt + TrailerSize : 0, header))
        chosen = std::move(newer);
    if (finder.error())
        return *finder.error();
    if (chosen) {
        leftover.kind = Leftover::Kind::Damaged;
        leftover.plan = chosen->found.plan;
        leftover.writeOver = std::move(chosen->over);
        return leftover;
    }
    if (header.at < 0)
        return leftover;
    // A header alone counts as well: it lies over first bytes whose only copy went.
    auto over = writingOverHeader(file, ends, header);
    if (!over)
        return over.error();
    // What goes, where anything does, begins where the song ended.
    const qint64 songEnd = over->dropTo > over->dropFrom ? over->dropFrom : -1;
    if (const auto joined = joinRecords(file, songEnd, header.at + HeaderSize, over.value()); !joined)
        return joined.error();
    leftover.kind = Leftover::Kind::Damaged;
    leftover.writeOver = std::move(*over);
    return leftover;
}

} // namespace kalvo::detail
