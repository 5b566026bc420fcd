// Measures undoing a whole run through the history: 100,000 files (KALVO_BENCH_COUNTS) are
// renamed with a prefix by the rename run with the history on, then every line of the
// history is selected and undone in one pass (loading the history, the undo, rewriting it).
// Beside it: the renameat2 floor doing the same renames back in a plain loop. After each
// undo every file must be back under its old name with its content. The two run in turn, each
// run on a freshly renamed folder; each time is the best of at least five runs
// (KALVO_BENCH_REPEAT asks for more).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "bench_support.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"

using namespace kalvo;
using namespace kalvo::bench;

namespace {

QString oldName(int i)
{
    return QStringLiteral("file_%1.txt").arg(i, 6, 10, QChar(u'0'));
}

QString newName(int i)
{
    return QStringLiteral("new_") + oldName(i);
}

// The undo asks before it starts; the benchmark says yes. Nothing else holds its history, so
// it never waits.
class YesPrompts final : public PromptService {
public:
    PromptAnswer ask(const PromptRequest&) override { return PromptAnswer::Yes; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    WaitOutcome wait(const QString&, const QString&, const std::function<bool()>&) override
    {
        return WaitOutcome::Cancelled;
    }
};

bool verifyOldNames(const QString& folder, int count)
{
    if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + oldName(i));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != oldName(i).toUtf8())
            return false;
    }
    return true;
}

// A folder whose files carry their new names, renamed by the run with the history on.
bool renamedFolder(const QString& folder, int count)
{
    QFile::remove(historyFilePath());
    if (!createNamedFiles(folder, count, oldName))
        return false;
    FileListStore store;
    for (int i = 0; i < count; ++i) {
        FileRow row(folder + oldName(i), folder, oldName(i));
        row.setNewName(newName(i));
        store.appendRow(std::move(row));
    }
    const bool renamed = !renameFiles(store, AllRows).hasFailures();
    ::sync();
    return renamed;
}

void floorLoop(const QString& folder, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        ::renameat2(AT_FDCWD, QFile::encodeName(folder + newName(i)).constData(), AT_FDCWD,
            QFile::encodeName(folder + oldName(i)).constData(), RENAME_NOREPLACE);
    }
}

bool measure(int count)
{
    std::optional<QTemporaryDir> dir;
    QString folder;
    bool ready = false;
    int undone = 0;
    auto prepare = [&] {
        dir.emplace();
        folder = dir->path() + u'/';
        ready = renamedFolder(folder, count);
    };
    const Contender kalvo {"Kalvo",
        [&] {
            QList<HistoryEntry> entries = loadHistoryData();
            for (HistoryEntry& entry : entries)
                entry.selected = true;
            undone = undoSelectedRenamings(entries).undone;
        },
        prepare, [&] { return ready && undone == count && verifyOldNames(folder, count); }};
    const Contender floor {"renameat2 floor", [&] { floorLoop(folder, count); }, prepare,
        [&] { return ready && verifyOldNames(folder, count); }};
    return allOk(compareAndPrint(QStringLiteral("%1 renames undone").arg(count), {kalvo, floor}));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    appState().strDataPath = data.path() + u'/';
    appState().boolProtocolRen = true;
    YesPrompts yes;
    setPromptService(&yes);
    const std::vector<int> counts = numbersFromEnvironment("KALVO_BENCH_COUNTS", {100000});
    bool ok = true;
    for (const int count : counts)
        ok = measure(count) && ok;
    setPromptService(nullptr);
    return ok ? 0 : 1;
}
