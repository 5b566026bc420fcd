// Saves typed tags over a damaged song of 1 GiB (KALVO_BENCH_MIB) with the user's yes, beside
// mutagen saving a tag that outgrows the old one into an undamaged copy of the same song, which
// moves all of the song's audio: the most a save of the song can cost. The damage is a save
// that grows the tag, killed in a child process before one of its changes to the file
// (KALVO_BENCH_KILL_AT, by default the ninth, when its header lies in place and part of the
// audio is moved), with 1,000 bytes (KALVO_BENCH_APPENDED) appended after it, so that the plain
// save is refused and only the save finds the cut-off save's end record. The yes finishes what
// the cut-off save left and saves what was typed. The song is damaged again before each run,
// outside the clock, which holds the yes alone. Usage: bench_id3_yes [folder], on a disk with
// room for three songs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AppState.h"
#include "app/startup_tables.h"
#include "bench_support.h"
#include "media/clsMP3Infos.h"
#include "support/StepKiller.h"

using namespace kalvo;
using namespace kalvo::bench;

namespace {

const QString Typed = QStringLiteral("Typed");
// Debian's Python, which python3-mutagen is for; another one first on the PATH may lack it.
const QString Python = QStringLiteral("/usr/bin/python3");
// A title longer than the room of the song's tag.
const QString Outgrowing(6000, u'x');
constexpr qint64 Chunk = 8 << 20;

// A song of about `size` bytes: an ID3v2.3 tag of 4 KiB holding a title and padding, then a
// fixture's audio frames repeated, then its ID3v1 record.
bool makeSong(const QString& path, qint64 size)
{
    QFile fixture(QStringLiteral(KALVO_FIXTURES "/mp3/cbr64_mono_v1.mp3"));
    if (!fixture.open(QIODevice::ReadOnly))
        return false;
    const QByteArray seed = fixture.readAll();
    const QByteArray frames = seed.sliced(seed.size() / 4, seed.size() / 2);
    QByteArray block;
    while (block.size() < Chunk)
        block += frames;
    QFile song(path);
    if (!song.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray tag("ID3\x03\0\0\0\0\x20\0TIT2\0\0\0\x04\0\0\0Old", 24);
    song.write(tag + QByteArray(4096 - (tag.size() - 10), '\0'));
    song.write(seed.first(seed.size() - 128));
    while (song.size() < size)
        song.write(block);
    return song.write(seed.last(128)) == 128;
}

bool copySong(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The song's save of a title that outgrows its tag, killed before its `killAt`th change.
bool cutAGrowingSave(const QString& path, int killAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        clsMP3Infos info;
        info.setFilePath(path);
        if (!info.getFileInfos() || !test::killBeforeFileChange(killAt))
            ::_exit(2);
        info.setID3_SongTitle(Outgrowing);
        static_cast<void>(info.updateFileInfos(true, true));
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// Whether the song holds the original's audio, from its first frame up to the ID3v1 record,
// from `songAudio` on.
bool sameAudio(const QString& song, qint64 songAudio, const QString& original, qint64 originalAudio)
{
    QFile a(song);
    QFile b(original);
    qint64 left = b.size() - originalAudio - 128;
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || songAudio < 0 || originalAudio < 0
        || a.size() < songAudio + left)
        return false;
    a.seek(songAudio);
    b.seek(originalAudio);
    while (left > 0) {
        const qint64 n = std::min(left, Chunk);
        if (a.read(n) != b.read(n))
            return false;
        left -= n;
    }
    return true;
}

// Where the song's first audio frame lies.
qint64 audioStart(const QString& path)
{
    clsMP3Infos info;
    info.setFilePath(path);
    return info.getFileInfos() ? info.HeaderPosition() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    appState().strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    appState().strLngFile = appState().strAppPath + QStringLiteral("English.lng");
    appState().arrGenres = genreNames();
    QTemporaryDir temporary(QDir::currentPath() + QStringLiteral("/bench_id3_yes-XXXXXX"));
    const QString folder = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path()) + u'/';
    const qint64 mib = numbersFromEnvironment("KALVO_BENCH_MIB", {1024}).front();
    const int killAt = numbersFromEnvironment("KALVO_BENCH_KILL_AT", {9}).front();
    const qint64 appendedSize = numbersFromEnvironment("KALVO_BENCH_APPENDED", {1000}).front();
    const QString original = folder + QStringLiteral("original.mp3");
    const QString damaged = folder + QStringLiteral("damaged.mp3");
    const QString other = folder + QStringLiteral("mutagen.mp3");
    if (!makeSong(original, mib << 20)) {
        std::fprintf(stderr, "cannot make the song in %s\n", qPrintable(folder));
        return 1;
    }
    const qint64 originalAudio = audioStart(original);

    clsMP3Infos editor;
    bool refused = true;
    const Contender kalvo {QStringLiteral("Kalvo, the yes"),
        [&] { refused = refused && editor.updateFileInfos(true, true, {}, UnfinishableFile::WriteOver); },
        [&] {
            // As the editor meets it: read, a title typed, and the plain save refused.
            QFile appended(damaged);
            refused = copySong(original, damaged) && cutAGrowingSave(damaged, killAt)
                && appended.open(QIODevice::Append)
                && appended.write(QByteArray(appendedSize, 'z')) == appendedSize;
            appended.close();
            editor = clsMP3Infos();
            editor.setFilePath(damaged);
            refused = refused && editor.getFileInfos();
            editor.setID3_SongTitle(Typed);
            const auto plain = editor.updateFileInfos(true, true);
            refused = refused && !plain && plain.error().code == ErrorCode::Unfinishable;
            ::sync();
        },
        [&] {
            clsMP3Infos saved;
            saved.setFilePath(damaged);
            return refused && saved.getFileInfos() && saved.ID3_SongTitle_v2() == Typed
                && sameAudio(damaged, saved.HeaderPosition(), original, originalAudio);
        }};
    const QString script = QStringLiteral("import sys\n"
                                          "from mutagen.id3 import ID3, TIT2\n"
                                          "tags = ID3(sys.argv[1])\n"
                                          "tags.add(TIT2(encoding=0, text=sys.argv[2]))\n"
                                          "tags.save(sys.argv[1], v2_version=3)\n");
    const Contender mutagen {QStringLiteral("mutagen, a tag that outgrows the old"),
        [&] {
            runProgram(Python, {QStringLiteral("-c"), script, other, Outgrowing});
        },
        [&] {
            copySong(original, other);
            ::sync();
        },
        [&] {
            clsMP3Infos saved;
            saved.setFilePath(other);
            return saved.getFileInfos() && saved.ID3_SongTitle_v2() == Outgrowing
                && sameAudio(other, saved.HeaderPosition(), original, originalAudio);
        },
        missingProgram(Python, "python3-mutagen")};
    const bool ok = allOk(
        compareAndPrint(QStringLiteral("a yes over a damaged song of %1 MiB, its save killed at change %2")
                            .arg(mib)
                            .arg(killAt),
            {kalvo, mutagen}));
    for (const QString& path : {original, damaged, other})
        QFile::remove(path);
    return ok ? 0 : 1;
}
