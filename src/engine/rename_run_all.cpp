// The full rename run: the analysis of the list against the disk, then the renames in an
// order that needs a temporary name only for a cycle (a swap, a rotation).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>
#include <QHash>

#include "app/folder_path.h"
#include "core/HashSlots.h"
#include "engine/detail/OrderedPathSet.h"
#include "engine/detail/RenameContext.h"
#include "engine/new_name_check.h"
#include "filelist/FileListStore.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

namespace {

// The run yields at every row whose 1-based position is a multiple of this.
constexpr int YieldEvery = 100;
constexpr QChar TemporaryMark = u'\u00FF';
// A target whose bearer has not been looked up since the last rename.
constexpr int Unprobed = -2;

// Unique temporary names tried for one file before giving up.
constexpr int TemporaryAttempts = 100;

// Refused: the new name cannot be a file name. Duplicate: another row names the same file
// through another spelling of its folder. Replaced: the folder is no longer the one the row
// was listed from.
enum class RowState : char { Unchanged, Refused, Duplicate, Replaced, Candidate, Blocked };

// A file that bears a temporary name until the final pass, and the history line that says
// so.
struct Temporary final {
    int row = 0;
    QString oldName;
    QString newName;
    QString temporaryName;
    HistorySpan line;
};

// A folder of the run: its first spelling in the list and what it is.
struct RunFolder final {
    QString path;
    FolderIdentity identity;
};

// The path of `name` in `folder`, made in one allocation: the run makes one for every row.
QString pathOf(const QString& folder, const QString& name)
{
    const bool slash = folder.endsWith(u'/');
    QString path(folder.size() + (slash ? 0 : 1) + name.size(), Qt::Uninitialized);
    QChar* out = path.data();
    std::memcpy(out, folder.constData(), static_cast<std::size_t>(folder.size()) * sizeof(QChar));
    out += folder.size();
    if (!slash)
        *out++ = u'/';
    std::memcpy(out, name.constData(), static_cast<std::size_t>(name.size()) * sizeof(QChar));
    return path;
}

// Every name in a folder, whatever it names: a subfolder or a link holds its name as well as
// a file does. An unreadable folder, or one that is no longer the folder of `identity` (where
// that is known), gives nothing.
template<typename Visit>
void forEachName(const QString& folder, const FolderIdentity& identity, const Visit& visit)
{
    int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0 && identity.isKnown() && folderIdentityOf(folderFd) != identity) {
        ::close(folderFd);
        folderFd = -1;
    }
    DIR* stream = folderFd < 0 ? nullptr : ::fdopendir(folderFd);
    if (!stream) {
        if (folderFd >= 0)
            ::close(folderFd);
        return;
    }
    QString name;
    while (const dirent* entry = ::readdir(stream)) {
        const char* bytes = entry->d_name;
        if (bytes[0] == '.' && (bytes[1] == '\0' || (bytes[1] == '.' && bytes[2] == '\0')))
            continue;
        name.resize(0);
        appendFileName(name, bytes, std::strlen(bytes));
        visit(name);
    }
    ::closedir(stream);
}

