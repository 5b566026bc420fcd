#pragma once

// Songs with the records that a rewrite killed in a child process leaves in them, and a file
// to look at as a reader and the next rewrites find it.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/FileDescriptor.h"
#include "platform/rewrite/detail/byte_source.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "platform/rewrite/file_rewrite.h"
#include "support/ChildStatus.h"
#include "support/FileBytes.h"
#include "support/StepKiller.h"

namespace kalvo::test {

using State = FinishedContents::State;

constexpr qsizetype AudioSize = 20000;
constexpr qsizetype OldTagSize = 300;
constexpr qsizetype NewTagSize = 4106;

inline QByteArray syncsafe(qint64 n)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, n >>= 7)
        bytes[i] = char(n & 0x7F);
    return bytes;
}

// An ID3v2.3 tag of `size` bytes in all, filled with `fill`; the bytes the rewrite looks at in
// a tag are its header's.
inline QByteArray tagOf(qint64 size, char fill, qint64 statedSize = -1)
{
    return QByteArray("ID3\x03\0\0", 6) + syncsafe(statedSize < 0 ? size - 10 : statedSize)
        + QByteArray(size - 10, fill);
}

// Audio-like bytes, other for each `seed`, with no byte of the records' magic in them, and no
// run of them that repeats within the song, as in audio that is not silence.
inline QByteArray audioOf(int seed)
{
    QByteArray bytes(AudioSize, '\0');
    quint32 state = 2463534242u + quint32(seed) * 131u;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(0x20 + (state >> 16) % 90);
    }
    return bytes;
}

inline QByteArray recordOf(const QByteArray& title)
{
    return ("TAG" + title).leftJustified(128, '\0');
}

// A song with a tag, without one, or with a tag that claims more than the song, and than all
// that its cut-off save and another program put after it, hold: a save over that grows the file
// past where the tag claims to end.
enum class Song { Tagged, Tagless, TagClaimingMore };

inline QByteArray songOf(Song song, int seed = 0)
{
    const QByteArray tag = song == Song::Tagged ? tagOf(OldTagSize, 'o')
        : song == Song::Tagless                 ? QByteArray()
                                                : tagOf(OldTagSize, 'o', 200000);
    return tag + audioOf(seed) + recordOf("Old");
}

// A save that needs more room than the old tag: a new tag of NewTagSize bytes, which holds
// `title`, before the audio, and a new record after it.
inline RewriteFunction growingSave(Song song, const QByteArray& title = "New")
{
    return [song, title](int, NewFileContents& contents) -> Result<void> {
        const qint64 oldTag = song == Song::Tagless ? 0 : OldTagSize;
        QByteArray newTag = tagOf(NewTagSize, 'n');
        newTag.replace(20, title.size(), title);
        if (const auto put = contents.put(0, newTag); !put)
            return put;
        if (const auto moved = contents.copy(oldTag, AudioSize, NewTagSize); !moved)
            return moved;
        contents.setSize(NewTagSize + AudioSize + 128);
        return contents.put(NewTagSize + AudioSize, recordOf(title));
    };
}

// What a save of the song holds where nothing cuts it off.
inline QByteArray savedSong(int seed = 0, const QByteArray& title = "New")
{
    QByteArray newTag = tagOf(NewTagSize, 'n');
    newTag.replace(20, title.size(), title);
    return newTag + audioOf(seed) + recordOf(title);
}

// A rewrite that changes nothing of the file, but sets right what a cut-off one left.
inline const RewriteFunction NothingNew = [](int, NewFileContents&) { return Result<void>(); };

// How a rewrite in a child process is cut: killed just before its `step`-th call that changes
// a file, with that call alone failing as a disk's write fails, or with every call from it on
// failing, as a full disk fails them, the put-back of the old first bytes among them.
enum class Cut { Kill, FailOnce, FailFromThenOn };

