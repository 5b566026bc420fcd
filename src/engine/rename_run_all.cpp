// The full rename run: the analysis of the list against the disk, then the renames in an
// order that resolves chains and swaps through temporary names.
#include <dirent.h>

#include <cerrno>
#include <vector>

#include <QFile>
#include <QHash>
#include <QSet>

#include "app/folder_path.h"
#include "engine/detail/OrderedPathSet.h"
#include "engine/detail/RenameContext.h"
#include "engine/new_name_check.h"
#include "mainwindow/FileListStore.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// The run yields at every row whose 1-based position is a multiple of this.
constexpr int YieldEvery = 100;
constexpr QChar TemporaryMark = u'\u00FF';
// An occupied path that belongs to a file staying where it is, not to a row's target.
constexpr int Stays = -1;

enum class RowState : char { Unchanged, Refused, Candidate, Blocked };

// A file that bears a temporary name until the final pass.
struct Temporary final {
    int row = 0;
    QString temporaryPath;
    QString finalPath;
    QString folder;
    QString oldName;
    QString newName;
};

// Every name in a folder, whatever it is: a subfolder or a link holds its name as well as a
// file does. An unreadable folder gives nothing.
template<typename Visit> void forEachName(const QString& folder, const Visit& visit)
{
    DIR* stream = ::opendir(QFile::encodeName(folder).constData());
    if (!stream)
        return;
    while (const dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        visit(QFile::decodeName(name));
    }
    ::closedir(stream);
}

class FullRun final {
public:
    explicit FullRun(RenameContext& context)
        : m_context(context)
        , m_store(context.store())
        , m_states(static_cast<std::size_t>(m_store.rowCount()), RowState::Unchanged)
    { }

    void run()
    {
        collect();
        listFolders();
        claimTargets();
        propagateBlocks();
        renameRows();
        finishTemporaries();
        reportBlocked();
    }

private:
    QString targetOf(const FileRow& row) const { return addBackslash(row.folder()) + row.newName(); }
    void block(int row)
    {
        m_states[static_cast<std::size_t>(row)] = RowState::Blocked;
        m_blocked.push_back(row);
        // The blocked row's file stays, so a row that wants its name is blocked in turn.
        m_others.add(m_store.row(row).key());
    }

    void collect();
    void listFolders();
    void claimTargets();
    void propagateBlocks();
    void renameRows();
    void renameRow(int index);
    void completeRename(int index, const QString& target, const QString& oldName, const QString& newName);
    void finishTemporaries();
    void finishTemporary(const Temporary& temporary);
    void reportBlocked();

    RenameContext& m_context;
    FileListStore& m_store;
    std::vector<RowState> m_states;
    std::vector<QString> m_folders;
    QHash<QString, int> m_occupied;
    OrderedPathSet m_others;
    std::vector<int> m_blocked;
    std::vector<Temporary> m_temporaries;
    int m_renamedCount = 0;
};

void FullRun::collect()
{
    QSet<QString> seen;
    m_occupied.reserve(m_store.rowCount());
    for (int i = 0; i < m_store.rowCount(); ++i) {
        const FileRow& row = m_store.row(i);
        const QString folder = addBackslash(row.folder());
        if (!seen.contains(folder)) {
            seen.insert(folder);
            m_folders.push_back(folder);
        }
        if (!row.hasChange()) {
            m_occupied.insert(row.key(), Stays);
        } else if (!checkNewName(folder, row.newName()).ok()) {
            // A refused row's file stays where it is, like that of an unchanged row.
            m_states[static_cast<std::size_t>(i)] = RowState::Refused;
            m_occupied.insert(row.key(), Stays);
        } else {
            m_states[static_cast<std::size_t>(i)] = RowState::Candidate;
        }
    }
}

void FullRun::listFolders()
{
    for (const QString& folder : m_folders) {
        m_context.yieldToEvents();
        forEachName(folder, [&](const QString& name) {
            QString path = folder + name;
            if (!m_occupied.contains(path))
                m_others.add(path);
        });
    }
}

void FullRun::claimTargets()
{
    for (int i = 0; i < m_store.rowCount(); ++i) {
        if ((i + 1) % YieldEvery == 0)
            m_context.yieldToEvents();
        if (m_states[static_cast<std::size_t>(i)] != RowState::Candidate)
            continue;
        const FileRow& row = m_store.row(i);
        const QString target = targetOf(row);
        if (m_occupied.contains(target)) {
            block(i);
            continue;
        }
        m_occupied.insert(target, i);
        // The row's file moves away, so it no longer stays.
        m_others.remove(row.key());
    }
    m_context.yieldToEvents();
}

