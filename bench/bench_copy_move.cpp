// Measures copying, moving and trashing listed files beside their floors, in one run:
// - copying 10,000 small files and 10 files of 100 MiB into an empty folder on the same file
//   system (the copy job of the list) beside `cp --preserve=mode,timestamps`;
// - moving 10,000 files within one file system beside a plain loop of renameat2 calls;
// - deleting 10,000 listed files to the trash (with their trash-info files) beside a plain
//   loop that renames the same files into a trash folder.
// Every run on fresh files; each time is the best of KALVO_BENCH_REPEAT runs (default 3).
// KALVO_BENCH_BIG_MIB changes the size of the large files (default 100).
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
#include "engine/StoreFileRows.h"
#include "engine/copy_move.h"
#include "filelist/FileListStore.h"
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

int repeat()
{
    const int runs = qEnvironmentVariableIntValue("KALVO_BENCH_REPEAT");
    return runs > 0 ? runs : 3;
}

void report(const char* what, double kalvo, double anchor, const char* anchorName)
{
    std::printf("%-44s kalvo %9.1f ms   %-28s %9.1f ms   ratio %.2f\n", what, kalvo, anchorName, anchor,
        kalvo / anchor);
    std::fflush(stdout);
}

void compareCopy(const char* what, int count, qint64 size)
{
    double kalvo = 1e300;
    double cp = 1e300;
    for (int run = 0; run < repeat(); ++run) {
        QTemporaryDir root(QDir::currentPath() + QStringLiteral("/bench-copy-XXXXXX"));
        const QStringList names = createFiles(root.filePath("src"), count, size);
        QDir().mkpath(root.filePath("dst"));
        QDir().mkpath(root.filePath("cp"));
        FileListStore store;
        listFiles(store, root.filePath("src"), names);
        CopyMoveHooks hooks;
        hooks.runOperation = silentRunner();
        const CopyMoveRequest request {
            CopyMoveJob::CopyFiles, root.filePath("dst"), CopyNaming::RenameCopy, ApplyScope::All, true};
        kalvo = std::min(kalvo, milliseconds([&] { runCopyMove(store, request, hooks); }));
        if (QDir(root.filePath("dst")).entryList(QDir::Files).size() != count)
            std::abort();
        cp = std::min(cp, milliseconds([&] {
            QProcess::execute(QStringLiteral("cp"),
                {QStringLiteral("-r"), QStringLiteral("--preserve=mode,timestamps"),
                    root.filePath("src") + QStringLiteral("/."), root.filePath("cp")});
        }));
    }
    report(what, kalvo, cp, "cp --preserve=...");
}

void compareMove(int count)
{
    double kalvo = 1e300;
    double floor = 1e300;
    for (int run = 0; run < repeat(); ++run) {
        QTemporaryDir root(QDir::currentPath() + QStringLiteral("/bench-move-XXXXXX"));
        const QStringList names = createFiles(root.filePath("src"), count, 0);
        QDir().mkpath(root.filePath("dst"));
        FileListStore store;
        listFiles(store, root.filePath("src"), names);
        CopyMoveHooks hooks;
        hooks.runOperation = silentRunner();
        const CopyMoveRequest request {
            CopyMoveJob::MoveFiles, root.filePath("dst"), CopyNaming::RenameCopy, ApplyScope::All, true};
        kalvo = std::min(kalvo, milliseconds([&] { runCopyMove(store, request, hooks); }));
        if (QDir(root.filePath("dst")).entryList(QDir::Files).size() != count)
            std::abort();
        floor = std::min(floor, milliseconds([&] {
            for (const QString& name : names) {
                const QByteArray from = QFile::encodeName(root.filePath("dst/" + name));
                const QByteArray to = QFile::encodeName(root.filePath("src/" + name));
                if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
                    std::abort();
            }
        }));
    }
    report("move 10,000 files", kalvo, floor, "renameat2 loop");
}

// The trash lives in a home of the benchmark's own (see main), on the file system of the
// files, so that the user's trash is never touched.
void compareTrash(int count)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    if (!trash.startsWith(QDir::homePath() + u'/'))
        std::abort();
    double kalvo = 1e300;
    double floor = 1e300;
    for (int run = 0; run < repeat(); ++run) {
        QDir(trash).removeRecursively();
        QTemporaryDir root(QDir::homePath() + QStringLiteral("/bench-trash-XXXXXX"));
        const QStringList names = createFiles(root.filePath("src"), count, 0);
        FileListStore store;
        listFiles(store, root.filePath("src"), names);
        StoreFileRows rows(store, 0);
        kalvo = std::min(
            kalvo, milliseconds([&] { deleteListedFiles(rows, DeleteMode::Trash, silentRunner()); }));
        if (store.rowCount() != 0)
            std::abort();
        const QStringList again = createFiles(root.filePath("src"), count, 0);
        QDir().mkpath(root.filePath("trash/files"));
        floor = std::min(floor, milliseconds([&] {
            for (const QString& name : again) {
                const QByteArray from = QFile::encodeName(root.filePath("src/" + name));
                const QByteArray to = QFile::encodeName(root.filePath("trash/files/" + name));
                if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
                    std::abort();
            }
        }));
    }
    QDir(trash).removeRecursively();
    report("trash 10,000 listed files", kalvo, floor, "rename loop into a folder");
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
    compareCopy("copy 10,000 small files", 10000, 0);
    compareCopy(qPrintable(QStringLiteral("copy 10 files of %1 MiB").arg(bigMiB)), 10, qint64(bigMiB) << 20);
    compareMove(10000);
    compareTrash(10000);
    return 0;
}