class FullRun final {
public:
    explicit FullRun(RenameContext& context)
        : m_context(context)
        , m_store(context.store())
        , m_states(static_cast<std::size_t>(m_store.rowCount()), RowState::Unchanged)
        , m_rowFolders(static_cast<std::size_t>(m_store.rowCount()), 0)
        , m_done(static_cast<std::size_t>(m_store.rowCount()), false)
        , m_currents(static_cast<std::size_t>(m_store.rowCount()))
        , m_targets(static_cast<std::size_t>(m_store.rowCount()))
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
    int folderOf(int row) const { return m_rowFolders[static_cast<std::size_t>(row)]; }
    const RunFolder& runFolder(int row) const { return m_folders[static_cast<std::size_t>(folderOf(row))]; }
    const FolderName& currentOf(int row) const { return m_currents[static_cast<std::size_t>(row)]; }
    const FolderName& targetOf(int row) const { return m_targets[static_cast<std::size_t>(row)]; }
    QString targetPath(int row) const
    {
        return pathOf(m_store.row(row).folder(), m_store.row(row).newName());
    }
    bool isDone(int row) const { return m_done[static_cast<std::size_t>(row)]; }
    // Whether the run has stopped (an undo whose lines cannot be written, a cancelled wait for
    // another Kalvo): the row's file then keeps its name, listed as left by the stop.
    bool keptByStop(int row)
    {
        if (!m_context.stopped())
            return false;
        m_context.leftByStop(m_store.row(row).key(), targetPath(row));
        return true;
    }
    // The row whose file bears `name` now, or -1.
    int bearer(const FolderName& name) const
    {
        return m_bearers.find(name.hash, [&](int row) { return currentOf(row) == name; });
    }
    // Entries of the occupied names: a row, which of its names the entry is (its current
    // name or its target) and whether the file bearing the name stays.
    static int occupiedEntry(int row, bool target, bool stays)
    {
        return row * 4 + (target ? 2 : 0) + (stays ? 1 : 0);
    }
    static bool staysEntry(int entry) { return (entry & 1) != 0; }
    static int rowOfEntry(int entry) { return entry >> 2; }
    const FolderName& nameOfEntry(int entry) const
    {
        return (entry & 2) != 0 ? targetOf(rowOfEntry(entry)) : currentOf(rowOfEntry(entry));
    }
    auto occupiedMatches(const FolderName& name) const
    {
        return [this, &name](int entry) { return nameOfEntry(entry) == name; };
    }
    // Marks the current name of a row whose file stays as occupied.
    void occupyStaying(int row)
    {
        bool added = false;
        int& entry = m_occupied.findOrAdd(
            currentOf(row).hash, occupiedMatches(currentOf(row)), occupiedEntry(row, false, true), added);
        entry = occupiedEntry(row, false, true);
    }
    bool borneByOther(const FolderName& name, int self) const
    {
        const int holder = bearer(name);
        return holder >= 0 && holder != self;
    }
    void block(int row)
    {
        m_states[static_cast<std::size_t>(row)] = RowState::Blocked;
        m_blocked.push_back(row);
        // The blocked row's file stays, so a row that wants its name is blocked in turn.
        m_others.add(currentOf(row));
    }

    int folderIndex(const QString& folder);
    RowState classify(int index, const QString& folder);
    void collect();
    void listFolders();
    void claimTargets();
    void propagateBlocks();
    void renameRows();
    void reportRefused(int index, RowState state);
    int pendingHolder(const FolderName& name);
    void renameFrom(int index);
    void renameRow(int index, int holder);
    Result<void> renameInFolder(int index, const QString& oldName, const QString& newName);
    Result<void> renameRecorded(int index, const QString& oldName, const QString& newName, HistorySpan& line,
        KeepLineText keep = KeepLineText::No);
    void moveToTemporary(int index);
    void rename(int index, const FolderName& newName);
    template<typename Finish> void rename(int index, const FolderName& newName, const Finish& finish);
    void countRenamed();
    void completeRename(int index, const QString& oldName, const QString& newName);
    void step();
    void finishTemporaries();
    void finishTemporary(const Temporary& temporary);
    Result<void> renameToFinalName(const Temporary& temporary);
    void reportBlocked();

