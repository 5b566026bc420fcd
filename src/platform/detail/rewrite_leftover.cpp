#include "platform/detail/rewrite_leftover.h"

#include <algorithm>
#include <optional>

#include "platform/detail/end_tags.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Where a cut-off save's header and trailer lie in a file, as far as they were found.
struct FoundRecord final {
    // -1 where none lies at the start, right after the ID3v2 tags there, or where the trailer
    // says its save's file begins.
    qint64 headerAt = -1;
    // Nothing where the bytes at headerAt only begin as a header.
    std::optional<HeaderFields> header;
    // -1 where no trailer was found that a save of this file could have left.
    qint64 trailerAt = -1;
    std::optional<RewritePlan> plan;

    // Where the file that the save wrote begins now, as the trailer tells it from where it lies:
    // a tool that puts a longer or a shorter tag before the song moves all that follows alike,
    // and one that appends its tags moves nothing before them. It lies before the file's start
    // where a tool shortened the tags there.
    qint64 base() const { return trailerAt - plan->trailerStart; }
    // Whether the header is the trailer's own and lies where that save put it.
    bool headerBelongs() const
    {
        return plan && header && headerAt == base() && header->id == plan->id
            && header->fileSize == plan->fileSize();
    }
    // Whether the trailer lies last, where its save wrote it: the record of the file's latest
    // save, which finishing or cutting back sets right first.
    bool inPlace(qint64 size) const { return plan && trailerAt == size - TrailerSize && base() == 0; }
    void dropTrailer()
    {
        trailerAt = -1;
        plan.reset();
    }
};

// Whether a save of this file could have left the trailer `plan` at `trailerAt`, where the ID3v2
// tags at the file's start end at `leadingEnd`. A tool may put a longer tag before the song, or
// one before a header that no tool takes for a tag, which moves the song's start no further on
// than where the tags now end; it may shorten or take away the tag that the song in place began
// with (the new contents where the trailer says Copied, else the old), which moves it back by
// that tag's length at most. That the song ends past those tags, and so its trailer, is told
// once it is known which contents it holds.
bool couldHaveLeft(const RewritePlan& plan, qint64 trailerAt, qint64 leadingEnd)
{
    const qint64 base = trailerAt - plan.trailerStart;
    const bool copied = plan.stage == RewritePlan::Stage::Copied;
    const qint64 shortened = id3v2TagLength(copied ? plan.firstBytes : plan.oldFirstBytes);
    return base >= -shortened && base <= leadingEnd;
}

// A header leads to its trailer: it lies where the file its save wrote begins, and records
// that file's size, whose last bytes are the trailer, however much was appended after it.
bool followHeader(const FileEnds& file, qint64 at, const HeaderFields& header, FoundRecord& found)
{
    const qint64 trailerAt = at + header.fileSize - TrailerSize;
    if (header.fileSize < HeaderSize + TrailerSize || trailerAt > file.size() - TrailerSize)
        return false;
    auto plan = decodeTrailer(file.at(trailerAt, TrailerSize));
    if (!plan || plan->id != header.id || plan->fileSize() != header.fileSize)
        return false;
    found = FoundRecord {at, header, trailerAt, std::move(plan)};
    return true;
}

// A header that a tag tool moved, putting its tags before the song, lies right after them. The
// song's audio lies there otherwise, which may hold anything, so only a header whose checksum
// holds counts, as a tool moves one whole. A reader looks only where the bytes it read of the
// file's start reach: the place lies further on in a song whose tags hold a picture.
void findMovedHeader(const FileEnds& file, TrailerSearch search, FoundRecord& found)
{
    const FileEnds looked = search == TrailerSearch::Save ? file : file.held();
    const qint64 after = endOfLeadingTags(looked);
    if (after == 0 || after > file.size() - HeaderSize)
        return;
    const auto header = decodeHeader(looked.at(after, HeaderSize));
    if (header) {
        found.headerAt = after;
        found.header = header;
    }
}

// A trailer lies last; where tag tools that append their tags moved it, right before them; or
// behind bytes appended that are no such tag, where a place that begins as one is looked for as
// far back as `search` says, the last first. A song's last bytes may hold anything, so only a
// trailer whose checksum holds, and that `counts`, is taken. A trailer ends in zeros, which no
// tag a tool appends ends with: one that lies last is where the tags begin too.
template<typename Counts>
void searchTrailer(const FileEnds& file, TrailerSearch search, FoundRecord& found, Counts counts)
{
    const qint64 end = startOfTrailingTags(file);
    const qint64 bound
        = search == TrailerSearch::Read ? file.size() - TailSize : end - SaveSearchSize - TrailerSize;
    const qint64 from = std::max(HeaderSize, std::min(end - TrailerSize, bound));
    if (end - from < TrailerSize)
        return;
    QByteArrayView bytes = file.at(from, end - from);
    for (qsizetype at = lastTrailerBeginning(bytes, bytes.size() - TrailerSize); at >= 0;
         at = lastTrailerBeginning(bytes, at - 1)) {
        auto plan = decodeTrailer(bytes.sliced(at, TrailerSize));
        if (!plan)
            continue;
        if (counts(*plan, from + at)) {
            found.trailerAt = from + at;
            found.plan = std::move(plan);
            return;
        }
        // Telling whether it counts may have read other bytes in place of these.
        bytes = file.at(from, end - from);
    }
}

