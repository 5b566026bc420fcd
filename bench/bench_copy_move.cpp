// Measures copying, moving and trashing listed files beside their anchors, run in turn:
// - copying 10,000 small files and 10 files of 100 MiB into an empty folder on the same file
//   system (the copy job of the list) beside `cp -r --preserve=mode,timestamps` copying the
//   same files into an empty folder beside it;
// - moving 10,000 files within one file system beside a plain loop of renameat2 calls;
// - deleting 10,000 listed files to the trash (with their trash-info files) beside a plain
//   loop that renames the same number of fresh files into the same trash folder.
// Each time is the best of at least five runs (KALVO_BENCH_REPEAT asks for more).
// KALVO_BENCH_FILES changes the 10,000 and KALVO_BENCH_BIG_MIB the size of the large files.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "engine/copy_move.h"
#include "filelist/FileListStore.h"
#include "mainwindow/StoreFileRows.h"
#include "tools/listed_file_deletion.h"

using namespace kalvo;
using namespace kalvo::bench;

namespace {

// Answers nothing: the benchmarks meet no collision and no missing folder.
class SilentHandler final : public FileOperationHandler {
public:
    ReplaceAnswer askReplace(const QString&, const QString&) override { return ReplaceAnswer::Skip; }
    CreateFolderAnswer askCreateFolder(const QString&) override { return CreateFolderAnswer::Skip; }
    bool confirmDelete(const QStringList&, DeleteMode) override { return true; }
};

FileOperationRunner silentRunner()
{
    return [](const FileOperationRequest& request) {
        SilentHandler handler;
        return runFileOperation(request, handler);
    };
}

QStringList createFiles(const QString& folder, int count, qint64 size)
{
    QDir().mkpath(folder);
    QStringList names;
    const QByteArray block(qMin<qint64>(size, 1 << 20), 'x');
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("file_%1.dat").arg(i, 6, 10, QChar(u'0'));
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block.constData(), qMin<qint64>(block.size(), size - written));
        if (size == 0 || size < 4096)
            file.write(QByteArray(i % 4096, 'y'));
        names.append(name);
    }
    return names;
}

void listFiles(FileListStore& store, const QString& folder, const QStringList& names)
{
    FileListStore::UpdateBatch batch(store);
    for (const QString& name : names)
        store.appendRow(FileRow(folder + u'/' + name, folder + u'/', name));
}

int fileCount()
{
    const int files = qEnvironmentVariableIntValue("KALVO_BENCH_FILES");
    return files > 0 ? files : 10000;
}

