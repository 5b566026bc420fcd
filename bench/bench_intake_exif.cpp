// Measures adding 1,000 JPEG files of 5 MB, half of them without EXIF data, with the EXIF
// date column filled on adding and without it, beside a `find` over the same folder; and
// adding 100,000 files that are not JPEGs, where the EXIF column must cost nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "bench_support.h"
#include "filelist/FileIntake.h"
#include "filelist/FileListStore.h"

using namespace kalvo;

namespace {

constexpr int JpegCount = 1000;
constexpr qint64 JpegSize = 5 * 1024 * 1024;
constexpr int OtherCount = 100000;
// Adding the photos takes a few milliseconds, where one disturbance of the machine weighs
// more than the column: their best of many runs is the figure to trust.
constexpr int JpegRuns = 20;
constexpr int OtherRuns = 3;

// A real picture's segments followed by zeros up to 5 MB (sparse, so the disk stays free).
bool createJpegs(const QString& folder)
{
    QFile exif(QStringLiteral(KALVO_FIXTURES "/exif/camera-le.jpg"));
    QFile plain(QStringLiteral(KALVO_FIXTURES "/exif/plain.jpg"));
    if (!exif.open(QIODevice::ReadOnly) || !plain.open(QIODevice::ReadOnly))
        return false;
    const QByteArray withExif = exif.readAll();
    const QByteArray without = plain.readAll();
    for (int i = 0; i < JpegCount; ++i) {
        QFile file(folder + QString("/DSC_%1.jpg").arg(i, 5, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(i % 2 == 0 ? withExif : without) < 0
            || !file.resize(JpegSize))
            return false;
    }
    return true;
}

bool createOtherFiles(const QString& folder)
{
    for (int i = 0; i < OtherCount; ++i) {
        QFile file(folder + QString("/note_%1.txt").arg(i, 6, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(i % 512, 'x'));
    }
    return true;
}

double adding(const QString& folder, bool exifColumn, int runs)
{
    appState().boolLoadEXIFDates = exifColumn;
    return bench::bestOf(runs, [&] {
        FileListStore store;
        FileIntake intake(store);
        intake.addFolderToList(folder);
    });
}

void compare(const char* what, const QString& folder, int runs)
{
    const double find = bench::bestOf(runs, [&] { bench::runFind(folder); });
    const double without = adding(folder, false, runs);
    const double with = adding(folder, true, runs);
    std::printf("%s: find %.1f ms; adding without the EXIF column %.1f ms (%.2f x find), with it %.1f ms "
                "(%.2f x find, %.2f x without)\n",
        what, find, without, without / find, with, with / find, with / without);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString jpegs = dir.path() + "/jpegs";
    const QString others = dir.path() + "/others";
    if (!dir.isValid() || !QDir().mkpath(jpegs) || !QDir().mkpath(others) || !createJpegs(jpegs)
        || !createOtherFiles(others)) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    compare("1,000 JPEG files of 5 MB, half with EXIF", jpegs, JpegRuns);
    compare("100,000 files that are not JPEGs", others, OtherRuns);
    return 0;
}