    RenameContext& m_context;
    FileListStore& m_store;
    std::vector<RowState> m_states;
    // The run's folder of each row.
    std::vector<int> m_rowFolders;
    // Rows the rename pass has handled, renamed or not.
    std::vector<bool> m_done;
    // Each row's current name and new name as keys of the tables below, so that each is
    // hashed once; the current name follows every rename of the row's file.
    std::vector<FolderName> m_currents;
    std::vector<FolderName> m_targets;
    std::vector<int> m_walk;
    std::vector<RunFolder> m_folders;
    QHash<QString, int> m_folderOfPath;
    QHash<FolderIdentity, int> m_folderOfIdentity;
    // The row whose file bears each name now, kept up to date as files are renamed: each
    // entry is a row, under the hash of its current name. The tables keep no names of their
    // own: a run of hundreds of thousands of rows would copy and free each name again.
    HashSlots<int, -1> m_bearers;
    // The names that rows claim as targets or whose files stay, as entries (occupiedEntry)
    // under the hash of the name.
    HashSlots<int, -1> m_occupied;
    OrderedPathSet m_others;
    std::vector<int> m_blocked;
    std::vector<Temporary> m_temporaries;
    // The row found bearing the name of the last probe for a pending holder, or -1.
    int m_lastProbe = -1;
    int m_renamedCount = 0;
    int m_steps = 0;
};

// The run's number of a folder (ending in "/"): every spelling of one folder gets the same.
int FullRun::folderIndex(const QString& folder)
{
    if (const auto found = m_folderOfPath.constFind(folder); found != m_folderOfPath.constEnd())
        return *found;
    const FolderIdentity identity = folderIdentity(folder);
    int index = identity.isKnown() ? m_folderOfIdentity.value(identity, -1) : -1;
    if (index < 0) {
        index = static_cast<int>(m_folders.size());
        m_folders.push_back({folder, identity});
        if (identity.isKnown())
            m_folderOfIdentity.insert(identity, index);
    }
    m_folderOfPath.insert(folder, index);
    return index;
}

RowState FullRun::classify(int index, const QString& folder)
{
    const FileRow& row = m_store.row(index);
    const FolderIdentity& listed = row.folderIdentity();
    if (listed.isKnown() && listed != runFolder(index).identity)
        return RowState::Replaced;
    const FolderName& current = currentOf(index);
    bool added = false;
    m_bearers.findOrAdd(
        current.hash, [&](int other) { return currentOf(other) == current; }, index, added);
    if (!added)
        return RowState::Duplicate;
    if (!row.hasChange()) {
        occupyStaying(index);
        return RowState::Unchanged;
    }
    if (!checkNewName(folder, row.newName()).ok()) {
        // A refused row's file stays where it is, like that of an unchanged row.
        occupyStaying(index);
        return RowState::Refused;
    }
    return RowState::Candidate;
}

void FullRun::collect()
{
    m_occupied.reserve(static_cast<std::size_t>(m_store.rowCount()));
    m_bearers.reserve(static_cast<std::size_t>(m_store.rowCount()));
    QString lastFolder;
    QString folder;
    int lastIndex = -1;
    for (int i = 0; i < m_store.rowCount(); ++i) {
        const FileRow& row = m_store.row(i);
        // Rows of one folder mostly follow each other, mostly sharing one folder text: only a
        // change of folder is looked up.
        const bool sameFolder = row.folder().size() == lastFolder.size()
            && (row.folder().constData() == lastFolder.constData() || row.folder() == lastFolder);
        if (lastIndex < 0 || !sameFolder) {
            lastFolder = row.folder();
            folder = addBackslash(lastFolder);
            lastIndex = folderIndex(folder);
        }
        m_rowFolders[static_cast<std::size_t>(i)] = lastIndex;
        FolderName current(lastIndex, row.currentName());
        m_targets[static_cast<std::size_t>(i)]
            = row.hasChange() ? FolderName(lastIndex, row.newName()) : current;
        m_currents[static_cast<std::size_t>(i)] = std::move(current);
        m_states[static_cast<std::size_t>(i)] = classify(i, folder);
    }
}