int countFiles(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

bool renameAll(const QString& from, const QString& to, const QStringList& names)
{
    for (const QString& name : names) {
        const QByteArray source = QFile::encodeName(from + u'/' + name);
        const QByteArray target = QFile::encodeName(to + u'/' + name);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
            return false;
    }
    return true;
}

// Both copy the same source files into an empty folder of their own beside it.
bool compareCopy(const QString& what, int count, qint64 size)
{
    QTemporaryDir root(QDir::currentPath() + QStringLiteral("/bench-copy-XXXXXX"));
    const QString source = root.filePath("src");
    const QString kalvoTarget = root.filePath("dst");
    const QString cpTarget = root.filePath("cp");
    const QStringList names = createFiles(source, count, size);
    FileListStore store;
    CopyMoveHooks hooks;
    hooks.runOperation = silentRunner();
    const CopyMoveRequest request {
        CopyMoveJob::CopyFiles, kalvoTarget, CopyNaming::RenameCopy, ApplyScope::All, true};
    const Contender kalvo {"Kalvo", [&] { runCopyMove(store, request, hooks); },
        [&] {
            emptyFolder(kalvoTarget);
            store.clear();
            listFiles(store, source, names);
        },
        [&] { return countFiles(kalvoTarget) == count; }};
    const Contender cp {"cp -r --preserve=mode,timestamps",
        [&] {
            runProgram(QStringLiteral("cp"),
                {QStringLiteral("-r"), QStringLiteral("--preserve=mode,timestamps"),
                    source + QStringLiteral("/."), cpTarget});
        },
        [&] { emptyFolder(cpTarget); }, [&] { return countFiles(cpTarget) == count; }};
    return allOk(compareAndPrint(what, {kalvo, cp}));
}

// Both move the same files from one folder into an empty one beside it; between runs the
// files go back, outside the clock.
bool compareMove(int count)
{
    QTemporaryDir root(QDir::currentPath() + QStringLiteral("/bench-move-XXXXXX"));
    const QString source = root.filePath("src");
    const QString target = root.filePath("dst");
    const QStringList names = createFiles(source, count, 0);
    QDir().mkpath(target);
    auto moveBack = [&] {
        if (countFiles(target) > 0 && !renameAll(target, source, names))
            std::abort();
    };
    FileListStore store;
    CopyMoveHooks hooks;
    hooks.runOperation = silentRunner();
    const CopyMoveRequest request {
        CopyMoveJob::MoveFiles, target, CopyNaming::RenameCopy, ApplyScope::All, true};
    auto moved = [&] { return countFiles(target) == count && countFiles(source) == 0; };
    const Contender kalvo {"Kalvo", [&] { runCopyMove(store, request, hooks); },
        [&] {
            moveBack();
            store.clear();
            listFiles(store, source, names);
        },
        moved};
    const Contender floor {"renameat2 loop", [&] { renameAll(source, target, names); }, moveBack, moved};
    return allOk(compareAndPrint(QStringLiteral("move %1 files").arg(count), {kalvo, floor}));
}

// The trash lives in a home of the benchmark's own (see main), on the file system of the
// files, so that the user's trash is never touched. The floor renames the same files into
// the same trash folder, without the trash-info files.
bool compareTrash(int count)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    if (!trash.startsWith(QDir::homePath() + u'/'))
        std::abort();
    QTemporaryDir root(QDir::homePath() + QStringLiteral("/bench-trash-XXXXXX"));
    const QString source = root.filePath("src");
    QStringList names;
    auto freshFiles = [&] {
        QDir(trash).removeRecursively();
        QDir(source).removeRecursively();
        names = createFiles(source, count, 0);
    };
    FileListStore store;
    const Contender kalvo {"Kalvo",
        [&] {
            StoreFileRows rows(store, 0);
            deleteListedFiles(rows, DeleteMode::Trash, silentRunner());
        },
        [&] {
            freshFiles();
            store.clear();
            listFiles(store, source, names);
        },
        [&] { return store.rowCount() == 0 && countFiles(trash + "/files") == count; }};
    const Contender floor {"rename loop into the trash folder",
        [&] { renameAll(source, trash + "/files", names); },
        [&] {
            freshFiles();
            QDir().mkpath(trash + "/files");
        },
        [&] { return countFiles(trash + "/files") == count && countFiles(source) == 0; }};
    const bool ok
        = allOk(compareAndPrint(QStringLiteral("trash %1 listed files").arg(count), {kalvo, floor}));
    QDir(trash).removeRecursively();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/bench-home-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    QDir().mkpath(home.filePath("data"));
    QCoreApplication app(argc, argv);
    const int bigMiB = qEnvironmentVariableIntValue("KALVO_BENCH_BIG_MIB") > 0
        ? qEnvironmentVariableIntValue("KALVO_BENCH_BIG_MIB")
        : 100;
    const int count = fileCount();
    bool ok = compareCopy(QStringLiteral("copy %1 small files").arg(count), count, 0);
    ok = compareCopy(QStringLiteral("copy 10 files of %1 MiB").arg(bigMiB), 10, qint64(bigMiB) << 20) && ok;
    ok = compareMove(count) && ok;
    ok = compareTrash(count) && ok;
    return ok ? 0 : 1;
}