// How the rewrite in the child ended: killed, or with the number of calls that change a file
// it made, and its error's words where it failed.
struct ChildEnd final {
    bool killed = false;
    int calls = 0;
    bool saved = false;
    QString message;
};

// Runs `rewrite` in a child forked from this process, cut at `step` as `cut` says (never for
// step 0).
inline ChildEnd runCut(const std::function<Result<void>()>& rewrite, int step, Cut cut = Cut::Kill)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ready = cut == Cut::Kill || step == 0 ? test::killBeforeFileChange(step)
            : cut == Cut::FailOnce                       ? test::failFileChange(step, EIO)
                                                         : test::failFileChangesFrom(step, ENOSPC);
        if (!ready)
            ::_exit(3);
        const auto result = rewrite();
        const QByteArray told = QByteArray::number(test::fileChangesSoFar())
            + (result ? " saved\n" : " failed ") + (result ? QByteArray() : result.error().message.toUtf8());
        (void)!::write(output[1], told.constData(), size_t(told.size()));
        ::_exit(0);
    }
    ::close(output[1]);
    QByteArray told;
    char bytes[4096];
    for (ssize_t got = 1; got > 0;) {
        got = ::read(output[0], bytes, sizeof bytes);
        if (got > 0)
            told.append(bytes, got);
    }
    ::close(output[0]);
    ChildEnd end;
    const int status = test::childStatus(child);
    end.killed = test::diedOfKill(status);
    const qsizetype space = told.indexOf(' ');
    end.calls = told.left(space).toInt();
    end.saved = told.mid(space + 1).startsWith("saved");
    end.message
        = QString::fromUtf8(told.mid(space + 1).sliced(std::min<qsizetype>(7, told.size() - space - 1)));
    return end;
}

// The calls that change a file which the growing save of `song` makes where nothing cuts it.
inline int stepsOfASave(Song song)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    if (!writeFile(path, songOf(song)))
        return 0;
    const ChildEnd end = runCut([&] { return rewriteUserFile(path, growingSave(song)); }, 0);
    return end.saved ? end.calls : 0;
}

// The song as a save killed before its `step`-th call leaves it.
inline QByteArray cutOffAt(Song song, int step, const QByteArray& title = "New", int seed = 0)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    if (!writeFile(path, songOf(song, seed)))
        return {};
    const ChildEnd end = runCut([&] { return rewriteUserFile(path, growingSave(song, title)); }, step);
    return end.killed ? readFile(path) : QByteArray();
}

// The moments a growing save is cut off at, by the step it stops before: the copy of its
// trailer alone written; its trailer too; its header too, nothing staged; everything staged,
// nothing copied; every new byte in place and the trailer saying so, the song not yet cut to its
// size.
struct Moment final {
    const char* name;
    int (*step)(int steps);
    // Whether the song holds the new contents once the cut-off save is set right.
    bool holdsNew;
};

inline const Moment Moments[] = {
    {"the copy of its trailer alone", [](int) { return 2; }, false},
    {"its trailer too", [](int) { return 3; }, false},
    {"its header too", [](int) { return 4; }, false},
    {"staged", [](int steps) { return steps - 6; }, true},
    {"its first bytes in", [](int steps) { return steps - 1; }, true},
};

// The first step before which a save killed has written its header.
constexpr int FirstStepWithHeader = 4;

// A file to look at: its state for a reader, the bytes a reader is shown, and what a rewrite
// that changes nothing leaves of it.
class Looked final {
public:
    explicit Looked(const QByteArray& bytes)
    {
        m_path = m_dir.filePath(QStringLiteral("looked"));
        QVERIFY(writeFile(m_path, bytes));
    }
    const QString& path() const { return m_path; }