void FullRun::listFolders()
{
    for (int folder = 0; folder < static_cast<int>(m_folders.size()); ++folder) {
        m_context.yieldToEvents();
        // Only names the list does not hold can stay as others: an unchanged or refused row
        // occupies its name, and a changed row's name is taken out of others when its target
        // is claimed or put back at their end when it is blocked, whatever came before.
        const RunFolder& listed = m_folders[static_cast<std::size_t>(folder)];
        forEachName(listed.path, listed.identity, [&](const QString& name) {
            FolderName key {folder, name};
            if (bearer(key) < 0)
                m_others.add(key);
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
        // One lookup finds the name or claims it.
        bool added = false;
        m_occupied.findOrAdd(
            targetOf(i).hash, occupiedMatches(targetOf(i)), occupiedEntry(i, true, false), added);
        if (!added) {
            block(i);
            continue;
        }
        // The row's file moves away, so it no longer stays.
        m_others.remove(currentOf(i));
    }
    m_context.yieldToEvents();
}

void FullRun::propagateBlocks()
{
    // A file that stays keeps its name from the row that wanted it; that row's file then
    // stays as well. Every occupied name turns to Stays at most once, so this ends.
    while (!m_others.isEmpty()) {
        const FolderName name = m_others.takeLast();
        int* found = m_occupied.lookup(name.hash, occupiedMatches(name));
        if (!found || staysEntry(*found))
            continue;
        const int row = rowOfEntry(*found);
        *found |= 1;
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
        if (state == RowState::Candidate && !isDone(i)) {
            if (!keptByStop(i))
                renameFrom(i);
        } else if (state != RowState::Candidate && state != RowState::Unchanged
            && state != RowState::Blocked) {
            reportRefused(i, state);
        }
    }
}

void FullRun::reportRefused(int index, RowState state)
{
    const FileRow& row = m_store.row(index);
    if (!row.hasChange())
        return;
    const QString target = targetPath(index);
    if (state == RowState::Refused) {
        m_context.refuse(addBackslash(row.folder()), row.newName(), row.key());
    } else if (state == RowState::Replaced) {
        m_context.fail(folderReplacedError(row.folder()), row.key(), target);
    } else {
        m_context.fail(Error {ErrorCode::Other, row.key(),
                           platformMessage(QStringLiteral("ListedTwice"),
                               QStringLiteral("The file is listed under another path too"))},
            row.key(), target);
    }
}

// The changed row that still bears `name` and is yet to be renamed, or -1. Whichever row
// bears it is kept as the last probe.
int FullRun::pendingHolder(const FolderName& name)
{
    const int holder = m_lastProbe = bearer(name);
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
    for (int holder = pendingHolder(targetOf(index)); holder >= 0; holder = pendingHolder(targetOf(holder))) {
        if (holder == index || m_walk.size() > m_states.size()) {
            cycle = true;
            break;
        }
        m_walk.push_back(holder);
    }
    // The row renamed first has its target looked up already, unless a cycle moved a file.
    int holder = cycle ? Unprobed : m_lastProbe;
    const std::size_t waiting = m_temporaries.size();
    if (cycle) {
        moveToTemporary(index);
        m_walk.erase(m_walk.begin());
    }
    for (auto row = m_walk.rbegin(); row != m_walk.rend(); ++row) {
        renameRow(*row, holder);
        holder = Unprobed;
        step();
    }
    // The cycle is closed: its first file takes its final name at once, which no other row
    // wants, so its temporary name neither stands in the way of a later row's new name nor
    // crowds the folder until the end of the run.
    if (cycle && m_temporaries.size() > waiting && m_temporaries[waiting].row == index) {
        const Temporary temporary = std::move(m_temporaries[waiting]);
        m_temporaries.erase(m_temporaries.begin() + static_cast<std::ptrdiff_t>(waiting));
        finishTemporary(temporary);
    }
}

Result<void> FullRun::renameInFolder(int index, const QString& oldName, const QString& newName)
{
    const RunFolder& folder = runFolder(index);
    return m_context.rename(folder.path, folder.identity, oldName, newName);
}

// A rename written to the history before it is done, so that a run killed at any moment
// leaves no file under a name the history does not know; a line whose rename fails is taken
// back. A line that cannot be written does not keep the file from its new name: it is listed
// once the rename is done. `line` is where the line stands, for a temporary name that is
// given up later.
Result<void> FullRun::renameRecorded(
    int index, const QString& oldName, const QString& newName, HistorySpan& line, KeepLineText keep)
{
    const Result<HistorySpan> written
        = m_context.writeHistory(index, m_store.row(index).folder(), oldName, newName, keep);
    if (!written.ok() && m_context.stopped())
        return written.error();
    line = written.ok() ? written.value() : HistorySpan();
    Result<void> renamed = renameInFolder(index, oldName, newName);
    if (!renamed.ok())
        m_context.eraseHistory(line);
    else if (!written.ok())
        m_context.lineNotWritten(written.error());
    return renamed;
}

// The bookkeeping of a rename done on disk: the names' bearers and the row's key; the row
// takes the new name as current name and then goes through `finish`, in one change.
template<typename Finish> void FullRun::rename(int index, const FolderName& newName, const Finish& finish)
{
    FolderName& current = m_currents[static_cast<std::size_t>(index)];
    m_bearers.remove(current.hash, [&](int row) { return currentOf(row) == current; });
    current = newName;
    bool added = false;
    int& bearer = m_bearers.findOrAdd(
        current.hash, [&](int row) { return currentOf(row) == current; }, index, added);
    bearer = index;
    m_store.setKey(index, pathOf(m_store.row(index).folder(), newName.name));
    m_store.updateRow(index, [&](FileRow& row) {
        row.setCurrentName(newName.name);
        finish(row);
    });
}

void FullRun::rename(int index, const FolderName& newName)
{
    rename(index, newName, [](FileRow&) {});
}

void FullRun::renameRow(int index, int holder)
{
    m_done[static_cast<std::size_t>(index)] = true;
    if (keptByStop(index))
        return;
    const FileRow& row = m_store.row(index);
    const QString oldName = row.currentName();
    const QString newName = row.newName();
    // A row that should have made room failed to move: its file keeps the name.
    if (holder == Unprobed)
        holder = bearer(targetOf(index));
    if (holder >= 0 && holder != index) {
        const QString target = targetPath(index);
        m_context.fail(errorFromErrno(EEXIST, target), row.key(), target);
        return;
    }
    HistorySpan line;
    const Result<void> renamed = renameRecorded(index, oldName, newName, line);
    if (keptByStop(index))
        return;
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
    completeRename(index, oldName, newName);
}

// A temporary name for `name`: the name followed by the temporary mark, shortened where the
// file system allows no longer name, and numbered from the second attempt on.
QString temporaryName(const QString& folder, const QString& name, int attempt)
{
    const QString suffix
        = attempt == 0 ? QString(TemporaryMark) : QString(TemporaryMark) + QString::number(attempt);
    QString base = name;
    QString temporary = base + suffix;
    while (!base.isEmpty() && !checkNewName(folder, temporary).ok()) {
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
        temporary = base + suffix;
    }
    return temporary;
}

void FullRun::moveToTemporary(int index)
{
    m_done[static_cast<std::size_t>(index)] = true;
    if (keptByStop(index))
        return;
    const FileRow& row = m_store.row(index);
    const QString folder = addBackslash(row.folder());
    const QString oldName = row.currentName();
    const QString newName = row.newName();
    QString temporary;
    FolderName temporaryKey;
    Result<void> renamed;
    // The history holds the temporary name until the file leaves it, so that an undo finds
    // the file wherever a kill leaves it.
    HistorySpan line;
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        temporary = temporaryName(folder, newName, attempt);
        temporaryKey = FolderName(folderOf(index), temporary);
        if (borneByOther(temporaryKey, index))
            continue;
        renamed = renameRecorded(index, oldName, temporary, line, KeepLineText::Yes);
        if (keptByStop(index))
            return;
        if (renamed.ok() || renamed.error().code != ErrorCode::TargetExists)
            break;
    }
    if (!renamed.ok() || borneByOther(temporaryKey, index)) {
        m_context.fail(renamed.ok() ? errorFromErrno(EEXIST, folder + temporary) : renamed.error(),
            folder + oldName, folder + temporary);
        return;
    }
    countRenamed();
    // Until the final pass the row names the file where it is.
    rename(index, temporaryKey);
    m_temporaries.push_back({index, oldName, newName, temporary, line});
}

void FullRun::countRenamed()
{
    m_context.showRenamedCount(++m_renamedCount);
}

void FullRun::completeRename(int index, const QString& oldName, const QString& newName)
{
    const FolderName& target = targetOf(index);
    rename(index, target.name == newName ? target : FolderName(folderOf(index), newName), [&](FileRow& row) {
        row.setSnapshot(newName);
        if (row.undoLevelCount() == 0)
            return;
        for (int level = 1; level <= MaxUndoLevels; ++level)
            row.setUndoLevel(level, QString());
    });
    m_context.report().renamedKeys.push_back(m_store.row(index).key());
}

void FullRun::finishTemporaries()
{
    for (const Temporary& temporary : m_temporaries)
        finishTemporary(temporary);
}

void FullRun::finishTemporary(const Temporary& temporary)
{
    const int index = temporary.row;
    const QString folder = addBackslash(m_store.row(index).folder());
    const QString finalPath = folder + temporary.newName;
    const Result<void> renamed = borneByOther(targetOf(index), index)
        ? Result<void>(errorFromErrno(EEXIST, finalPath))
        : renameToFinalName(temporary);
    if (renamed.ok()) {
        completeRename(index, temporary.oldName, temporary.newName);
        return;
    }
    // The run stopped before the file could take its final name (or free it): the file keeps
    // the temporary name that its line names.
    if (m_context.waitCancelled()) {
        m_context.leftByStop(folder + temporary.temporaryName, finalPath);
        return;
    }
    m_context.fail(renamed.error(), folder + temporary.temporaryName, finalPath);
    // The file goes back to its own name where that is free, which takes no history line of
    // its own; else it keeps the temporary name, and so does the row, and the history's line
    // of the temporary name lets an undo bring it back. Either way the row keeps its pending
    // new name. The line goes with the name, under a lock held from before the rename.
    if (!borneByOther({folderOf(index), temporary.oldName}, index)
        && m_context.canEraseHistory(temporary.line)
        && renameInFolder(index, temporary.temporaryName, temporary.oldName).ok()) {
        m_context.eraseHistory(temporary.line);
        rename(index, FolderName(folderOf(index), temporary.oldName));
    }
}

// The line of the final name goes to the history before the rename, and the line of the
// temporary name leaves it only once the file has its final name.
Result<void> FullRun::renameToFinalName(const Temporary& temporary)
{
    const int index = temporary.row;
    const Result<HistorySpan> written
        = m_context.writeHistory(index, m_store.row(index).folder(), temporary.oldName, temporary.newName);
    if (!written.ok() && m_context.stopped())
        return written.error();
    const HistorySpan line = written.ok() ? written.value() : HistorySpan();
    const Result<void> renamed = renameInFolder(index, temporary.temporaryName, temporary.newName);
    if (!renamed.ok()) {
        m_context.eraseHistory(line);
        return renamed;
    }
    m_context.eraseHistory(temporary.line);
    if (!written.ok())
        m_context.lineNotWritten(written.error());
    return renamed;
}

void FullRun::reportBlocked()
{
    for (const int index : m_blocked) {
        const FileRow& row = m_store.row(index);
        const QString target = targetPath(index);
        m_context.fail(errorFromErrno(EEXIST, target), row.key(), target);
    }
}

} // namespace

void renameAllRows(RenameContext& context)
{
    FullRun(context).run();
}

} // namespace kalvo::detail
