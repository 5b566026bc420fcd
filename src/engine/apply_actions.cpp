/*
 * Rewrites the new names of list rows through small per-row functions. Each action builds a
 * function that takes the row index and the current new name and returns the changed name, or
 * nullopt to leave the row alone, and hands it to runScopeLoop. The prefix, move and date actions
 * work through onNamePart, which splits off the extension and puts it back; the structure and path
 * length actions return the whole name themselves.
 */
#include "engine/apply_actions.h"

#include "core/name_split.h"
#include "core/text_helpers.h"
#include "engine/date_format.h"
#include "engine/exif_date.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "platform/file_metadata.h"

namespace kalvo {

namespace {

// The action on the name part alone; the extension is put back behind the result.
template<typename Change> RowAction onNamePart(Change change)
{
    // The closure owns a copy of change, since the parameter is gone once onNamePart returns. For
    // "trip.jpg" change sees "trip", and ".jpg" is appended to its result.
    return [change](int index, const QString& newName) -> std::optional<QString> {
        QString name;
        QString extension;
        splitNameExt(newName, name, extension);
        std::optional<QString> changed = change(index, name);
        if (!changed)
            return std::nullopt;
        return *changed + extension;
    };
}

// The date of the row's file as the format writes it; "" when there is none.
QString dateText(FileListStore& store, int index, const DateTimeInsert& insert, const QLocale& locale)
{
    if (insert.source == DateSource::ExifDate) {
        const QString exif = getExifDate(store, index);
        if (exif.isEmpty())
            return {};
        const auto date = DateValue::fromText(exif);
        return date ? formatDate(*date, insert.format, locale) : QString();
    }
    const auto times = getFileTimes(store.row(index).key());
    // A file that is gone or unreadable gives no date, rather than the previous row's.
    if (!times)
        return {};
    switch (insert.source) {
    case DateSource::Creation:
        return formatDate(times->creation, insert.format, locale);
    case DateSource::LastWrite:
        return formatDate(times->lastWrite, insert.format, locale);
    case DateSource::LastAccess:
        return formatDate(times->lastAccess, insert.format, locale);
    // Handled before the switch; the case is listed so that the switch names all sources.
    case DateSource::ExifDate:
        break;
    }
    return {};
}

} // namespace

void applyPrefixSuffix(FileListStore& store, ApplyScope scope, const QString& prefix, const QString& suffix,
    const ApplyEnvironment& environment)
{
    runScopeLoop(store, scope, environment,
        onNamePart(
            [&](int, const QString& name) -> std::optional<QString> { return prefix + name + suffix; }));
}

void applyNameStructure(
    FileListStore& store, ApplyScope scope, const QString& structure, const ApplyEnvironment& environment)
{
    // The current name is ignored here because the expansion works from the store and the index
    // and gives the whole name, extension included.
    runScopeLoop(store, scope, environment, [&](int index, const QString&) -> std::optional<QString> {
        return expandNameStructure(store, index, structure, environment.locale);
    });
}

std::vector<int> applyMaxPathLength(
    FileListStore& store, ApplyScope scope, int maxLength, const ApplyEnvironment& environment)
{
    std::vector<int> noRoom;
    runScopeLoop(store, scope, environment, [&](int index, const QString& newName) -> std::optional<QString> {
        const QString& folder = store.row(index).folder();
        if (characterCount(folder) + characterCount(newName) <= maxLength)
            return std::nullopt;
        QString name;
        QString extension;
        splitNameExt(newName, name, extension);
        // With a limit of 20, an 8-character folder and "holidays2020.jpg", 20 - (8 + 4) leaves 8
        // characters: "holidays.jpg". The lower bound of 0 covers a folder and extension that
        // already exceed the limit.
        const qsizetype keep
            = qMax<qsizetype>(0, maxLength - (characterCount(folder) + characterCount(extension)));
        const QString kept = name.first(unitsBefore(name, keep));
        // The extension alone would be another name altogether (a hidden file, or none).
        if (kept.isEmpty()) {
            noRoom.push_back(index);
            return std::nullopt;
        }
        return kept + extension;
    });
    return noRoom;
}

void applyMove(FileListStore& store, ApplyScope scope, int first, int last, int target, int row,
    const ApplyEnvironment& environment)
{
    // The dialog never passes these; a move without a block or a place does nothing.
    const bool movable = first >= 1 && last >= first && target >= 1;
    const auto move = [&](int, const QString& name) -> std::optional<QString> {
        if (!movable)
            return std::nullopt;
        return movedCharacters(name, first, last, target);
    };
    runScopeLoop(store, scope, environment, onNamePart(move), row);
}

QString movedCharacters(const QString& name, int first, int last, int target)
{
    if (first < 1 || last < first || target < 1)
        return name;
    // Positions count characters, so a pair outside the basic plane moves whole.
    const qsizetype blockStart = unitsBefore(name, first - 1);
    // QString's first and sliced need positions inside the string, so the cuts rely on unitsBefore
    // stopping at the end of the text.
    const qsizetype blockEnd = unitsBefore(name, last);
    // Moving 2 to 3 before 4 in "abcdef": the rest is "adef", the block "bc", and the target
    // counts in the rest, so place is 3 and the result "adebcf".
    const QString rest = name.first(blockStart) + name.sliced(blockEnd);
    const QString block = name.sliced(blockStart, blockEnd - blockStart);
    const qsizetype place = unitsBefore(rest, target - 1);
    return rest.first(place) + block + rest.sliced(place);
}

void applyDateTime(
    FileListStore& store, ApplyScope scope, const DateTimeInsert& insert, const ApplyEnvironment& environment)
{
    const auto insertDate = [&](int index, const QString& name) -> std::optional<QString> {
        const QString date = dateText(store, index, insert, environment.locale);
        // Tested before the name is replaced, so a row without a date keeps its name even when
        // replaceName is set.
        if (date.isEmpty())
            return std::nullopt;
        const QString& part = insert.replaceName ? insert.replacementName : name;
        if (insert.position == DatePosition::BeforeName)
            return date + insert.separator + part;
        return part + insert.separator + date;
    };
    runScopeLoop(store, scope, environment, onNamePart(insertDate));
}

} // namespace kalvo
