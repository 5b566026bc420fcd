/*
 * Copies, moves and deletes batches of entries, while a handler answers questions, hears of
 * progress and can cancel. The request is first expanded into a list of planned items; these then
 * run in order, and the failure of one does not stop the next. A move first tries a single rename;
 * what that cannot settle takes the general way, which decides about an existing target and
 * descends into folders. Answers given for the whole batch, folders already looked up and the
 * cancelled flag live in the run object and carry over from item to item.
 */
#include "platform/file_operations.h"

#include <cerrno>
#include <map>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "platform/detail/file_removal.h"
#include "platform/detail/file_transfer.h"
#include "platform/detail/open_folder.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

using namespace detail;

bool FileOperationReport::anyFailed() const
{
    return firstFailure() != nullptr;
}

// The pointer leads into `items`, so it holds only while the report lives and its list stays
// unchanged. Null means that nothing failed; skipped entries do not count.
const ItemReport* FileOperationReport::firstFailure() const
{
    for (const ItemReport& item : items) {
        if (item.outcome == ItemOutcome::Failed)
            return &item;
    }
    return nullptr;
}

namespace {

// One source of the batch after patterns were expanded, with its target.
struct PlannedItem final {
    QString source;
    QString target;
    // Set when planning already found the item unusable; runItem then reports it without touching
    // the disk.
    std::optional<Error> problem;
};

// The outcome of one entry. `untouched` marks an entry left alone because the user
// cancelled at it, which the report leaves out.
struct Step final {
    ItemOutcome outcome = ItemOutcome::Done;
    Error error;
    // Where the entry went, which differs from the planned target when a free name was taken or
    // the entry was trashed.
    QString target;
    bool untouched = false;
};

Step failed(Error error)
{
    return Step {ItemOutcome::Failed, std::move(error), {}, false};
}

Step failed(ErrorCode code, const QString& path, const QString& message)
{
    return failed(Error {code, path, message});
}

// A pipe, a device or a socket: the batch neither copies, moves nor deletes one.
Step notARegularItem(const QString& path)
{
    return failed(notRegularItemError(path));
}

// An empty path stays empty, which is how plan recognises an item without a target. Cleaning works
// on the text alone: /a/b/../c becomes /a/c.
QString absolutePath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // An absolute path needs no look at the working folder: a batch plans thousands.
    return QDir::cleanPath(path.startsWith(u'/') ? path : QFileInfo(path).absoluteFilePath());
}

// Only the last part of the path counts; a star in a folder's name further up is an ordinary
// character.
bool isPattern(const QString& path)
{
    return entryName(path).contains(u'*');
}

// "*" stands for any run of characters; everything else compares exactly, as names do.
bool matchesPattern(QStringView name, QStringView pattern)
{
    // The mask must hold at least one star, as isPattern ensures for the caller; then the first
    // and the last part are two different ones.
    const auto parts = pattern.split(u'*');
    // Both ends must fit side by side: `ab*ba` needs four characters, so `aba` fails although it
    // starts and ends right.
    if (!name.startsWith(parts.front()) || name.size() < parts.front().size() + parts.back().size())
        return false;
    qsizetype at = parts.front().size();
    const qsizetype end = name.size() - parts.back().size();
    // Each middle part takes the leftmost place after the one before, which leaves the most room
    // for the rest. For `a*b*c` on `axbyc`, `at` starts at 1 and `end` is 4; `b` is found at 2 and
    // `at` moves to 3. An empty part, as `**` gives, takes no characters.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const qsizetype found = name.indexOf(parts[i], at);
        if (found < 0 || found + parts[i].size() > end)
            return false;
        at = found + parts[i].size();
    }
    return name.endsWith(parts.back());
}

// The regular files (or links to them) of the pattern's folder whose names match it.
QStringList expandPattern(const QString& pattern)
{
    const QString folder = parentFolder(pattern);
    const QString mask = entryName(pattern);
    QStringList matches;
    const QStringList names = QDir(folder).entryList(
        QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        const EntryType type = inspectEntry(path).type;
        // The listing also brings in pipes, devices and broken links through QDir::System, so the
        // entry's own type decides here, and a link counts only if it leads to a file.
        if (matchesPattern(name, mask)
            && (type == EntryType::File || (type == EntryType::Link && fileExists(path))))
            matches.append(path);
    }
    return matches;
}

// The state of one batch. The request and the handler are held by reference and must outlive the
// object, and the answers and the cancelled flag are not reset, so one object serves one run.
class OperationRun final {
public:
    OperationRun(const FileOperationRequest& request, FileOperationHandler& handler)
        : m_request(request)
        , m_handler(handler)
    { }