    State state() const
    {
        State state = State::Whole;
        read([&state](const FinishedContents& contents) { state = contents.state(); });
        return state;
    }
    QByteArray shown() const
    {
        QByteArray bytes;
        read([&bytes](const FinishedContents& contents) { contents.read(0, contents.size(), bytes); });
        return bytes;
    }
    Result<void> save(UnfinishableFile unfinishable) const
    {
        return rewriteUserFile(m_path, NothingNew, {}, unfinishable);
    }
    // Saves over it all the same, `left` telling what that could not set right.
    Result<void> saveOver(WrittenOverLeft& left) const
    {
        const RewriteFunction telling = [&left](int, NewFileContents& contents) {
            left = contents.writtenOverLeft();
            return Result<void>();
        };
        return rewriteUserFile(m_path, telling, {}, UnfinishableFile::WriteOver);
    }
    QByteArray bytes() const { return readFile(m_path); }
    // Whether a plain save refuses the file as one that nothing can finish, leaving every byte.
    bool plainSaveAsks() const
    {
        const QByteArray before = bytes();
        const auto plain = save(UnfinishableFile::Refuse);
        return !plain && plain.error().code == ErrorCode::Unfinishable && bytes() == before;
    }

private:
    template<typename Use> void read(Use use) const
    {
        const FileDescriptor file(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC));
        struct stat info { };
        if (file.get() >= 0 && ::fstat(file.get(), &info) == 0)
            use(FinishedContents(file.get(), info.st_size));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// What saving over `damaged` all the same leaves of it where nothing cuts that off.
inline QByteArray savedOver(const QByteArray& damaged)
{
    const Looked looked(damaged);
    return looked.save(UnfinishableFile::WriteOver) ? looked.bytes() : QByteArray();
}

// The calls that change a file which saving over `damaged` makes where nothing cuts it.
inline int stepsOfASaveOver(const QByteArray& damaged)
{
    const Looked looked(damaged);
    const ChildEnd end = runCut([&] { return looked.save(UnfinishableFile::WriteOver); }, 0);
    return end.saved ? end.calls : 0;
}

// The file as saving over `damaged` all the same, killed before its `step`-th call, leaves it.
inline QByteArray savedOverKilledAt(const QByteArray& damaged, int step)
{
    const Looked looked(damaged);
    const ChildEnd end = runCut([&] { return looked.save(UnfinishableFile::WriteOver); }, step);
    return end.killed ? looked.bytes() : QByteArray();
}

// An APEv2 tag with a header, a footer and one item of `size` bytes (APEv2: items between a
// header and a footer that repeat the tag's size and item count).
inline QByteArray littleEndian(quint32 n)
{
    const char bytes[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    return QByteArray(bytes, 4);
}

inline QByteArray apeTag(qsizetype size, qint64 statedSize = -1)
{
    const QByteArray item
        = littleEndian(quint32(size)) + littleEndian(0) + "Cover" + '\0' + QByteArray(size, 'c');
    const quint32 tagSize = quint32(statedSize < 0 ? item.size() + 32 : statedSize);
    const auto part = [tagSize](quint32 flags) {
        return "APETAGEX" + littleEndian(2000) + littleEndian(tagSize) + littleEndian(1) + littleEndian(flags)
            + QByteArray(8, '\0');
    };
    return part(0xA0000000u) + item + part(0x80000000u);
}

// Bytes that begin as an APEv2 item does but whose value would reach past them, and a footer
// without a header that counts them as its tag's one item.
inline QByteArray apeFooterOverAnItemTooLong(qsizetype size)
{
    const QByteArray bytes
        = littleEndian(0xFFFFFFFFu) + littleEndian(0) + QByteArray("ab\0", 3) + QByteArray(size, 'v');
    return bytes + "APETAGEX" + littleEndian(2000) + littleEndian(quint32(bytes.size() + 32))
        + littleEndian(1) + littleEndian(0) + QByteArray(8, '\0');
}

// A Lyrics3 v1 block with `lyrics` bytes of lyrics.
inline QByteArray lyrics3v1(qsizetype lyrics)
{
    return "LYRICSBEGIN" + QByteArray(lyrics, 'l') + "LYRICSEND";
}

} // namespace kalvo::test
