#pragma once

// Songs that other processes write tags into, and those processes: the test program started
// again in its child mode, which writes tags into a folder of songs until it is killed, or
// stops at a step for its parent to deal with.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
#include "mp3_bytes.h"
#include "platform/FileDescriptor.h"
#include "support/FailingCalls.h"
#include "support/FileBytes.h"
#include "support/StepKiller.h"

namespace kalvo::test {

// The arguments that start a test program as a child: the mode, the folder, the step, and
// what the step needs.
constexpr char ChildMode[] = "--write-tags-in";

inline QString songName(int i)
{
    return QStringLiteral("song %1.mp3").arg(i);
}

// Distinct audio per song, so that bytes of one can never pass for another's; made once,
// since every check of a folder compares all of them.
inline const QByteArray& musicOf(int song, qsizetype size)
{
    static QHash<QPair<int, qsizetype>, QByteArray> made;
    QByteArray& a = made[{song, size}];
    if (a.isEmpty()) {
        a = audio(size);
        for (qsizetype i = 4; i < size; ++i)
            a[i] = char(((i + song * 131) * 7919) >> 3);
    }
    return a;
}

// Rounds cycle through the three kinds of write: a tag that needs more room than the old
// one (the audio moves), one that fits the old one's space, and no tag (it moves back).
inline bool roundWritesV2(int round)
{
    return round % 3 != 0;
}

inline QString roundTitle(int round)
{
    return QStringLiteral("Round %1").arg(round);
}

// One write of a song in round `round`; a round of growth writes a long comment.
inline Result<void> writeRound(const QString& path, int round, const RewriteHooks& hooks = {},
    UnfinishableFile unfinishable = UnfinishableFile::Refuse)
{
    clsMP3Infos info;
    info.setFilePath(path);
    if (!info.getFileInfos())
        return Error {ErrorCode::PathAccess, path, QStringLiteral("The song cannot be read")};
    info.setID3_SongTitle(roundTitle(round));
    info.setID3_Comment(round % 3 == 1 ? QString(5000 + round, u'c') : QStringLiteral("short"));
    return info.updateFileInfos(true, roundWritesV2(round), hooks, unfinishable);
}

// Hands `use` the file at `path` as a reader finds it, with what a cut-off save left in it
// finished; nothing where it cannot be opened.
template<typename Use> void readFinished(const QString& path, Use use)
{
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info { };
    if (file.get() >= 0 && ::fstat(file.get(), &info) == 0)
        use(FinishedContents(file.get(), info.st_size));
}

// The bytes the file holds once what a cut-off save left in it is finished, as a reader is
// shown them; its own bytes where no save was cut off.
inline QByteArray finishedBytesOf(const QString& path)
{
    QByteArray bytes;
    readFinished(
        path, [&bytes](const FinishedContents& contents) { contents.read(0, contents.size(), bytes); });
    return bytes;
}

// Whether a save of the file was cut off, and whether its next save can finish it.
inline FinishedContents::State finishedStateOf(const QString& path)
{
    FinishedContents::State state = FinishedContents::State::Whole;
    readFinished(path, [&state](const FinishedContents& contents) { state = contents.state(); });
    return state;
}

inline QStringList hiddenEntries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// Gives the file at `from` a second name, `to`.
inline bool hardLink(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

inline ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The songs as a child finds them: a title, `padding` bytes of room after it and a record,
// all of which no round writes.
inline bool createSongs(const QString& folder, int count, qsizetype audioSize, int padding = 200)
{
    for (int i = 0; i < count; ++i) {
        if (!writeFile(folder + songName(i),
                tag(3, frameV23("TIT2", QByteArray("\0Old", 4)) + QByteArray(padding, '\0'))
                    + musicOf(i, audioSize) + id3v1("Old", "", 1)))
            return false;
    }
    return true;
}

// Which bytes of a file a check looks at: the file's own, or those a reader is shown of a
// part-written one, which its next save leaves.
enum class Seen { Own, Finished };

// What is wrong with the file at `path`, made as song `i`: nothing when it holds its old tags
// or those of one whole round, and the song's own audio data.
inline QString songFaultAt(const QString& path, int i, qsizetype audioSize, Seen seen = Seen::Own)
{
    clsMP3Infos info;
    info.setFilePath(path);
    if (!info.getFileInfos())
        return path + QStringLiteral(": unreadable");
    const QString title = info.ID3_SongTitle_v1();
    const bool old = title == u"Old";
    const int round = old ? 0 : title.mid(6).toInt();
    if (!old && title != roundTitle(round))
        return path + QStringLiteral(": title ") + title;
    if (info.boolID3v2() != (old || roundWritesV2(round))
        || (info.boolID3v2() && info.ID3_SongTitle_v2() != title))
        return path + QStringLiteral(": tags of two writes");
    const QByteArray bytes = seen == Seen::Own ? readFile(path) : finishedBytesOf(path);
    qint64 start = 0;
    if (const auto header = detail::parseID3v2Header(bytes))
        start = header->totalLength();
    if (bytes.size() != start + audioSize + 128 || bytes.sliced(start, audioSize) != musicOf(i, audioSize))
        return path
            + QStringLiteral(": audio damaged (%1 bytes, audio from %2)").arg(bytes.size()).arg(start);
    return {};
}

// What is wrong with song `i` of the folder.
inline QString songFault(const QString& folder, int i, qsizetype audioSize, Seen seen = Seen::Own)
{
    return songFaultAt(folder + songName(i), i, audioSize, seen);
}

inline void say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Blocks until the parent closes this process's input.
inline void waitForParent()
{
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
}

// Whether the child's saves write over a song whose cut-off save nothing can finish.
inline UnfinishableFile& childUnfinishable()
{
    static UnfinishableFile unfinishable = UnfinishableFile::Refuse;
    return unfinishable;
}

// The exit status of a child that could not put its obstacle in place.
constexpr int NoObstacle = 3;

// The file-size limit of a child's "size-limit:" step.
constexpr rlim_t SizeLimit = 64 * 1024;

// The user and group nobody.
constexpr uid_t NobodyId = 65534;

// Tells the parent how a save ended: "saved", or "failed: " with the error's message, a tab
// and the number of its code.
inline void tellSave(const Result<void>& saved)
{
    say(saved
            ? "saved\n"
            : qPrintable(
                QStringLiteral("failed: %1\t%2\n").arg(saved.error().message).arg(int(saved.error().code))));
}

// The child: `step` tells what it does, `extra` what it needs for it.
// - "loop": writes round after round into the songs (8, or as many as `extra` says) until it
//   is killed, failing on the first save that fails; "rival" goes on past a failed save
//   (another writer had the song). Both print "s" for each save that ended, "f" for each
//   that failed.
// - "hold-after-first-write": stops after its first write into the first song, says "held"
//   and waits for the parent to close its input; then ends the save and says "saved".
// - "round N FILE": saves FILE once with round N's tags, and says "saved" or "failed: " and
//   why.
// - "fail-at-step N ROUND ERRNO": saves the first song once with round ROUND's tags, its N-th
//   call that changes a file failing with ERRNO as a disk that cannot write does; tells how it
//   ended. "fail-from-step" does the same, every call after the N-th failing too, as a disk that
//   fails from then on.
// - "kill-before-step N [ROUND]": saves the first song once with round ROUND's tags (round 1's,
//   which need more room than the old ones, where none is given), killed just before the
//   save's N-th call that changes a file (never for 0); tells how the save ended if it was not
//   killed, then "steps ", the number of such calls, and a "w" for each that wrote the song's
//   bytes, a "t" for each that set its times, a "." for each other.
// A step after "lock-fails:" runs as on a network share whose lock service is gone, one after
// "no-locks:" as on a disk that keeps no locks, one after "size-limit:" under a file-size limit
// of SizeLimit bytes that stops the process at a write past it, as the system does by default,
// one after "as-nobody:" as the user nobody, who may write the songs but does not own them, and
// one after "write-over:" writes over a song whose cut-off save nothing can finish.
inline int runTagWriterChild(const QString& folder, const QString& step, const QStringList& extra)
{
    // Each puts its obstacle in place for the rest of the child's life; false where it may not.
    static const std::pair<const char16_t*, bool (*)()> obstacles[] = {
        {u"lock-fails:", [] { return failLocksFromNowOn(ENOLCK); }},
        {u"no-locks:", [] { return failLocksFromNowOn(EOPNOTSUPP); }},
        {u"size-limit:",
            [] {
                const rlimit limit {SizeLimit, SizeLimit};
                return std::signal(SIGXFSZ, SIG_DFL) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            }},
        {u"as-nobody:", [] { return ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0; }},
        {u"write-over:",
            [] {
                childUnfinishable() = UnfinishableFile::WriteOver;
                return true;
            }},
    };
    for (const auto& [prefix, putInPlace] : obstacles) {
        const QStringView name(prefix);
        if (step.startsWith(name))
            return putInPlace() ? runTagWriterChild(folder, step.mid(name.size()), extra) : NoObstacle;
    }
    if (step == u"round" && extra.size() == 2) {
        tellSave(writeRound(folder + extra[1], extra[0].toInt()));
        return 0;
    }
    if (step == u"kill-before-step" && (extra.size() == 1 || extra.size() == 2)) {
        const ino_t song = inodeOf(folder + songName(0));
        if (!killBeforeFileChange(extra[0].toInt()))
            return NoObstacle;
        tellSave(writeRound(
            folder + songName(0), extra.value(1, QStringLiteral("1")).toInt(), {}, childUnfinishable()));
        QByteArray steps;
        for (int i = 1; i <= fileChangesSoFar(); ++i)
            steps.append(fileWrittenAtStep(i) != song ? '.' : timesSetAtStep(i) ? 't' : 'w');
        say(qPrintable(
            QStringLiteral("steps %1 %2\n").arg(fileChangesSoFar()).arg(QString::fromLatin1(steps))));
        return 0;
    }
    if ((step == u"fail-at-step" || step == u"fail-from-step") && extra.size() == 3) {
        const int failAt = extra[0].toInt();
        const int error = extra[2].toInt();
        if (!(step == u"fail-at-step" ? failFileChange(failAt, error) : failFileChangesFrom(failAt, error)))
            return NoObstacle;
        tellSave(writeRound(folder + songName(0), extra[1].toInt(), {}, childUnfinishable()));
        return 0;
    }
    RewriteHooks hooks;
    say("writing\n");
    if (step == u"hold-after-first-write") {
        hooks.afterFirstWrite = [] {
            say("held\n");
            waitForParent();
        };
        if (!writeRound(folder + songName(0), 1, hooks))
            return 1;
        say("saved\n");
        return 0;
    }
    const int songs = extra.isEmpty() ? 8 : extra[0].toInt();
    if (step == u"loop-over") {
        // Saves over damaged songs all the same, one after another, each damaged again first from
        // its copy in the folder "damaged", put in its place whole by a rename.
        for (int round = 1;; ++round) {
            for (int i = 0; i < songs; ++i) {
                const QString path = folder + songName(i);
                const QString spare = folder + QStringLiteral("damaged/") + songName(i);
                const QByteArray fresh = QFile::encodeName(spare + QStringLiteral(".new"));
                if (!writeFile(spare + QStringLiteral(".new"), readFile(spare))
                    || ::rename(fresh.constData(), QFile::encodeName(path).constData()) != 0
                    || !writeRound(path, round, {}, UnfinishableFile::WriteOver))
                    return 1;
                say("s");
            }
        }
    }
    for (int round = 1;; ++round) {
        for (int i = 0; i < songs; ++i) {
            const bool saved = bool(writeRound(folder + songName(i), round, hooks));
            if (!saved && step != u"rival")
                return 1;
            // The parent counts the saves.
            say(saved ? "s" : "f");
        }
    }
}

// Runs the child when the program was started as one; nothing otherwise.
inline std::optional<int> runAsTagWriterChild(int argc, char** argv)
{
    if (argc < 4 || qstrcmp(argv[1], ChildMode) != 0)
        return std::nullopt;
    QStringList extra;
    for (int i = 4; i < argc; ++i)
        extra.append(QString::fromLocal8Bit(argv[i]));
    return runTagWriterChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), extra);
}

} // namespace kalvo::test
