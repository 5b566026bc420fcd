// The comparison of the folder synchronisation over two trees of 100,000 files that differ in
// 1% (files on one side only, newer on the left, bigger on the right), beside
// `rsync -a -n --itemize-changes` over the same trees. Both read every folder and the size and
// time of every file; rsync's list of what it would send must name the same files as the
// comparison's rows that go from left to right or differ in size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "tools/folder_sync.h"

using namespace kalvo;

namespace {

constexpr qint64 Stamp = 1700000000;
constexpr int FilesPerFolder = 1000;

int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

bool writeFile(const QString& path, int bytes, qint64 secs)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray content(bytes, 'k');
    const bool written = ::write(fd, content.constData(), std::size_t(bytes)) == bytes;
    const struct timespec times[2] = {{secs, 0}, {secs, 0}};
    return ::futimens(fd, times) == 0 && ::close(fd) == 0 && written;
}

// Every hundredth file differs: in turn it is missing on the right, missing on the left,
// newer on the left, or bigger on the right.
bool makeTrees(const QString& left, const QString& right, int files)
{
    for (int i = 0; i < files; ++i) {
        const QString folder
            = QStringLiteral("/d%1/e%2/").arg(i / (FilesPerFolder * 10)).arg(i / FilesPerFolder);
        if (i % FilesPerFolder == 0 && (!QDir().mkpath(left + folder) || !QDir().mkpath(right + folder)))
            return false;
        const QString name = folder + QStringLiteral("file%1.dat").arg(i);
        const int kind = i % 100 == 0 ? (i / 100) % 4 : -1;
        const int size = 16 + i % 50;
        if (kind != 1 && !writeFile(left + name, size, kind == 2 ? Stamp + 60 : Stamp))
            return false;
        if (kind != 0 && !writeFile(right + name, kind == 3 ? size + 1 : size, Stamp))
            return false;
    }
    return true;
}

using Keys = std::set<QString>;

Keys kalvoKeys(const QString& left, const QString& right, qsizetype& rows)
{
    FileCollection leftFiles;
    FileCollection rightFiles;
    createFileCollection(leftFiles, left, true, QStringLiteral("*.*"));
    createFileCollection(rightFiles, right, true, QStringLiteral("*.*"));
    const FolderComparison comparison = compareFileCollections(leftFiles, rightFiles);
    rows = qsizetype(comparison.rows.size());
    Keys keys;
    for (const SyncRow& row : comparison.rows)
        if (row.group != SyncGroup::RightOnly)
            keys.insert(row.key);
    return keys;
}

// The files rsync would send: the lines of its itemized list that start with ">f".
Keys rsyncKeys(const QString& left, const QString& right)
{
    QProcess process;
    process.start(QStringLiteral("rsync"),
        {QStringLiteral("-a"), QStringLiteral("-n"), QStringLiteral("--itemize-changes"), left + u'/',
            right + u'/'});
    process.waitForFinished(-1);
    Keys keys;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith(">f"))
            keys.insert(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    return keys;
}

} // namespace

int main()
{
    const int files = setting("KALVO_BENCH_FILES", 100000);
    QTemporaryDir dir;
    const QString left = dir.path() + QStringLiteral("/left");
    const QString right = dir.path() + QStringLiteral("/right");
    if (!dir.isValid() || !makeTrees(left, right, files)) {
        std::fprintf(stderr, "cannot make the trees\n");
        return 1;
    }
    Keys kalvo;
    Keys rsync;
    qsizetype rows = 0;
    const double kalvoMs = bench::bestOf(3, [&] { kalvo = kalvoKeys(left, right, rows); });
    const double rsyncMs = bench::bestOf(3, [&] { rsync = rsyncKeys(left, right); });
    std::printf("two trees of %d files differing in 1%%: %lld rows\n", files, static_cast<long long>(rows));
    std::printf("  Kalvo  %9.1f ms\n", kalvoMs);
    std::printf("  rsync  %9.1f ms (Kalvo %.2fx)%s\n", rsyncMs, kalvoMs / rsyncMs,
        rsync == kalvo ? "" : "  OTHER FILES");
    return rsync == kalvo ? 0 : 2;
}
