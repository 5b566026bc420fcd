// The folder synchronisation's scan of two trees of 100,000 files that differ in 1% (files on
// one side only, newer on the left, bigger on the right) and their comparison, run as a whole
// process (bench_sync_kalvo) in turn with `rsync -a -n --itemize-changes` over the same trees.
// Both read every folder and the size and time of every file; rsync's list of what it would
// send must name the same files as the comparison's rows that go from left to right or differ
// in size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

// One whole process, from its start to its exit, with its output going to `output`.
struct Run final {
    double milliseconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    bool ok = false;
};

Run runProcess(const std::vector<QByteArray>& command, const QString& output)
{
    std::vector<char*> argv;
    for (const QByteArray& argument : command)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outputPath = QFile::encodeName(output);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage { };
    if (::wait4(child, &status, 0, &usage) != child)
        return run;
    run.milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.userSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    run.systemSeconds = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The lines of Kalvo's output; of rsync's itemized list the files it would send, the lines
// that start with ">f".
Keys keysOf(const QString& output, bool itemized)
{
    QFile file(output);
    Keys keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!itemized && !line.isEmpty())
            keys.insert(QString::fromUtf8(line));
        else if (itemized && line.startsWith(">f"))
            keys.insert(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    }
    return keys;
}

// The best run of one side, and the CPU times of that run.
struct Side final {
    Run best;
    bool ok = true;

    void add(const Run& run)
    {
        ok = ok && run.ok;
        if (best.milliseconds == 0 || run.milliseconds < best.milliseconds)
            best = run;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int files = setting("KALVO_BENCH_FILES", 100000);
    const int runs = std::max(5, setting("KALVO_BENCH_RUNS", 7));
    // On disk in the current folder, as the user's own trees would be, never in a tmpfs.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/kalvo-bench-sync-XXXXXX"));
    const QString left = dir.path() + QStringLiteral("/left");
    const QString right = dir.path() + QStringLiteral("/right");
    if (!dir.isValid() || !makeTrees(left, right, files)) {
        std::fprintf(stderr, "cannot make the trees\n");
        return 1;
    }
    const QString program
        = QFileInfo(QFile::decodeName(argv[0])).absolutePath() + QStringLiteral("/bench_sync_kalvo");
    const std::vector<QByteArray> kalvoCommand {
        QFile::encodeName(program), QFile::encodeName(left), QFile::encodeName(right)};
    const std::vector<QByteArray> rsyncCommand {"rsync", "-a", "-n", "--itemize-changes",
        QFile::encodeName(left + u'/'), QFile::encodeName(right + u'/')};
    const QString kalvoOutput = dir.filePath(QStringLiteral("kalvo.txt"));
    const QString rsyncOutput = dir.filePath(QStringLiteral("rsync.txt"));
    Side kalvo;
    Side rsync;
    bool sameFiles = true;
    // Run by run in turn, so that both meet the same load of the machine.
    for (int run = 0; run < runs; ++run) {
        kalvo.add(runProcess(kalvoCommand, kalvoOutput));
        rsync.add(runProcess(rsyncCommand, rsyncOutput));
        const Keys kalvoKeys = keysOf(kalvoOutput, false);
        sameFiles = sameFiles && !kalvoKeys.empty() && kalvoKeys == keysOf(rsyncOutput, true);
    }
    std::printf(
        "two trees of %d files differing in 1%%, whole processes, best of %d runs each\n", files, runs);
    for (const auto& [name, side] : {std::pair {"Kalvo", &kalvo}, std::pair {"rsync", &rsync}})
        std::printf("  %-5s %9.1f ms (user %.2f s, system %.2f s)%s\n", name, side->best.milliseconds,
            side->best.userSeconds, side->best.systemSeconds, side->ok ? "" : "  FAILED");
    std::printf("ratio %.2f%s\n", kalvo.best.milliseconds / rsync.best.milliseconds,
        sameFiles ? "" : "  OTHER FILES");
    return sameFiles && kalvo.ok && rsync.ok ? 0 : 2;
}
