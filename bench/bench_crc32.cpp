// The CRC-32 of a 256 MiB file with our reader, beside zlib's crc32 over the same file
// (through Python, reading in 1 MiB chunks), both from the page cache, best of three runs.
#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "engine/file_crc32.h"

namespace {

constexpr qint64 FileSize = 256LL * 1024 * 1024;

const char* ZlibScript = R"(
import sys, time, zlib
best = None
for _ in range(3):
    start = time.perf_counter()
    crc = 0
    with open(sys.argv[1], 'rb', buffering=0) as f:
        while True:
            chunk = f.read(1 << 20)
            if not chunk:
                break
            crc = zlib.crc32(chunk, crc)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print('%08X %.6f' % (crc, best))
)";

void writeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray block(1 << 20, '\0');
    QRandomGenerator random(42);
    for (qint64 done = 0; done < FileSize; done += block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    writeFile(path);

    double best = 1e9;
    std::int32_t crc = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        crc = kalvo::getFileCRC32(path).value();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    const double mib = double(FileSize) / (1024 * 1024);
    out << QStringLiteral("kalvo: %1 in %2 s (%3 MiB/s)\n")
               .arg(QString::number(std::uint32_t(crc), 16).toUpper())
               .arg(best, 0, 'f', 4)
               .arg(mib / best, 0, 'f', 0);

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        out << "python3 not found; no zlib comparison\n";
        return 0;
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(ZlibScript), path});
    process.waitForFinished(-1);
    const QStringList fields = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u' ');
    if (fields.size() == 2) {
        const double theirs = fields[1].toDouble();
        out << QStringLiteral("zlib:  %1 in %2 s (%3 MiB/s)\n")
                   .arg(fields[0])
                   .arg(theirs, 0, 'f', 4)
                   .arg(mib / theirs, 0, 'f', 0);
    }
    return 0;
}