void FullRun::propagateBlocks()
{
    // A file that stays keeps its name from the row that wanted it; that row's file then
    // stays as well. Every occupied path turns to Stays at most once, so this ends.
    while (!m_others.isEmpty()) {
        const QString path = m_others.takeLast();
        const auto found = m_occupied.find(path);
        if (found == m_occupied.end() || *found == Stays)
            continue;
        const int row = *found;
        *found = Stays;
        block(row);
    }
}

void FullRun::renameRows()
{
    for (int i = 0; i < m_store.rowCount(); ++i) {
        if ((i + 1) % YieldEvery == 0)
            m_context.yieldToEvents();
        const RowState state = m_states[static_cast<std::size_t>(i)];
        if (state == RowState::Refused) {
            const FileRow& row = m_store.row(i);
            const QString folder = addBackslash(row.folder());
            m_context.fail(checkNewName(folder, row.newName()).error(), row.key(), folder + row.newName());
        } else if (state == RowState::Candidate) {
            renameRow(i);
        }
    }
}

void FullRun::renameRow(int index)
{
    const FileRow& row = m_store.row(index);
    const QString folder = row.folder();
    const QString oldName = row.currentName();
    const QString newName = row.newName();
    const QString source = addBackslash(folder) + oldName;
    const QString target = addBackslash(folder) + newName;

    // The name is still taken by a file renamed later in this pass (a swap, or a chain in
    // list order): the file waits under a temporary name. Trying the target first costs
    // nothing, as the rename never replaces what is there.
    bool temporary = m_context.heldByOtherRow(target, index);
    Result<void> renamed;
    if (!temporary) {
        renamed = m_context.rename(source, target);
        temporary = !renamed.ok() && renamed.error().code == ErrorCode::TargetExists;
    }
    const QString temporaryPath = target + TemporaryMark;
    if (temporary) {
        if (m_context.heldByOtherRow(temporaryPath, index))
            renamed = errorFromErrno(EEXIST, temporaryPath);
        else
            renamed = m_context.rename(source, temporaryPath);
    }
    if (!renamed.ok()) {
        m_context.fail(renamed.error(), source, temporary ? temporaryPath : target);
        return;
    }
    m_context.showRenamedCount(++m_renamedCount);
    if (!temporary) {
        completeRename(index, target, oldName, newName);
        return;
    }
    // Until the final pass the row names the file where it is.
    m_store.setKey(index, temporaryPath);
    m_store.updateRow(index, [&](FileRow& changed) { changed.setCurrentName(newName + TemporaryMark); });
    m_temporaries.push_back({index, temporaryPath, target, folder, oldName, newName});
}

void FullRun::completeRename(int index, const QString& target, const QString& oldName, const QString& newName)
{
    m_store.setKey(index, target);
    m_store.updateRow(index, [&](FileRow& row) {
        row.setCurrentName(newName);
        row.setSnapshot(newName);
        for (int level = 1; level <= MaxUndoLevels; ++level)
            row.setUndoLevel(level, QString());
    });
    m_context.recordHistory(m_store.row(index).folder(), oldName, newName);
    m_context.report().renamedKeys.push_back(target);
}

void FullRun::finishTemporaries()
{
    for (const Temporary& temporary : m_temporaries)
        finishTemporary(temporary);
}

void FullRun::finishTemporary(const Temporary& temporary)
{
    const int index = temporary.row;
    Result<void> renamed = m_context.heldByOtherRow(temporary.finalPath, index)
        ? Result<void>(errorFromErrno(EEXIST, temporary.finalPath))
        : m_context.rename(temporary.temporaryPath, temporary.finalPath);
    if (renamed.ok()) {
        completeRename(index, temporary.finalPath, temporary.oldName, temporary.newName);
        return;
    }
    m_context.fail(renamed.error(), temporary.temporaryPath, temporary.finalPath);
    // The file goes back to its own name where that is free; else it keeps the temporary
    // name, and so does the row. Either way the row keeps its pending new name.
    const QString original = addBackslash(temporary.folder) + temporary.oldName;
    if (!m_context.heldByOtherRow(original, index)
        && m_context.rename(temporary.temporaryPath, original).ok()) {
        m_store.setKey(index, original);
        m_store.updateRow(index, [&](FileRow& row) { row.setCurrentName(temporary.oldName); });
    }
}

void FullRun::reportBlocked()
{
    for (const int index : m_blocked) {
        const FileRow& row = m_store.row(index);
        const QString target = targetOf(row);
        m_context.fail(errorFromErrno(EEXIST, target), row.key(), target);
    }
}

} // namespace

void renameAllRows(RenameContext& context)
{
    FullRun(context).run();
}

} // namespace kalvo::detail