    FileOperationReport run();

private:
    std::vector<PlannedItem> plan() const;
    Step runItem(int index, const PlannedItem& item);
    std::optional<Step> moveByRename(const QString& source, const QString& target);
    Step deleteItem(int index, const QString& source);
    bool prepareTargetFolder(const QString& folder, Step& step);
    Step transferEntry(const QString& source, const QString& target);
    std::optional<Placement> resolveTarget(
        const QString& source, const EntryInfo& from, QString& target, Step& step);
    Step transferFile(
        const QString& source, const EntryInfo& from, const QString& target, Placement placement);
    Step transferFolder(const QString& source, const EntryInfo& from, const QString& target, bool merge);
    std::optional<dev_t> targetDevice(const QString& target);
    bool pollCancel();

    const FileOperationRequest& m_request;
    FileOperationHandler& m_handler;
    // Holds only Replace or Skip, since the answers for all are stored in their plain form.
    std::optional<ReplaceAnswer> m_answerForAll;
    std::map<QString, CreateFolderAnswer> m_folderAnswers;
    // Folders known to exist, and their devices, so that a batch into one folder asks once.
    QSet<QString> m_readyFolders;
    QHash<QString, std::optional<dev_t>> m_folderDevices;
    OpenFolders m_folders;
    QByteArray m_sourceName;
    QByteArray m_targetName;
    // Points at the list local to run, so it may be used only while run is working.
    const std::vector<PlannedItem>* m_items = nullptr;
    std::optional<Trash> m_trash;
    bool m_cancelled = false;
};

FileOperationReport OperationRun::run()
{
    FileOperationReport report;
    const std::vector<PlannedItem> items = plan();
    // One question covers the whole batch with its patterns expanded, before anything is touched.
    // A refusal gives an aborted report without items, and an empty batch asks nothing.
    if (m_request.kind == FileOperationKind::Delete && m_request.confirmation == DeleteConfirmation::Ask
        && !items.empty()) {
        QStringList paths;
        for (const PlannedItem& item : items)
            paths.append(item.source);
        if (!m_handler.confirmDelete(paths, m_request.deleteMode)) {
            report.aborted = true;
            return report;
        }
    }
    m_items = &items;
    const int total = int(items.size());
    // An index stands for the same entry in the plan, in the progress calls and in the trash, so
    // items must neither be reordered nor dropped once planned.
    for (int i = 0; i < total && !pollCancel(); ++i) {
        m_handler.progress(i, total, items[std::size_t(i)].source);
        const Step step = runItem(i, items[std::size_t(i)]);
        if (!step.untouched)
            report.items.push_back(
                ItemReport {items[std::size_t(i)].source, step.target, step.outcome, step.error});
    }
    // The closing call tells the handler that the batch ran to its end, so a cancelled one does
    // not send it.
    if (!m_cancelled)
        m_handler.progress(total, total, QString());
    report.aborted = m_cancelled;
    return report;
}

std::vector<PlannedItem> OperationRun::plan() const
{
    const bool perItem = m_request.targetMode == TargetMode::PerItem;
    const bool transfer = m_request.kind != FileOperationKind::Delete;
    std::vector<PlannedItem> items;
    for (qsizetype i = 0; i < m_request.sources.size(); ++i) {
        const QString source = absolutePath(m_request.sources[i]);
        // With one shared target every source uses the first one; per item, source i goes with
        // target i, and a list that is too short leaves the later sources without a target.
        const qsizetype targetIndex = perItem ? i : 0;
        const QString target = targetIndex < m_request.targets.size()
            ? absolutePath(m_request.targets[targetIndex])
            : QString();
        // Checked before a pattern is expanded, so a pattern without a target gives one failed
        // item instead of one for each match. Deleting needs no target.
        if (transfer && target.isEmpty()) {
            items.push_back({source, {},
                Error {ErrorCode::Other, source,
                    platformMessage(
                        QStringLiteral("ItemWithoutTarget"), QStringLiteral("The item has no target"))}});
            continue;
        }
        const bool pattern = m_request.sourceNames == SourceNames::Patterns && isPattern(source);
        // Decides whether the target is the receiving folder or the full new path. With the shared
        // target /dst, /src/a.txt goes to /dst/a.txt; per item, the target is used as it stands. A
        // pattern can match several files, so its target is a folder in both modes.
        const bool intoFolder = !perItem || pattern;
        // A pattern that matches nothing adds no item and so does not show in the report.
        const QStringList expanded = pattern ? expandPattern(source) : QStringList {source};
        for (const QString& path : expanded) {
            if (entryName(path).isEmpty())
                items.push_back({path, {},
                    Error {ErrorCode::PathAccess, path,
                        platformMessage(QStringLiteral("NotAnItem"), QStringLiteral("Not an item"))}});
            else
                items.push_back(
                    {path, intoFolder && transfer ? target + u'/' + entryName(path) : target, {}});
        }
    }
    return items;
}

