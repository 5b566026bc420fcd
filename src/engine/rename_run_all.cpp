// The full rename run: the analysis of the list against the disk, then the renames in an
// order that needs a temporary name only for a cycle (a swap, a rotation).
#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>
#include <QHash>
#include <QSet>

#include "app/folder_path.h"
#include "engine/detail/OrderedPathSet.h"
#include "engine/detail/RenameContext.h"
#include "engine/new_name_check.h"
#include "filelist/FileListStore.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// The run yields at every row whose 1-based position is a multiple of this.
constexpr int YieldEvery = 100;
constexpr QChar TemporaryMark = u'\u00FF';
// An occupied path that belongs to a file staying where it is, not to a row's target.
constexpr int Stays = -1;
// A target whose bearer has not been looked up since the last rename.
constexpr int Unprobed = -2;

enum class RowState : char { Unchanged, Refused, Candidate, Blocked };

// A file that bears a temporary name until the final pass.
struct Temporary final {
    int row = 0;
    QString folder;
    QString oldName;
    QString newName;
};

// The path of `name` in `folder`, made in one allocation: the run makes one for every row.
QString pathOf(const QString& folder, const QString& name)
{
    const bool slash = folder.endsWith(u'/');
    QString path;
    path.reserve(folder.size() + (slash ? 0 : 1) + name.size());
    path.append(folder);
    if (!slash)
        path.append(u'/');
    path.append(name);
    return path;
}

// The path of every name in a folder (ending in "/"), whatever it names: a subfolder or a
// link holds its name as well as a file does. An unreadable folder gives nothing.
template<typename Visit> void forEachPath(const QString& folder, const Visit& visit)
{
    DIR* stream = ::opendir(QFile::encodeName(folder).constData());
    if (!stream)
        return;
    while (const dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const std::size_t length = std::strlen(name);
        QString path;
        path.reserve(folder.size() + static_cast<qsizetype>(length));
        path.append(folder);
        appendFileName(path, name, length);
        visit(std::move(path));
    }
    ::closedir(stream);
}

class FullRun final {
public:
    explicit FullRun(RenameContext& context)
        : m_context(context)
        , m_store(context.store())
        , m_states(static_cast<std::size_t>(m_store.rowCount()), RowState::Unchanged)
        , m_targets(static_cast<std::size_t>(m_store.rowCount()))
        , m_done(static_cast<std::size_t>(m_store.rowCount()), false)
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
    QString targetOf(const FileRow& row) const { return pathOf(row.folder(), row.newName()); }
    const QString& target(int row) const { return m_targets[static_cast<std::size_t>(row)]; }
    bool isDone(int row) const { return m_done[static_cast<std::size_t>(row)]; }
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
    int pendingHolder(const QString& path);
    void renameFrom(int index);
    void renameRow(int index, int holder);
    void moveToTemporary(int index);
    void countRenamed();
    void completeRename(int index, const QString& target, const QString& oldName, const QString& newName);
    void step();
    void finishTemporaries();
    void finishTemporary(const Temporary& temporary);
    void reportBlocked();

    RenameContext& m_context;
    FileListStore& m_store;
    std::vector<RowState> m_states;
    // The full target path of each candidate row.
    std::vector<QString> m_targets;
    // Rows the rename pass has handled, renamed or not.
    std::vector<bool> m_done;
    std::vector<int> m_walk;
    std::vector<QString> m_folders;
    QHash<QString, int> m_occupied;
    OrderedPathSet m_others;
    std::vector<int> m_blocked;
    std::vector<Temporary> m_temporaries;
    // The row found bearing the path of the last probe for a pending holder, or -1.
    int m_lastProbe = -1;
    int m_renamedCount = 0;
    int m_steps = 0;
};

