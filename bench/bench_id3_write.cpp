// Writes new tags into 1,000 MP3 files of 3 to 5 MB, beside mutagen saving the same tags in
// one Python process, and runs a tag template over the files in the editor's automatic
// mode beside the bare writes. Usage: bench_id3_write [folder] [files]
// The folder (default: a temporary one) needs room for two copies of the files.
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
#include <QTemporaryDir>

#include <cstdio>

#include "app/AppState.h"
#include "app/startup_tables.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "media/clsMP3Infos.h"
#include "media/frmID3Data.h"

using namespace kalvo;

namespace {

// A file of the given size: a fixture's tags and audio, its audio frames repeated.
QByteArray makeFile(const QByteArray& fixture, qint64 size)
{
    QByteArray bytes = fixture;
    const QByteArray audio = fixture.sliced(fixture.size() / 4, fixture.size() / 2);
    while (bytes.size() < size)
        bytes.insert(bytes.size() - 128, audio);
    return bytes;
}

QStringList createFiles(const QString& folder, int count)
{
    QFile fixture(QStringLiteral(KALVO_FIXTURES "/mp3/cbr64_mono_v1.mp3"));
    fixture.open(QIODevice::ReadOnly);
    const QByteArray seed = fixture.readAll();
    QDir().mkpath(folder);
    QStringList paths;
    QRandomGenerator random(18);
    for (int i = 0; i < count; ++i) {
        const QString path
            = QStringLiteral("%1/Artist %2 - Song %2.mp3").arg(folder).arg(i, 4, 10, QChar(u'0'));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(makeFile(seed, 3'000'000 + random.bounded(2'000'000)));
        paths.append(path);
    }
    return paths;
}

double kalvoWrites(const QStringList& paths)
{
    QElapsedTimer timer;
    timer.start();
    int i = 0;
    for (const QString& path : paths) {
        clsMP3Infos info;
        info.setFilePath(path);
        info.getFileInfos();
        info.setID3_SongTitle(QStringLiteral("Title %1").arg(i++));
        info.setID3_Artist(QStringLiteral("Artist"));
        info.setID3_Album(QStringLiteral("Album"));
        info.setID3_Year(QStringLiteral("2024"));
        info.setID3_Comment(QStringLiteral("Comment"));
        if (!info.updateFileInfos(true, true))
            std::fprintf(stderr, "failed: %s\n", qPrintable(path));
    }
    return timer.nsecsElapsed() / 1e9;
}

double mutagenWrites(const QString& folder)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(KALVO_BENCH_SOURCE "/bench_id3_write_mutagen.py"), folder});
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    appState().strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    appState().strLngFile = appState().strAppPath + QStringLiteral("English.lng");
    appState().arrGenres = genreNames();
    QTemporaryDir temporary;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;

    const QStringList kalvoFiles = createFiles(root + QStringLiteral("/kalvo"), count);
    createFiles(root + QStringLiteral("/mutagen"), count);
    const double kalvo = kalvoWrites(kalvoFiles);
    const double mutagen = mutagenWrites(root + QStringLiteral("/mutagen"));
    std::printf("tag writes, %d files of 3-5 MB: kalvo %.2f s, mutagen %.2f s, ratio %.2f\n", count, kalvo,
        mutagen, mutagen > 0 ? kalvo / mutagen : 0.0);

    const double bare = kalvoWrites(kalvoFiles);
    const double templ = templateRun(kalvoFiles);
    std::printf("template in automatic mode: %.2f s, bare writes %.2f s, ratio %.2f\n", templ, bare,
        bare > 0 ? templ / bare : 0.0);
    QDir(root + QStringLiteral("/kalvo")).removeRecursively();
    QDir(root + QStringLiteral("/mutagen")).removeRecursively();
    return 0;
}