// The header that the save of a trailer found without one put where its file begins, where it
// still lies there.
void findOwnHeader(const FileEnds& file, FoundRecord& found)
{
    const qint64 at = found.base();
    if (found.headerBelongs() || at < 0 || at > file.size() - HeaderSize)
        return;
    const auto header = decodeHeader(file.at(at, HeaderSize));
    if (header && header->id == found.plan->id) {
        found.headerAt = at;
        found.header = header;
    }
}

// What finishing a record does whose header, where it has one, is its trailer's own: its kind,
// Damaged where the two disagree or the table does not hold, and what it needs.
struct Finishing final {
    Leftover::Kind kind = Leftover::Kind::Damaged;
    std::vector<RewritePiece> pieces;
    bool headerOverFirst = false;
};

Result<Finishing> finishingOf(int fd, const FoundRecord& found, const QString& path)
{
    const RewritePlan& plan = *found.plan;
    const bool prepared = plan.stage == RewritePlan::Stage::Prepared;
    if (found.headerAt < 0)
        return Finishing {prepared ? Leftover::Kind::Prepared : Leftover::Kind::Copied, {}, false};
    if (found.header->stage == HeaderFields::Stage::Prepared) {
        // The trailer says Copied only once every byte was staged and copied.
        return prepared ? Finishing {Leftover::Kind::Prepared, {}, true} : Finishing {};
    }
    const qint64 base = found.base();
    const auto table = readAt(fd, base + plan.tableStart, plan.pieceCount * TableEntrySize, path);
    if (!table)
        return table.error();
    auto pieces = decodeTable(*table, plan);
    if (!pieces)
        return Finishing {};
    for (RewritePiece& piece : *pieces) {
        piece.target += base;
        piece.source += base;
    }
    return Finishing {Leftover::Kind::Unfinished, std::move(*pieces), false};
}

bool overlaps(qint64 at, qint64 size, qint64 from, qint64 to)
{
    return at < to && from < at + size;
}

// Whether the song that the record describes holds the new contents once what the record says
// is done: the trailer says Copied, or will once the staged pieces of a record whole around
// another program's tags are in place.
bool holdsNew(const RewritePlan& plan, const std::optional<Finishing>& finishing)
{
    return plan.stage == RewritePlan::Stage::Copied
        || (finishing && finishing->kind == Leftover::Kind::Unfinished);
}

// What writing over a damaged file as it is does: one decision, taken from the header and the
// trailer as found, and from `finishing` where the header is the trailer's own.
//
// A whole trailer tells where the song it was saving ends, measured from itself: the new
// contents' size past its base where it says Copied (or will, once the staged pieces of a
// record whole around another program's tags are in place), else the old contents'. All that
// lies from there to the trailer's end is the save's: the zeros it grew the file by, its staged
// copies and their table, written past the song's end. Those go with the trailer, unless they
// may be the only copy of what the save was copying into place: a header of that save says
// that it was, and nothing tells where they go. Only the trailer goes, too, where the header
// lies past the song's end, which no save leaves.
WriteOver writingOver(const FoundRecord& found, const std::optional<Finishing>& finishing)
{
    WriteOver over;
    if (!found.plan) {
        // The first bytes that the header lies over went with the trailer.
        over.headerAt = found.headerAt;
        over.inHeaderPlace = QByteArray(HeaderSize, '\0');
        return over;
    }
    const RewritePlan& plan = *found.plan;
    const bool ownHeader = found.headerBelongs();
    const bool placesNew = holdsNew(plan, finishing);
    if (finishing && finishing->kind == Leftover::Kind::Unfinished)
        over.pieces = finishing->pieces;
    over.dropFrom = found.trailerAt;
    over.dropTo = found.trailerAt + TrailerSize;
    const qint64 songEnd = found.base() + (placesNew ? plan.newSize : plan.oldSize);
    const bool stagedUnplaced = !placesNew && ownHeader && found.header->stage == HeaderFields::Stage::Staged;
    const bool headerClear = found.headerAt < 0 || found.headerAt + HeaderSize <= songEnd;
    if (!stagedUnplaced && headerClear)
        over.dropFrom = songEnd;
    if (found.headerAt >= 0 && !overlaps(found.headerAt, HeaderSize, over.dropFrom, over.dropTo)) {
        over.headerAt = found.headerAt;
        // Another save's header tells that the file was changed past telling: none of this
        // one's first bytes belong there. One that lies where this save's file begins but no
        // longer holds was this save's.
        if (ownHeader || (!found.header && found.headerAt == found.base()))
            over.inHeaderPlace = placesNew ? plan.firstBytes : plan.oldFirstBytes;
        over.inHeaderPlace = over.inHeaderPlace.leftJustified(HeaderSize, '\0');
    }
    return over;
}