// The answer is kept by parent folder, an empty one too. An empty answer equals no device, so a
// move then copies instead of renaming.
std::optional<dev_t> OperationRun::targetDevice(const QString& target)
{
    const QString folder = parentFolder(target);
    auto known = m_folderDevices.constFind(folder);
    if (known == m_folderDevices.constEnd())
        known = m_folderDevices.insert(folder, folderDevice(target));
    return *known;
}

// Once a cancel is seen the handler is not asked again. A Cancel given to a question sets the same
// flag, so both end the batch in the same way.
bool OperationRun::pollCancel()
{
    if (!m_cancelled && m_handler.cancelRequested())
        m_cancelled = true;
    return m_cancelled;
}

Step OperationRun::runItem(int index, const PlannedItem& item)
{
    if (item.problem)
        return failed(*item.problem);
    if (m_request.kind == FileOperationKind::Delete)
        return deleteItem(index, item.source);
    Step step;
    // This comes before the rename, because moveByRename has to open the receiving folder.
    if (!prepareTargetFolder(parentFolder(item.target), step))
        return step;
    if (m_request.kind == FileOperationKind::Move) {
        if (auto moved = moveByRename(item.source, item.target))
            return *moved;
    }
    return transferEntry(item.source, item.target);
}

// The common move: a file or link onto a free name of its own file system, one look at the
// source and one rename, both relative to open folders. Nothing when the item needs the
// general way (a folder, another file system, a target that exists, a folder that cannot be
// opened), which then looks at everything again.
std::optional<Step> OperationRun::moveByRename(const QString& source, const QString& target)
{
    dev_t sourceDevice = 0;
    dev_t targetDevice = 0;
    const int from = m_folders.descriptor(folderOf(source), sourceDevice);
    const int to = m_folders.descriptor(folderOf(target), targetDevice);
    if (from < 0 || to < 0)
        return std::nullopt;
    const char* name = encodeFileName(nameOf(source), m_sourceName);
    // The device compared below is the entry's own and not its folder's, since a single file can
    // be a mount point.
    const EntryInfo entry = inspectEntryAt(from, name);
    if ((entry.type != EntryType::File && entry.type != EntryType::Link) || entry.device != targetDevice)
        return std::nullopt;
    // The taken name shows as an error of the rename itself, so no separate look at the target is
    // needed that could be out of date by then.
    const int error = renameNoReplaceAt(from, name, to, encodeFileName(nameOf(target), m_targetName));
    // An existing target is settled the general way: asked, skipped or given a free name.
    if (error == EEXIST)
        return std::nullopt;
    if (error != 0)
        return failed(errorFromErrno(error, source));
    return Step {ItemOutcome::Done, {}, target, false};
}

Step OperationRun::deleteItem(int index, const QString& source)
{
    dev_t device = 0;
    const int folderFd = m_folders.descriptor(folderOf(source), device);
    const char* name = encodeFileName(nameOf(source), m_sourceName);
    // When the folder cannot be opened, the entry is looked at by its full path instead.
    const EntryInfo entry = folderFd >= 0 ? inspectEntryAt(folderFd, name) : inspectEntry(source);
    const EntryType type = entry.type;
    if (type == EntryType::Special)
        return notARegularItem(source);
    if (m_request.deleteMode == DeleteMode::ForGood) {
        auto deleted = deleteEntryForGood(source);
        return deleted ? Step {} : failed(deleted.error());
    }
    // Settled before the trash is made, so a batch of missing entries does not create one.
    if (type == EntryType::Missing)
        return failed(errorFromErrno(ENOENT, source));
    if (!m_trash) {
        // Made at the first entry it takes: a batch that trashes nothing leaves no trash.
        QStringList paths;
        // Sources with a problem go in as well; otherwise a place in this list would no longer
        // match the `index` given to `take`.
        for (const PlannedItem& item : *m_items)
            paths.append(item.source);
        m_trash.emplace();
        m_trash->expect(paths);
    }
    auto trashed = m_trash->take(index, source, folderFd, name, entry);
    if (!trashed)
        return failed(trashed.error());
    return Step {ItemOutcome::Done, {}, *trashed, false};
}

