// Measures the thumbnails: 1,000 JPEG photos of 4000 x 3000 pixels made into 100-pixel
// thumbnails by Kalvo's loader, beside ImageMagick's `convert` with its JPEG size hint over
// the same files in one process; the longest the window thread went without serving events
// while they loaded; and a preview refresh in a thumbnail view of 100,000 rows whose pictures
// are all cached.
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
#include "mainwindow/ThumbnailLoader.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_window_services.h"

using namespace kalvo;

namespace {

constexpr int PhotoCount = 1000;
constexpr int RowCount = 100000;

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

double convertThumbnails(const QStringList& paths, const QString& output)
{
    // Each file in its own parentheses: the thumbnail is made as the file is read, so the
    // process never holds a thousand decoded photos at once.
    QStringList arguments {"-define", "jpeg:size=200x200"};
    for (const QString& path : paths)
        arguments += {"(", path, "-thumbnail", "100x100", ")"};
    arguments += output + "/thumb_%04d.png";
    return bench::milliseconds([&] {
        QProcess convert;
        convert.start("convert", arguments);
        if (!convert.waitForFinished(-1) || convert.exitCode() != 0)
            std::fprintf(stderr, "convert failed: %s\n", convert.readAllStandardError().constData());
    });
}

void measureCachedRefresh(const QString& folder)
{
    const QStringList paths = makePhotos(folder, RowCount, QSize(64, 48));
    AppState& state = appState();
    state.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    state.strDataPath = QFileInfo(folder).absolutePath() + u'/';
    state.strSettingsFile = state.strDataPath + "settings.zqp";
    state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    mainWindowServices().initProgram = [] {};
    frmMain& window = FormLoader::load<frmMain>();
    window.addFileToList(folder);
    window.mnuViewDetailsIcons_Click();
    QEventLoop loop;
    QObject::connect(&window.thumbnails(), &ThumbnailLoader::finished, &loop, &QEventLoop::quit);
    if (window.thumbnails().isLoading())
        loop.exec();
    std::printf("%d rows, %d pictures cached at %d pixels\n", window.store().rowCount(),
        window.thumbnails().cache().count(), window.thumbnails().edge());
    for (auto [name, show] : {std::pair {"DetailsIcons", &frmMain::mnuViewDetailsIcons_Click},
             std::pair {"Icons", &frmMain::mnuViewIcons_Click}}) {
        (window.*show)();
        const double refresh = bench::bestOf(3, [&] { window.refreshPreview(); });
        std::printf("refreshPreview in the %s view with every picture cached: %.1f ms (goal: under 150 ms)\n",
            name, refresh);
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
    const QStringList paths = makePhotos(photos, PhotoCount, QSize(4000, 3000));
    if (paths.isEmpty()) {
        std::fprintf(stderr, "cannot create the photos\n");
        return 1;
    }
    const double magick = convertThumbnails(paths, output);
    double gap = 0;
    const double kalvo = kalvoThumbnails(paths, gap);
    std::printf(
        "%d thumbnails of 4000 x 3000 JPEGs at 100 pixels: Kalvo %.0f ms, convert %.0f ms, ratio %.2f\n",
        PhotoCount, kalvo, magick, kalvo / magick);
    std::printf(
        "longest time the window thread served no events while loading: %.0f ms (goal: under 100 ms)\n", gap);

    const QString rows = dir.path() + "/rows";
    QDir().mkpath(rows);
    measureCachedRefresh(rows);
    return 0;
}