// Where the record of a cut-off save lies, as far as it is found: the latest save's trailer
// lies last, where it wrote it; else a header, at the start or where a tool moved it, leads to
// its trailer; else a trailer that `counts` is looked for, and its own header where its save
// put it. A header alone counts as well: it lies over first bytes whose only copy went.
template<typename Counts>
FoundRecord findRecord(const FileEnds& file, QByteArrayView first, TrailerSearch search, Counts counts)
{
    FoundRecord found;
    // A song's first bytes never begin as a header unless a save put one there, whether the rest
    // still holds or not.
    if (beginsAsHeader(first)) {
        found.headerAt = 0;
        found.header = decodeHeader(first);
    }
    const qint64 lastAt = file.size() - TrailerSize;
    if (auto plan = decodeTrailer(file.at(lastAt, TrailerSize)); plan && plan->trailerStart == lastAt) {
        found.trailerAt = lastAt;
        found.plan = std::move(plan);
        return found;
    }
    if (found.headerAt < 0)
        findMovedHeader(file, search, found);
    FoundRecord led;
    if (found.header && followHeader(file, found.headerAt, *found.header, led)
        && counts(*led.plan, led.trailerAt))
        return led;
    searchTrailer(file, search, found, counts);
    if (found.plan)
        findOwnHeader(file, found);
    return found;
}

} // namespace

Result<Leftover> readLeftover(int fd, qint64 size, const QString& path, TrailerSearch search, qint64 headSize)
{
    Leftover leftover;
    if (size < HeaderSize)
        return leftover;
    auto head = readAt(fd, 0, std::min(size, std::max(headSize, HeaderSize)), path);
    if (!head)
        return head.error();
    leftover.head = std::move(*head);
    if (size >= HeaderSize + TrailerSize) {
        const qint64 tailSize = std::min(size, TailSize);
        auto tail = readAt(fd, size - tailSize, tailSize, path);
        if (!tail)
            return tail.error();
        leftover.tail = std::move(*tail);
    }
    const FileEnds file(fd, size, leftover.head, leftover.tail);
    const QByteArrayView first = QByteArrayView(leftover.head).first(HeaderSize);
    std::optional<qint64> leadingEnd;
    const auto leading = [&] {
        if (!leadingEnd)
            leadingEnd = endOfLeadingTags(file);
        return *leadingEnd;
    };
    FoundRecord found = findRecord(file, first, search,
        [&](const RewritePlan& plan, qint64 at) { return couldHaveLeft(plan, at, leading()); });
    if (found.headerAt < 0 && !found.plan)
        return leftover;

    std::optional<Finishing> finishing;
    if (found.plan) {
        const RewritePlan& plan = *found.plan;
        // A save writes its trailer before its header: where it got no further, the first bytes
        // are still those that its trailer keeps, whatever they begin with.
        if (found.inPlace(size) && !found.headerBelongs() && plan.stage == RewritePlan::Stage::Prepared
            && first.first(plan.oldFirstBytes.size()) == plan.oldFirstBytes) {
            found.headerAt = -1;
            found.header.reset();
        }
        if (found.headerAt < 0 || found.headerBelongs()) {
            auto finished = finishingOf(fd, found, path);
            if (!finished)
                return finished.error();
            finishing = std::move(*finished);
        }
        // The song ends past the tags at its start, as no other tool's bytes but tags lie
        // before it; so does its trailer, which lies past the song's end: a trailer inside those
        // tags is none. A record that lies where its save wrote it is that save's, whatever
        // the song's first bytes claim: a tag of the song's own may claim more than the song
        // held, and its save grew the file since.
        if (!found.inPlace(size)
            && found.base() + (holdsNew(plan, finishing) ? plan.newSize : plan.oldSize) < leading()) {
            found.dropTrailer();
            finishing.reset();
            if (found.headerAt < 0)
                return leftover;
        }
    }
    if (found.plan)
        leftover.plan = *found.plan;
    // A record that lies where its save wrote it is finished in place. One that another program
    // moved, or whose file was cut or changed, is damaged: the song was changed since.
    if (found.inPlace(size) && finishing && finishing->kind != Leftover::Kind::Damaged) {
        leftover.kind = finishing->kind;
        leftover.pieces = std::move(finishing->pieces);
        leftover.headerOverFirst = finishing->headerOverFirst;
        return leftover;
    }
    leftover.kind = Leftover::Kind::Damaged;
    leftover.writeOver = writingOver(found, finishing);
    return leftover;
}

} // namespace kalvo::detail
