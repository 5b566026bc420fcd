// Writes new tags into 1,000 MP3 files of 3 to 5 MB with Kalvo and, in turn with it, with
// mutagen saving the same tags in one Python process, in two cases: files without an ID3v2
// tag, where both make room by moving the audio data, and files whose padded tag has room
// for the new one, where both write the tag in its place. Each time is the best of some runs.
// Then it runs a tag template over the files in the editor's automatic mode beside the bare
// writes. Usage: bench_id3_write [folder] [files] [runs]
// The folder (default: a new one in the current folder) should lie on a disk, not in memory,
// and needs room for four sets of the files, about 16 GB.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "app/AppState.h"
#include "app/startup_tables.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "media/clsMP3Infos.h"
#include "media/ui/frmID3Data.h"

using namespace kalvo;

namespace {

// A file of the given size: a fixture's tags and audio, its audio frames repeated; with a
// tag, first an ID3v2.3 tag of 4 KiB holding a title and padding.
QByteArray makeFile(const QByteArray& fixture, qint64 size, bool withTag)
{
    QByteArray bytes = fixture;
    const QByteArray audio = fixture.sliced(fixture.size() / 4, fixture.size() / 2);
    while (bytes.size() < size)
        bytes.insert(bytes.size() - 128, audio);
    if (!withTag)
        return bytes;
    QByteArray tag("ID3\x03\0\0\0\0\x20\0TIT2\0\0\0\x04\0\0\0Old", 24);
    return tag + QByteArray(4096 - (tag.size() - 10), '\0') + bytes;
}

QStringList createFiles(const QString& folder, int count, bool withTag)
{
    QFile fixture(QStringLiteral(KALVO_FIXTURES "/mp3/cbr64_mono_v1.mp3"));
    fixture.open(QIODevice::ReadOnly);
    const QByteArray seed = fixture.readAll();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList paths;
    QRandomGenerator random(18);
    for (int i = 0; i < count; ++i) {
        const QString path
            = QStringLiteral("%1/Artist %2 - Song %2.mp3").arg(folder).arg(i, 4, 10, QChar(u'0'));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(makeFile(seed, 3'000'000 + random.bounded(2'000'000), withTag));
        paths.append(path);
    }
    return paths;
}

double kalvoWrites(const QStringList& paths, int run)
{
    QElapsedTimer timer;
    timer.start();
    int i = 0;
    for (const QString& path : paths) {
        clsMP3Infos info;
        info.setFilePath(path);
        info.getFileInfos();
        info.setID3_SongTitle(QStringLiteral("Title %1 %2").arg(run).arg(i++));
        info.setID3_Artist(QStringLiteral("Artist"));
        info.setID3_Album(QStringLiteral("Album"));
        info.setID3_Year(QStringLiteral("2024"));
        info.setID3_Comment(QStringLiteral("Comment"));
        if (!info.updateFileInfos(true, true))
            std::fprintf(stderr, "failed: %s\n", qPrintable(path));
    }
    return timer.nsecsElapsed() / 1e9;
}

double mutagenWrites(const QString& folder, int run)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(KALVO_BENCH_SOURCE "/bench_id3_write_mutagen.py"), folder, QString::number(run)});
    python.waitForFinished(-1);
    return python.readAllStandardOutput().trimmed().toDouble();
}

