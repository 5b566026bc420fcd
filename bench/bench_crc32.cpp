// The CRC-32 of a 256 MiB file (KALVO_BENCH_MIB) with Kalvo's reader, beside the `crc32` tool
// (Debian package libarchive-zip-perl) over the same file, both from the page cache, run in
// turn; both must give the same sum.
#include <cstdint>
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bench_support.h"
#include "engine/file_crc32.h"

using namespace kalvo::bench;

namespace {

// An unset, non-numeric, zero or negative setting gives 256. The cast to qint64 comes before the
// multiplications, so 4096 MiB yields 4,294,967,296 bytes, which an int could not hold.
qint64 fileSize()
{
    const int mib = qEnvironmentVariableIntValue("KALVO_BENCH_MIB");
    return qint64(mib > 0 ? mib : 256) * 1024 * 1024;
}

// Writes whole blocks of 1 MiB, so size has to be a multiple of that for the file to match it
// exactly; fileSize() returns only such values. The fixed seed makes the content the same on every
// run.
bool writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    QRandomGenerator random(42);
    for (qint64 done = 0; done < size; done += block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Pads to eight lower-case digits, so 0x1a2b becomes "00001a2b" and can be compared as text with
// the tool's output.
QString hex(std::uint32_t crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QChar(u'0'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    const qint64 size = fileSize();
    if (!dir.isValid() || !writeFile(path, size)) {
        std::fprintf(stderr, "cannot write the file\n");
        return 1;
    }
    QString ours;
    QString theirs;
    const Contender kalvo {"Kalvo", [&] {
                               const auto crc = kalvo::getFileCRC32(path);
                               // A failed read leaves an empty string, which the return statement
                               // of main turns into exit code 1.
                               ours = crc ? hex(std::uint32_t(crc.value())) : QString();
                           }};
    const Contender tool {"crc32",
        [&] {
            QProcess process;
            process.start(QStringLiteral("crc32"), {path});
            // -1 lifts QProcess's default limit of 30 seconds, which a very large file could
            // exceed.
            process.waitForFinished(-1);
            theirs = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toLower();
        },
        {}, [&] { return theirs == ours; }, missingProgram(QStringLiteral("crc32"), "libarchive-zip-perl")};
    const auto outcomes = compareAndPrint(
        QStringLiteral("CRC-32 of a %1 MiB file from the page cache").arg(size >> 20), {kalvo, tool});
    std::printf("sum: Kalvo %s, crc32 %s\n", qPrintable(ours), qPrintable(theirs));
    // The test for an empty sum is needed because two empty strings would compare as equal.
    return allOk(outcomes) && !ours.isEmpty() ? 0 : 1;
}
