// Reads the EXIF date of 1,000 JPEG files (KALVO_BENCH_FILES; copies of the test fixtures)
// with Kalvo's reader, beside `exiftool -fast` (Debian package libimage-exiftool-perl) reading
// the same tag over the same folder, run in turn, and prints the time per file of each.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "media/clsMdlEXIF.h"

using namespace kalvo::bench;

namespace {

int fileCount()
{
    const int files = qEnvironmentVariableIntValue("KALVO_BENCH_FILES");
    return files > 0 ? files : 1000;
}

QStringList copyFixtures(const QString& folder, int count)
{
    const QStringList sources {"camera-be.jpg", "camera-le.jpg", "zero-date-be.jpg", "ifd0-only-le.jpg"};
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/img%2.jpg").arg(folder).arg(i, 6, 10, QLatin1Char('0'));
        if (!QFile::copy(QStringLiteral(KALVO_FIXTURES "/exif/") + sources[i % sources.size()], path))
            return {};
        paths.append(path);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int count = fileCount();
    const QStringList paths = copyFixtures(dir.path(), count);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "cannot copy the EXIF fixtures\n");
        return 1;
    }
    int dated = 0;
    int theirDates = 0;
    const Contender kalvo {"Kalvo",
        [&] {
            dated = 0;
            for (const QString& path : paths) {
                kalvo::releaseObjEXIF();
                kalvo::objEXIF().Load(path);
                dated += kalvo::objEXIF().EXIF_Date().isEmpty() ? 0 : 1;
                kalvo::releaseObjEXIF();
            }
        },
        {}, [&] { return dated > 0; }};
    const Contender exiftool {"exiftool -fast",
        [&] {
            QProcess process;
            process.start(
                QStringLiteral("exiftool"), {"-fast", "-q", "-s3", "-DateTimeOriginal", dir.path()});
            process.waitForFinished(-1);
            theirDates = int(process.readAllStandardOutput().count('\n'));
        },
        // exiftool also lists the zero dates of unset camera clocks, which are no dates to us.
        {}, [&] { return theirDates >= dated && theirDates > 0; },
        missingProgram(QStringLiteral("exiftool"), "libimage-exiftool-perl")};
    const auto outcomes
        = compareAndPrint(QStringLiteral("EXIF dates of %1 JPEG files").arg(count), {kalvo, exiftool});
    for (const Outcome& outcome : outcomes) {
        if (outcome.missing.isEmpty())
            std::printf("  %s: %.1f us per file\n", qPrintable(outcome.name),
                outcome.best.milliseconds * 1000.0 / count);
    }
    std::printf("dates found: Kalvo %d, exiftool %d\n", dated, theirDates);
    return allOk(outcomes) ? 0 : 1;
}