void FullRun::collect()
{
    QSet<QString> seen;
    m_occupied.reserve(2 * m_store.rowCount());
    QString lastFolder;
    QString folder;
    for (int i = 0; i < m_store.rowCount(); ++i) {
        const FileRow& row = m_store.row(i);
        // Rows of one folder mostly follow each other: only a change of folder is looked up.
        if (m_folders.empty() || row.folder() != lastFolder) {
            lastFolder = row.folder();
            folder = addBackslash(lastFolder);
            if (!seen.contains(folder)) {
                seen.insert(folder);
                m_folders.push_back(folder);
            }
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
        // Only names the list does not hold can stay as others: an unchanged or refused row
        // occupies its name, and a changed row's name is taken out of others when its target
        // is claimed or put back at their end when it is blocked, whatever came before.
        forEachPath(folder, [&](const QString& path) {
            if (!m_store.contains(path))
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
        const QString& target = m_targets[static_cast<std::size_t>(i)] = targetOf(row);
        // One lookup finds the path or makes room for it: a new entry grows the table.
        const qsizetype occupiedBefore = m_occupied.size();
        int& claim = m_occupied[target];
        if (m_occupied.size() == occupiedBefore) {
            block(i);
            continue;
        }
        claim = i;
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

void FullRun::step()
{
    if (++m_steps % YieldEvery == 0)
        m_context.yieldToEvents();
}

void FullRun::renameRows()
{
    for (int i = 0; i < m_store.rowCount(); ++i) {
        step();
        const RowState state = m_states[static_cast<std::size_t>(i)];
        if (state == RowState::Refused) {
            const FileRow& row = m_store.row(i);
            const QString folder = addBackslash(row.folder());
            m_context.fail(checkNewName(folder, row.newName()).error(), row.key(), folder + row.newName());
        } else if (state == RowState::Candidate && !isDone(i)) {
            renameFrom(i);
        }
    }
}

// The changed row that still bears `path` and is yet to be renamed, or -1. Whichever row
// bears it is kept as the last probe.
int FullRun::pendingHolder(const QString& path)
{
    const int holder = m_lastProbe = m_store.indexOf(path);
    if (holder < 0 || m_states[static_cast<std::size_t>(holder)] != RowState::Candidate || isDone(holder))
        return -1;
    return holder;
}

void FullRun::renameFrom(int index)
{
    // Make room first: when the row's target is still borne by a row that moves away, that
    // row goes first, and so on along the chain; renamed from its free end, every file of a
    // chain takes its final name at once. The analysis leaves every target unique, so the
    // walk either ends or comes back to this row: a cycle, which needs one temporary name.
    // The final names, the history's lines and the failures are those of renaming in list
    // order; only the order of the renames and of the history's lines differs.
    m_walk.clear();
    m_walk.push_back(index);
    bool cycle = false;
    for (int holder = pendingHolder(target(index)); holder >= 0; holder = pendingHolder(target(holder))) {
        if (holder == index || m_walk.size() > m_states.size()) {
            cycle = true;
            break;
        }
        m_walk.push_back(holder);
    }
    // The row renamed first has its target looked up already, unless a cycle moved a file.
    int holder = cycle ? Unprobed : m_lastProbe;
    if (cycle) {
        moveToTemporary(index);
        m_walk.erase(m_walk.begin());
    }
    for (auto row = m_walk.rbegin(); row != m_walk.rend(); ++row) {
        renameRow(*row, holder);
        holder = Unprobed;
        step();
    }
}

void FullRun::renameRow(int index, int holder)
{
    m_done[static_cast<std::size_t>(index)] = true;
    const FileRow& row = m_store.row(index);
    const QString folder = addBackslash(row.folder());
    const QString oldName = row.currentName();
    const QString newName = row.newName();
    const QString& finalPath = target(index);
    // A row that should have made room failed to move: its file keeps the name.
    if (holder == Unprobed)
        holder = m_store.indexOf(finalPath);
    if (holder >= 0 && holder != index) {
        m_context.fail(errorFromErrno(EEXIST, finalPath), row.key(), finalPath);
        return;
    }
    const Result<void> renamed = m_context.rename(folder, oldName, newName);
    // The name is taken on disk after all (a file made since the listing, or a change of
    // case on a file system that ignores case): the file waits under a temporary name.
    if (!renamed.ok() && renamed.error().code == ErrorCode::TargetExists) {
        moveToTemporary(index);
        return;
    }
    if (!renamed.ok()) {
        m_context.fail(renamed.error());
        return;
    }
    countRenamed();
    completeRename(index, finalPath, oldName, newName);
}

void FullRun::moveToTemporary(int index)
{
    m_done[static_cast<std::size_t>(index)] = true;
    const FileRow& row = m_store.row(index);
    const QString folder = addBackslash(row.folder());
    const QString oldName = row.currentName();
    const QString newName = row.newName();
    const QString temporaryName = newName + TemporaryMark;
    const QString temporaryPath = folder + temporaryName;
    const Result<void> renamed = m_context.heldByOtherRow(temporaryPath, index)
        ? Result<void>(errorFromErrno(EEXIST, temporaryPath))
        : m_context.rename(folder, oldName, temporaryName);
    if (!renamed.ok()) {
        m_context.fail(renamed.error(), folder + oldName, temporaryPath);
        return;
    }
    countRenamed();
    // Until the final pass the row names the file where it is.
    m_store.setKey(index, temporaryPath);
    m_store.updateRow(index, [&](FileRow& changed) { changed.setCurrentName(temporaryName); });
    m_temporaries.push_back({index, folder, oldName, newName});
}

void FullRun::countRenamed()
{
    m_context.showRenamedCount(++m_renamedCount);
}

void FullRun::completeRename(int index, const QString& target, const QString& oldName, const QString& newName)
{
    m_store.setKey(index, target);
    m_store.updateRow(index, [&](FileRow& row) {
        row.setCurrentName(newName);
        row.setSnapshot(newName);
        if (row.undoLevelCount() == 0)
            return;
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
    const QString temporaryName = temporary.newName + TemporaryMark;
    const QString finalPath = temporary.folder + temporary.newName;
    Result<void> renamed = m_context.heldByOtherRow(finalPath, index)
        ? Result<void>(errorFromErrno(EEXIST, finalPath))
        : m_context.rename(temporary.folder, temporaryName, temporary.newName);
    if (renamed.ok()) {
        completeRename(index, finalPath, temporary.oldName, temporary.newName);
        return;
    }
    m_context.fail(renamed.error(), temporary.folder + temporaryName, finalPath);
    // The file goes back to its own name where that is free; else it keeps the temporary
    // name, and so does the row. Either way the row keeps its pending new name.
    const QString original = temporary.folder + temporary.oldName;
    if (!m_context.heldByOtherRow(original, index)
        && m_context.rename(temporary.folder, temporaryName, temporary.oldName).ok()) {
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
