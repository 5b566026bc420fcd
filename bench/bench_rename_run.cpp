// Measures the rename run (all rows, history on) on folders of 10,000, 100,000 and 300,000 files
// whose content is their name, for three workloads: a prefix, a shift of every number by
// one (a chain) and a rotation of names in groups of three (cycles). Beside it: a plain loop
// of renameat2 calls doing the same renames in a safe order (the floor), and mmv where its
// patterns can express the workload. Every run on a fresh folder; after each, every content
// must be found under its expected name and nothing else may be in the folder. The three run
// in turn, run by run; each time is the best of at least five runs (KALVO_BENCH_REPEAT can
// ask for more), for the sizes of KALVO_BENCH_COUNTS.
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "bench_support.h"
#include "engine/rename_run.h"
#include "filelist/FileListStore.h"

using namespace kalvo;
using namespace kalvo::bench;

namespace {

enum class Workload { Prefix, Shift, Rotate };

QString oldName(int i)
{
    return QStringLiteral("file_%1.txt").arg(i, 6, 10, QChar(u'0'));
}

QString newName(Workload workload, int i, int count)
{
    switch (workload) {
    case Workload::Prefix:
        return QStringLiteral("new_") + oldName(i);
    case Workload::Shift:
        return oldName(i + 1);
    case Workload::Rotate: {
        // Groups of three rotate their names; a short last group stays as it is.
        const int group = i / 3 * 3;
        if (group + 3 > count)
            return oldName(i);
        return oldName(group + (i - group + 1) % 3);
    }
    }
    return {};
}

bool verify(const QString& folder, Workload workload, int count)
{
    if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + newName(workload, i, count));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != oldName(i).toUtf8())
            return false;
    }
    return true;
}

bool renameAt(const QString& folder, const QString& from, const QString& to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(folder + from).constData(), AT_FDCWD,
               QFile::encodeName(folder + to).constData(), RENAME_NOREPLACE)
        == 0;
}

// The floor: each file renamed once (a cycle costs one rename more) in an order that never
// meets an existing name.
void floorLoop(const QString& folder, Workload workload, int count)
{
    switch (workload) {
    case Workload::Prefix:
        for (int i = 0; i < count; ++i)
            renameAt(folder, oldName(i), newName(workload, i, count));
        break;
    case Workload::Shift:
        for (int i = count - 1; i >= 0; --i)
            renameAt(folder, oldName(i), newName(workload, i, count));
        break;
    case Workload::Rotate:
        for (int group = 0; group + 3 <= count; group += 3) {
            renameAt(folder, oldName(group + 2), QStringLiteral("spare"));
            renameAt(folder, oldName(group + 1), oldName(group + 2));
            renameAt(folder, oldName(group), oldName(group + 1));
            renameAt(folder, QStringLiteral("spare"), oldName(group));
        }
        break;
    }
}

void kalvoRun(const QString& folder, Workload workload, int count, double& elapsed, int& failures)
{
    FileListStore store;
    for (int i = 0; i < count; ++i) {
        FileRow row(folder + oldName(i), folder, oldName(i));
        row.setNewName(newName(workload, i, count));
        store.appendRow(std::move(row));
    }
    RenameReport report;
    elapsed = milliseconds([&] { report = renameFiles(store, AllRows); });
    failures = int(report.failures.size());
}

const char* workloadName(Workload workload)
{
    switch (workload) {
    case Workload::Prefix:
        return "prefix";
    case Workload::Shift:
        return "shift by one (chain)";
    case Workload::Rotate:
        return "rotation in threes (cycles)";
    }
    return "";
}

// mmv started directly in the folder, as a user would from a shell there, without a shell
// in between; the result is its exit status.
int runMmv(const QString& folder, const char* from, const char* to)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(QFile::encodeName(folder).constData()) != 0)
            ::_exit(127);
        ::execlp("mmv", "mmv", from, to, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString freshFolder(QTemporaryDir& dir, int count)
{
    const QString folder = dir.path() + u'/';
    if (!createNamedFiles(folder, count, oldName))
        return QString();
    // Each measurement starts with the disk idle, not behind the writes of the folder.
    ::sync();
    return folder;
}

void measure(int count, Workload workload, int repeat, bool kalvoOnly)
{
    Best floor;
    Best kalvo;
    Best mmv;
    for (int run = 0; run < repeat; ++run) {
        if (!kalvoOnly) {
            QTemporaryDir dir;
            const QString folder = freshFolder(dir, count);
            const double elapsed = milliseconds([&] { floorLoop(folder, workload, count); });
            floor.add(elapsed, verify(folder, workload, count));
        }
        {
            QTemporaryDir dir;
            const QString folder = freshFolder(dir, count);
            double elapsed = 0;
            int failures = 0;
            kalvoRun(folder, workload, count, elapsed, failures);
            kalvo.add(elapsed, failures == 0 && verify(folder, workload, count));
        }
        if (workload == Workload::Prefix && !kalvoOnly) {
            QTemporaryDir dir;
            const QString folder = freshFolder(dir, count);
            int status = 0;
            const double elapsed = milliseconds([&] { status = runMmv(folder, "file_*", "new_file_#1"); });
            mmv.add(elapsed, status == 0 && verify(folder, workload, count));
        }
    }
    std::printf("%7d files, %-28s floor %8.1f ms%s  Kalvo %8.1f ms%s (%.2f x floor)", count,
        workloadName(workload), floor.milliseconds, floor.ok ? "" : " LOST", kalvo.milliseconds,
        kalvo.ok ? "" : " LOST", kalvo.milliseconds / floor.milliseconds);
    if (workload == Workload::Prefix)
        std::printf("  mmv %8.1f ms%s", mmv.milliseconds, mmv.ok ? "" : " FAILED");
    else
        std::printf("  mmv: its patterns cannot express this");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    appState().strDataPath = data.path() + u'/';
    appState().boolProtocolRen = true;
    // KALVO_BENCH_COUNTS="10000" measures one size only; KALVO_BENCH_REPEAT the runs of each.
    const std::vector<int> counts = numbersFromEnvironment("KALVO_BENCH_COUNTS", {10000, 100000, 300000});
    const int repeat = std::max(5, numbersFromEnvironment("KALVO_BENCH_REPEAT", {5}).front());
    // KALVO_BENCH_KALVO_ONLY=1 leaves out the floor and mmv, for profiling Kalvo alone.
    const bool kalvoOnly = qEnvironmentVariableIntValue("KALVO_BENCH_KALVO_ONLY") != 0;
    std::printf("Best of %d runs, each on a freshly made folder.\n", repeat);
    for (const int count : counts) {
        for (const Workload workload : {Workload::Prefix, Workload::Shift, Workload::Rotate})
            measure(count, workload, repeat, kalvoOnly);
    }
    return 0;
}