// Makes sure the folder that receives an item exists, asking once per folder before it
// is created. False when the item cannot go on; `step` then says why.
bool OperationRun::prepareTargetFolder(const QString& folder, Step& step)
{
    if (m_readyFolders.contains(folder))
        return true;
    if (folderExists(folder)) {
        m_readyFolders.insert(folder);
        return true;
    }
    // Something else, such as a file or a broken link, holds the name, so the user is not asked
    // about creating a folder there.
    if (inspectEntry(folder).type != EntryType::Missing) {
        step = failed(ErrorCode::PathAccess, folder,
            platformMessage(QStringLiteral("TargetFolderNotAFolder"),
                QStringLiteral("The target folder is not a folder")));
        return false;
    }
    auto known = m_folderAnswers.find(folder);
    const CreateFolderAnswer answer
        = known != m_folderAnswers.end() ? known->second : m_handler.askCreateFolder(folder);
    // Ten items bound for the same missing folder ask once. After Skip the other nine are skipped
    // too; after a failed creation the next item tries again without asking.
    m_folderAnswers[folder] = answer;
    if (answer == CreateFolderAnswer::Cancel) {
        m_cancelled = true;
        step = Step {ItemOutcome::Skipped, {}, {}, true};
        return false;
    }
    if (answer == CreateFolderAnswer::Skip) {
        step = Step {ItemOutcome::Skipped, {}, {}, false};
        return false;
    }
    if (auto created = createFolder(folder); !created) {
        step = failed(created.error());
        return false;
    }
    m_readyFolders.insert(folder);
    return true;
}

// Serves the items of the batch and, called again by transferFolder, each child of a folder, so
// children meet the same checks and questions.
Step OperationRun::transferEntry(const QString& source, const QString& requestedTarget)
{
    const EntryInfo from = inspectEntry(source);
    if (from.type == EntryType::Missing)
        return failed(errorFromErrno(ENOENT, source));
    if (from.type == EntryType::Special)
        return notARegularItem(source);
    QString target = requestedTarget;
    Step step;
    const std::optional<Placement> placement = resolveTarget(source, from, target, step);
    if (!placement)
        return step;
    // The target is looked at again because resolveTarget may have changed it to a free name; a
    // folder found there now means a merge.
    if (from.type == EntryType::Folder)
        return transferFolder(source, from, target, inspectEntry(target).type == EntryType::Folder);
    return transferFile(source, from, target, *placement);
}

// Decides where the entry goes when its target exists: a free name, a merge of two
// folders, or the user's answer. Nothing means the entry does not go on; `step` says why.
std::optional<Placement> OperationRun::resolveTarget(
    const QString& source, const EntryInfo& from, QString& target, Step& step)
{
    const EntryInfo to = inspectEntry(target);
    if (to.type == EntryType::Missing)
        return Placement::NoReplace;
    const bool same = isSameEntry(from, to) || source == target;
    // Looked at before `same`, so an entry copied onto itself gets a free name here instead of
    // failing. Folders get one too and are not merged.
    if (m_request.collision == CollisionMode::RenameNew) {
        auto free = freeName(target);
        if (!free) {
            step = failed(free.error());
            return std::nullopt;
        }
        target = *free;
        return Placement::NoReplace;
    }
    if (same) {
        step = failed(ErrorCode::TargetExists, target,
            platformMessage(QStringLiteral("SourceIsTarget"),
                QStringLiteral("The source and the target are the same item")));
        return std::nullopt;
    }
    const bool fromFolder = from.type == EntryType::Folder;
    const bool toFolder = to.type == EntryType::Folder;
    // For folders the placement only means that the entry goes on; transferEntry finds the
    // existing folder and merges into it.
    if (fromFolder && toFolder)
        return Placement::NoReplace;
    if (fromFolder || toFolder) {
        step = failed(ErrorCode::TargetExists, target,
            platformMessage(QStringLiteral("TargetOfOtherKind"),
                QStringLiteral("An item of another kind has the target's name")));
        return std::nullopt;
    }
    // An answer for all spares the question for the rest of the batch, also for files deep inside
    // folders.
    const ReplaceAnswer answer = m_answerForAll ? *m_answerForAll : m_handler.askReplace(source, target);
    if (answer == ReplaceAnswer::ReplaceAll)
        m_answerForAll = ReplaceAnswer::Replace;
    else if (answer == ReplaceAnswer::SkipAll)
        m_answerForAll = ReplaceAnswer::Skip;
    switch (answer) {
    case ReplaceAnswer::Replace:
    case ReplaceAnswer::ReplaceAll:
        return Placement::Replace;
    case ReplaceAnswer::Skip:
    case ReplaceAnswer::SkipAll:
        step = Step {ItemOutcome::Skipped, {}, target, false};
        return std::nullopt;
    case ReplaceAnswer::Cancel:
        break;
    }
    // Only Cancel arrives here. The entry was left alone, so a batch item stays out of the report,
    // while a folder around it is still reported by transferFolder.
    m_cancelled = true;
    step = Step {ItemOutcome::Skipped, {}, target, true};
    return std::nullopt;
}

