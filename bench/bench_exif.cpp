// Reads the EXIF date of 1,000 JPEG files (copies of the test fixtures) with our reader,
// then with exiftool over the same folder, and prints the time per file of each.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "media/clsMdlEXIF.h"

namespace {

constexpr int FileCount = 1000;

QStringList copyFixtures(const QString& folder)
{
    const QStringList sources {"camera-be.jpg", "camera-le.jpg", "zero-date-be.jpg", "ifd0-only-le.jpg"};
    QStringList paths;
    for (int i = 0; i < FileCount; ++i) {
        const QString path = QStringLiteral("%1/img%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(QStringLiteral(KALVO_FIXTURES "/exif/") + sources[i % sources.size()], path);
        paths.append(path);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QStringList paths = copyFixtures(dir.path());

    QElapsedTimer timer;
    timer.start();
    int dated = 0;
    for (const QString& path : paths) {
        kalvo::releaseObjEXIF();
        kalvo::objEXIF().Load(path);
        dated += kalvo::objEXIF().EXIF_Date().isEmpty() ? 0 : 1;
        kalvo::releaseObjEXIF();
    }
    const double ours = timer.nsecsElapsed() / 1000.0 / FileCount;
    out << "kalvo: " << ours << " us per file (" << dated << " dates)\n";

    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        out << "exiftool not found; install libimage-exiftool-perl for the comparison\n";
        return 0;
    }
    QProcess process;
    timer.restart();
    process.start(exiftool, {"-fast", "-q", "-s3", "-DateTimeOriginal", dir.path()});
    process.waitForFinished(-1);
    const double theirs = timer.nsecsElapsed() / 1000.0 / FileCount;
    const int theirDates = process.readAllStandardOutput().count('\n');
    // exiftool also lists the zero dates of unset camera clocks, which are no dates to us.
    out << "exiftool -fast: " << theirs << " us per file (" << theirDates << " dates)\n";
    out << "ratio: " << theirs / ours << "x\n";
    return 0;
}