double templateRun(const QStringList& paths)
{
    FileListStore store;
    for (const QString& path : paths)
        (void)store.appendRow(FileRow(path, QFileInfo(path).path() + u'/', QFileInfo(path).fileName()));
    ID3EditorFiles files;
    files.paths = paths;
    files.expand = [&store](const QString& path, const QString& structure) {
        return expandNameStructure(store, store.indexOf(path), structure);
    };
    auto& editor = FormLoader::load<frmID3Data>();
    editor.intMode = 2;
    editor.setFiles(files);
    editor.show();
    auto field = [&](const char* name, int index) {
        return editor.controls().get<QLineEdit>(QString::fromLatin1(name), index);
    };
    field("txtSongTitle", 2)->setText(QStringLiteral("<NamePart(\"-\",2,1)>"));
    field("txtArtist", 2)->setText(QStringLiteral("<NamePart(\"-\",1,1)>"));
    field("txtAlbum", 2)->setText(QStringLiteral("<UC><Original></UC>"));
    field("txtSongTitle", 1)->setText(QStringLiteral("<NamePart(\"-\",2,1)>"));
    editor.controls().get<QRadioButton>(u"optPrompt", 2)->setChecked(true);
    QElapsedTimer timer;
    timer.start();
    editor.controls().get<QPushButton>(u"cmdApply")->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    FormLoader::unloadAll();
    return seconds;
}

// The best times of Kalvo and mutagen over `runs` runs, taken in turn so that a busy spell
// of the machine weighs on both; `prepare` makes the two sets of files before a run, and
// every run starts with nothing left to write back to the disk.
struct Times final {
    double kalvo = 1e300;
    double mutagen = 1e300;
};

Times bestTimes(int runs, const QString& root, const std::function<QStringList(const QString&)>& prepare)
{
    Times best;
    for (int run = 0; run < runs; ++run) {
        const QStringList kalvoFiles = prepare(root + QStringLiteral("/kalvo"));
        prepare(root + QStringLiteral("/mutagen"));
        for (int turn = 0; turn < 2; ++turn) {
            ::sync();
            if ((run + turn) % 2 == 0)
                best.kalvo = std::min(best.kalvo, kalvoWrites(kalvoFiles, run));
            else
                best.mutagen = std::min(best.mutagen, mutagenWrites(root + QStringLiteral("/mutagen"), run));
        }
    }
    return best;
}

void printTimes(const char* what, int count, int runs, const Times& times)
{
    // Milliseconds: a tag that fits takes a few hundred microseconds a file.
    std::printf("%s, %d files of 3-5 MB, best of %d: kalvo %.3f s, mutagen %.3f s, ratio %.2f\n", what, count,
        runs, times.kalvo, times.mutagen, times.mutagen > 0 ? times.kalvo / times.mutagen : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    appState().strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    appState().strLngFile = appState().strAppPath + QStringLiteral("English.lng");
    appState().arrGenres = genreNames();
    QTemporaryDir temporary(QDir::currentPath() + QStringLiteral("/bench_id3_write-XXXXXX"));
    const QString root = argc > 1 && argv[1][0] != 0 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const QStorageInfo storage(root);
    std::printf("folder %s on %s (%s)\n", qPrintable(root), storage.device().constData(),
        storage.fileSystemType().constData());
    if (storage.fileSystemType() == "tmpfs" || storage.fileSystemType() == "ramfs")
        std::fprintf(stderr, "warning: the folder is in memory, not on a disk\n");

    const Times grow = bestTimes(runs, root + QStringLiteral("/grow"),
        [count](const QString& folder) { return createFiles(folder, count, false); });
    printTimes("tag writes that grow the tag", count, runs, grow);

    const QStringList fitting = createFiles(root + QStringLiteral("/fit/kalvo"), count, true);
    createFiles(root + QStringLiteral("/fit/mutagen"), count, true);
    const Times fit = bestTimes(runs, root + QStringLiteral("/fit"), [&](const QString&) { return fitting; });
    printTimes("tag writes that fit the old tag's space", count, runs, fit);

    const double bare = kalvoWrites(fitting, runs);
    const double templ = templateRun(fitting);
    std::printf("template in automatic mode: %.2f s, bare writes %.2f s, ratio %.2f\n", templ, bare,
        bare > 0 ? templ / bare : 0.0);
    QDir(root + QStringLiteral("/grow")).removeRecursively();
    QDir(root + QStringLiteral("/fit")).removeRecursively();
    return 0;
}
