// Measures the thumbnails: 1,000 JPEG photos (KALVO_BENCH_FILES) of 4000 x 3000 pixels made
// into 100-pixel thumbnails by Kalvo's loader, beside ImageMagick's `convert` with its JPEG
// size hint over the same files in one process (Debian package imagemagick), run in turn; the
// longest the window thread went without serving events while they loaded; and a preview
// refresh in a thumbnail view of 100,000 rows (KALVO_BENCH_ROWS) whose pictures are all cached,
// which no outside tool does and so has no anchor.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppState.h"
#include "bench_support.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/main_window_services.h"

using namespace kalvo;

namespace {

using namespace kalvo::bench;

int sizeFromEnvironment(const char* name, int fallback)
{
    const int size = qEnvironmentVariableIntValue(name);
    return size > 0 ? size : fallback;
}

// A photo-like picture: soft gradients with fine detail, so it compresses like a photo.
QImage photoLike(QSize size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int detail = ((x * 7 + y * 13 + seed) * 2654435761u >> 27) & 15;
            line[x] = qRgb((x / 16 + detail) & 255, (y / 12 + seed * 40 + detail) & 255,
                int(128 + 100 * std::sin((x + y) / 300.0)) & 255);
        }
    }
    return picture;
}

// Four different photos, each linked under a quarter of the names: every name is a file of
// its own for both programs, while the disk holds only four.
QStringList makePhotos(const QString& folder, int count, QSize size)
{
    QStringList originals;
    for (int i = 0; i < 4; ++i) {
        originals.append(folder + QString("/original_%1.jpg").arg(i));
        if (!photoLike(size, i).save(originals.last(), "JPEG", 90))
            return {};
    }
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths.append(folder + QString("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')));
        if (::link(originals[i % 4].toLocal8Bit().constData(), paths.last().toLocal8Bit().constData()) != 0)
            return {};
    }
    for (const QString& original : originals)
        QFile::remove(original);
    return paths;
}

// Kalvo's loader until the last thumbnail has arrived, and the longest gap between two
// turns of the window thread's event loop meanwhile.
double kalvoThumbnails(const QStringList& paths, double& longestGap)
{
    ThumbnailLoader loader;
    loader.setEdge(100, Qt::lightGray, Qt::black);
    QList<ThumbnailLoader::Request> files;
    for (int i = 0; i < paths.size(); ++i)
        files.append({paths[i], {i, 0}});
    QEventLoop loop;
    QObject::connect(&loader, &ThumbnailLoader::finished, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTurn;
    QTimer turns;
    turns.setInterval(5);
    longestGap = 0;
    QObject::connect(
        &turns, &QTimer::timeout, [&] { longestGap = std::max(longestGap, double(sinceTurn.restart())); });
    return bench::milliseconds([&] {
        sinceTurn.start();
        turns.start();
        loader.request(files);
        loop.exec();
        turns.stop();
    });
}

bool convertThumbnails(const QStringList& paths, const QString& output)
{
    // Each file in its own parentheses: the thumbnail is made as the file is read, so the
    // process never holds a thousand decoded photos at once.
    QStringList arguments {"-define", "jpeg:size=200x200"};
    for (const QString& path : paths)
        arguments += {"(", path, "-thumbnail", "100x100", ")"};
    arguments += output + "/thumb_%04d.png";
    QProcess convert;
    convert.start("convert", arguments);
    if (convert.waitForFinished(-1) && convert.exitStatus() == QProcess::NormalExit
        && convert.exitCode() == 0)
        return true;
    std::fprintf(stderr, "convert failed: %s\n", convert.readAllStandardError().constData());
    return false;
}

void measureCachedRefresh(const QString& folder, int rowCount)
{
    const QStringList paths = makePhotos(folder, rowCount, QSize(64, 48));
    AppState& state = appState();
    state.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    state.strDataPath = QFileInfo(folder).absolutePath() + u'/';
    state.strSettingsFile = state.strDataPath + "settings.zqp";
    state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    mainWindowServices().initProgram = [] {};
    frmMain& window = FormLoader::load<frmMain>();
    window.addFileToList(folder);
    window.mnuViewDetailsIcons_Click();
    ThumbnailLoader& thumbnails = window.fileListView().thumbnails();
    QEventLoop loop;
    QObject::connect(&thumbnails, &ThumbnailLoader::finished, &loop, &QEventLoop::quit);
    if (thumbnails.isLoading())
        loop.exec();
    std::printf("%d rows, %d pictures cached at %d pixels\n", window.store().rowCount(),
        thumbnails.cache().count(), thumbnails.edge());
    for (auto [name, show] : {std::pair {"DetailsIcons", &frmMain::mnuViewDetailsIcons_Click},
             std::pair {"Icons", &frmMain::mnuViewIcons_Click}}) {
        (window.*show)();
        compareAndPrint(
            QStringLiteral("refreshPreview in the %1 view with every picture cached (goal: under 150 ms)")
                .arg(name),
            {{"Kalvo", [&] { window.refreshPreview(); }}});
    }
    FormLoader::unloadAll();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString photos = dir.path() + "/photos";
    const QString output = dir.path() + "/convert";
    QDir().mkpath(photos);
    QDir().mkpath(output);
    const int photoCount = sizeFromEnvironment("KALVO_BENCH_FILES", 1000);
    const QStringList paths = makePhotos(photos, photoCount, QSize(4000, 3000));
    if (paths.isEmpty()) {
        std::fprintf(stderr, "cannot create the photos\n");
        return 1;
    }
    double gap = 1e300;
    double runGap = 0;
    bool converted = false;
    const Contender kalvo {"Kalvo", [&] {
                               kalvoThumbnails(paths, runGap);
                               gap = std::min(gap, runGap);
                           }};
    const Contender magick {"convert -thumbnail", [&] { converted = convertThumbnails(paths, output); },
        [&] {
            QDir(output).removeRecursively();
            QDir().mkpath(output);
        },
        [&] { return converted && QDir(output).entryList(QDir::Files).size() == paths.size(); },
        missingProgram(QStringLiteral("convert"), "imagemagick")};
    const auto outcomes = compareAndPrint(
        QStringLiteral("%1 thumbnails of 4000 x 3000 JPEGs at 100 pixels").arg(photoCount), {kalvo, magick});
    std::printf("longest time the window thread served no events while loading, least of the runs: %.0f ms "
                "(goal: under 100 ms)\n",
        gap);

    const QString rows = dir.path() + "/rows";
    QDir().mkpath(rows);
    measureCachedRefresh(rows, sizeFromEnvironment("KALVO_BENCH_ROWS", 100000));
    return allOk(outcomes) ? 0 : 1;
}