Step OperationRun::transferFile(
    const QString& source, const EntryInfo& from, const QString& target, Placement placement)
{
    Result<void> done;
    if (m_request.kind == FileOperationKind::Copy) {
        // A copy that replaces a file is on the disk before the old file is given up.
        done = copyEntryFile(
            source, target, placement, placement == Placement::Replace ? Flush::Yes : Flush::No);
    } else if (targetDevice(target) == from.device) {
        done = renameEntry(source, target, placement);
    } else {
        // Across file systems: the source goes only once its copy is complete and on the disk.
        done = copyEntryFile(source, target, placement, Flush::Yes);
        // The source is removed only after a successful copy, and a failed removal makes the whole
        // item fail.
        if (done)
            done = removeMovedSource(source, target);
    }
    if (!done)
        return failed(done.error());
    return Step {ItemOutcome::Done, {}, target, false};
}

Step OperationRun::transferFolder(
    const QString& source, const EntryInfo& from, const QString& target, bool merge)
{
    // The target may not exist yet, so its parent is resolved and the name put back on. With links
    // resolved on both sides, a target reached through a link is still recognised as lying inside
    // the source.
    const QString realTarget = QFileInfo(parentFolder(target)).canonicalFilePath() + u'/' + entryName(target);
    const QString realSource = QFileInfo(source).canonicalFilePath();
    // The added slash matters: for the source /a/b the target /a/b/c is refused, while /a/bc is
    // allowed. Without the check a copy could descend into its own output.
    if (realTarget == realSource || realTarget.startsWith(realSource + u'/'))
        return failed(ErrorCode::PathAccess, target,
            platformMessage(
                QStringLiteral("FolderIntoItself"), QStringLiteral("A folder cannot go into itself")));
    const bool move = m_request.kind == FileOperationKind::Move;
    // Only a folder without a counterpart can go in one rename. In a merge each child has to be
    // settled by itself, though it may still be renamed.
    if (move && !merge && targetDevice(target) == from.device) {
        auto renamed = renameEntry(source, target, Placement::NoReplace);
        return renamed ? Step {ItemOutcome::Done, {}, target, false} : failed(renamed.error());
    }
    if (!merge) {
        if (auto made = makeFolder(target); !made)
            return failed(made.error());
    }
    Step result {ItemOutcome::Done, {}, target, false};
    bool complete = true;
    // The names are collected before the first transfer, so children that leave the source do not
    // disturb the loop.
    const QStringList children = QDir(source).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& child : children) {
        // After a cancel the child counts as skipped, which clears `complete` and so keeps the
        // source folder.
        const Step step = pollCancel() ? Step {ItemOutcome::Skipped, {}, {}, true}
                                       : transferEntry(source + u'/' + child, target + u'/' + child);
        complete = complete && step.outcome == ItemOutcome::Done;
        // The first failure stands for the whole folder, and the remaining children are still
        // tried.
        if (step.outcome == ItemOutcome::Failed && result.outcome != ItemOutcome::Failed)
            result = Step {ItemOutcome::Failed, step.error, target, false};
        if (m_cancelled)
            break;
    }
    // Done after the children are in: each new entry changes the folder's modification time, and a
    // mode without write permission could refuse them. A merged folder keeps its own attributes.
    if (!merge)
        copyFolderAttributes(source, target);
    // A child skipped inside a subfolder does not show in that subfolder's outcome, so `complete`
    // can be true while files remain further down. The removal must therefore stay one that takes
    // only an empty folder.
    if (move && complete && !m_cancelled)
        removeEmptyFolder(source);
    // Part of the folder may have arrived already, so it is reported with a reason and not left
    // out as untouched. An earlier failure keeps its place.
    if (m_cancelled && result.outcome == ItemOutcome::Done) {
        result.outcome = ItemOutcome::Skipped;
        result.error = Error {ErrorCode::Other, source,
            platformMessage(QStringLiteral("FolderCancelled"),
                QStringLiteral("Cancelled before the folder was complete"))};
    }
    return result;
}

} // namespace

// The run object lives for this call alone, so no answer or looked-up folder reaches the next
// batch.
FileOperationReport runFileOperation(const FileOperationRequest& request, FileOperationHandler& handler)
{
    return OperationRun(request, handler).run();
}

} // namespace kalvo
