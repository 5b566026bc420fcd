#include "engine/apply_actions.h"

#include "app/name_split.h"
#include "engine/date_format.h"
#include "engine/exif_date.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "tools/file_times.h"

namespace kalvo {

namespace {

// The action on the name part alone; the extension is put back behind the result.
template<typename Change> RowAction onNamePart(Change change)
{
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

// The first `count` UTF-16 units of the text, one fewer where the cut would part a
// surrogate pair: half a character cannot be written into a file name.
QString leftWholeCharacters(const QString& text, qsizetype count)
{
    if (count >= text.size())
        return text;
    if (count > 0 && text.at(count - 1).isHighSurrogate() && text.at(count).isLowSurrogate())
        --count;
    return text.first(count);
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
        if (folder.size() + newName.size() <= maxLength)
            return std::nullopt;
        QString name;
        QString extension;
        splitNameExt(newName, name, extension);
        const qsizetype keep = qMax<qsizetype>(0, maxLength - (folder.size() + extension.size()));
        const QString kept = leftWholeCharacters(name, keep);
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
    const QString rest = name.left(first - 1) + name.mid(last);
    const QString block = name.mid(first - 1, last - first + 1);
    return rest.left(target - 1) + block + rest.mid(target - 1);
}

void applyDateTime(
    FileListStore& store, ApplyScope scope, const DateTimeInsert& insert, const ApplyEnvironment& environment)
{
    const auto insertDate = [&](int index, const QString& name) -> std::optional<QString> {
        const QString date = dateText(store, index, insert, environment.locale);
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
