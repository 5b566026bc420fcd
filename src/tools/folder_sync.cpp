/*
 * Pairs two folder scans by key, sorts what differs into groups, words one side of a difference
 * for display and turns the chosen actions into a copy request. compareFileCollections walks the
 * left scan and looks each key up in the right one, then collects the right files that found no
 * partner. The rows it returns carry a group, from which proposedAction derives the suggested
 * direction. syncCopyRequest only builds the request and leaves running it to the caller.
 */
#include "tools/folder_sync.h"

#include <array>

#include <QDateTime>

#include "app/folder_path.h"

namespace kalvo {

SyncAction proposedAction(SyncGroup group)
{
    return leftIsSource(group) ? SyncAction::CopyLeftToRight : SyncAction::CopyRightToLeft;
}

bool leftIsSource(SyncGroup group)
{
    return group == SyncGroup::LeftOnly || group == SyncGroup::LeftNewer || group == SyncGroup::LeftBigger;
}

namespace {

SyncGroup classifyPair(const ScannedFile& left, const ScannedFile& right)
{
    if (left.modified > right.modified)
        return SyncGroup::LeftNewer;
    if (left.modified < right.modified)
        return SyncGroup::RightNewer;
    // Equal times leave the size to decide. The caller has already taken out pairs alike in both,
    // so a left file that is not bigger is smaller.
    return left.size > right.size ? SyncGroup::LeftBigger : SyncGroup::RightBigger;
}

} // namespace

FolderComparison compareFileCollections(
    const FileCollection& left, const FileCollection& right, const std::function<void(qsizetype)>& progress)
{
    FolderComparison result;
    // One list per SyncGroup value, indexed by the enumerator, so the size has to follow the enum.
    std::array<std::vector<SyncRow>, 6> groups;
    std::vector<bool> paired(std::size_t(right.count()), false);
    qsizetype pairedCount = 0;
    for (qsizetype n = left.count() - 1; n >= 0; --n) {
        // The count is the unpaired right files plus the left ones still below n. With 3 left and
        // 2 right files and no pair, the calls give 4, 3, 2 here and 1, 0 in the second loop.
        if (progress)
            progress(right.count() - pairedCount + n);
        const QString& key = left.key(n);
        const ScannedFile& leftFile = left.file(n);
        const qsizetype match = right.indexOf(key);
        if (match < 0) {
            groups[std::size_t(SyncGroup::LeftOnly)].push_back({key, SyncGroup::LeftOnly, leftFile, {}});
            continue;
        }
        paired[std::size_t(match)] = true;
        ++pairedCount;
        const ScannedFile& rightFile = right.file(match);
        if (leftFile.modified == rightFile.modified && leftFile.size == rightFile.size) {
            ++result.identical;
            continue;
        }
        const SyncGroup group = classifyPair(leftFile, rightFile);
        groups[std::size_t(group)].push_back({key, group, leftFile, rightFile});
    }
    qsizetype remaining = right.count() - pairedCount;
    for (qsizetype n = right.count() - 1; n >= 0; --n) {
        if (paired[std::size_t(n)])
            continue;
        if (progress)
            progress(--remaining);
        groups[std::size_t(SyncGroup::RightOnly)].push_back(
            {right.key(n), SyncGroup::RightOnly, {}, right.file(n)});
    }
    // Joined in enum order, which gives the rows their group order.
    for (auto& group : groups)
        std::move(group.begin(), group.end(), std::back_inserter(result.rows));
    return result;
}

QString describeSyncFile(const QString& key, const std::optional<ScannedFile>& file, const QString& stateWord,
    const QString& stateNA)
{
    if (!file)
        return u'<' + stateNA + u'>';
    QString text = key + QStringLiteral(" (");
    if (!stateWord.isEmpty())
        text += stateWord + QStringLiteral(":  ");
    const QDateTime written = QDateTime::fromSecsSinceEpoch(file->modified).toLocalTime();
    return text + written.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QStringLiteral(",  ")
        + QString::number(file->size) + QStringLiteral(" Bytes)");
}

FileOperationRequest syncCopyRequest(
    const QString& leftFolder, const QString& rightFolder, const std::vector<SyncChoice>& choices)
{
    FileOperationRequest request;
    request.kind = FileOperationKind::Copy;
    request.targetMode = TargetMode::PerItem;
    request.collision = CollisionMode::Ask;
    // A "*" in a file's name is part of the name, never a pattern over its folder.
    request.sourceNames = SourceNames::Literal;
    const QString left = addBackslash(leftFolder);
    const QString right = addBackslash(rightFolder);
    for (const SyncChoice& choice : choices) {
        if (choice.action == SyncAction::None)
            continue;
        const bool toRight = choice.action == SyncAction::CopyLeftToRight;
        // Both lists grow together, so the source and target of one file share an index.
        request.sources.append((toRight ? left : right) + choice.key);
        request.targets.append((toRight ? right : left) + choice.key);
    }
    return request;
}

} // namespace kalvo
