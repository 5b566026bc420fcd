#include "engine/detail/history_settle.h"

#include <sys/stat.h>

#include <vector>

#include <QFile>
#include <QHash>

#include "app/folder_path.h"
#include "engine/new_name_check.h"
#include "engine/rename_history.h"

namespace kalvo::detail {

namespace {

constexpr QChar Separator = u'"';
constexpr QStringView UndoMark = u"undo\"";

// The position of the n-th separator (1-based), or -1.
qsizetype separatorAt(const QString& line, int n)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = line.indexOf(Separator, at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

QString undoTarget(const QString& line)
{
    const qsizetype start = separatorAt(line, 4) + 1 + UndoMark.size();
    const qsizetype end = line.indexOf(Separator, start);
    return decodeHistoryField(line.mid(start, end < 0 ? -1 : end - start));
}

BegunUndo begunUndoOf(const QString& entryLine)
{
    const QStringList fields = entryLine.split(Separator);
    return {entryLine, decodeHistoryField(fields.value(1)), decodeHistoryField(fields.value(2)),
        decodeHistoryField(fields.value(3)), {}, {}, {}, false};
}

// A begun undo with where its lines stand: the entry line it settles (the last line of its
// entry before its first undo line, as an entry renamed twice in one second has two, else the
// first one after; -1 when the history lost it), its first undo line, and where its file is.
struct UndoRecord final {
    BegunUndo undo;
    qsizetype entryAt = -1;
    qsizetype firstUndoAt = -1;
    UndoPlace place;

    // The line that stands for the undo in the settled history.
    qsizetype standsAt() const { return entryAt >= 0 ? entryAt : firstUndoAt; }
};

// Of each line: the undo whose entry or undo line it is (-1 for none), and whether it is an
// undo line.
struct LineMark final {
    qsizetype record = -1;
    bool isUndo = false;
};

// The name the last undo line went from: a temporary name of an earlier line when it went to
// the old name (the earlier line's rename is done, or this line would not have been written),
// else the new name.
QString lastFrom(const BegunUndo& undo)
{
    if (undo.targets.last() != undo.oldName)
        return undo.newName;
    for (qsizetype i = undo.targets.size() - 2; i >= 0; --i) {
        if (undo.targets[i] != undo.oldName)
            return undo.targets[i];
    }
    return undo.newName;
}

void findRenames(QList<UndoRecord>& records)
{
    QHash<QString, int> targets;
    for (const UndoRecord& record : records) {
        for (const QString& target : record.undo.targets)
            ++targets[addBackslash(record.undo.folder) + target];
    }
    for (UndoRecord& record : records) {
        BegunUndo& undo = record.undo;
        undo.from = lastFrom(undo);
        undo.to = undo.targets.last();
        const int own = static_cast<int>(undo.targets.count(undo.from));
        undo.fromRetaken = targets.value(addBackslash(undo.folder) + undo.from) > own;
    }
}

UndoPlace placeOf(const BegunUndo& undo, const QString& name)
{
    if (name == undo.oldName)
        return {UndoPlace::Kind::OldName, {}};
    if (name == undo.newName)
        return {UndoPlace::Kind::NewName, {}};
    return {UndoPlace::Kind::Temporary, name};
}

// A link bears its name as well as a file does.
bool nameExists(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The begun undos of the lines, each with its targets and first undo line; marks the undo
// lines.
QList<UndoRecord> recordUndoLines(
    const QStringList& lines, std::vector<LineMark>& marks, QHash<QString, qsizetype>& recordOfEntry)
{
    QList<UndoRecord> records;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isUndoLine(lines[i]))
            continue;
        const QString entryLine = entryPart(lines[i]);
        auto found = recordOfEntry.find(entryLine);
        if (found == recordOfEntry.end()) {
            found = recordOfEntry.insert(entryLine, records.size());
            records.push_back({begunUndoOf(entryLine), -1, i, {}});
        }
        records[*found].undo.targets.push_back(undoTarget(lines[i]));
        marks[static_cast<std::size_t>(i)] = {*found, true};
    }
    return records;
}

void findEntryLines(const QStringList& lines, QList<UndoRecord>& records, std::vector<LineMark>& marks,
    const QHash<QString, qsizetype>& recordOfEntry)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LineMark& mark = marks[static_cast<std::size_t>(i)];
        if (mark.isUndo)
            continue;
        mark.record = recordOfEntry.value(entryPart(lines[i]), -1);
        if (mark.record < 0)
            continue;
        UndoRecord& record = records[mark.record];
        if (i < record.firstUndoAt || record.entryAt < 0)
            record.entryAt = i;
    }
}

// Puts the line that stands for the record into the settled history, by where its file is.
void settleRecord(const UndoRecord& record, const QString& line, SettledHistory& settled)
{
    const bool isEntry = record.entryAt >= 0;
    switch (record.place.kind) {
    case UndoPlace::Kind::OldName:
        settled.undone += isEntry ? 1 : 0;
        break;
    case UndoPlace::Kind::Temporary:
        settled.lines.push_back(temporaryNameLine(record.undo.entryLine, record.place.name));
        if (isEntry)
            settled.temporaryLines.insert(line, settled.lines.last());
        break;
    case UndoPlace::Kind::Unknown:
    case UndoPlace::Kind::NewName:
        if (isEntry)
            settled.lines.push_back(line);
        break;
    }
}

} // namespace

bool mayHoldUndoLines(const QByteArray& bytes)
{
    return bytes.contains("\"undo\"");
}

QString temporaryNameLine(const QString& entryLine, const QString& temporary)
{
    return entryLine.left(separatorAt(entryLine, 3) + 1) + encodeHistoryField(temporary);
}

QStringView entryPartView(const QString& line)
{
    const qsizetype fourth = separatorAt(line, 4);
    return QStringView(line).first(fourth < 0 ? line.size() : fourth);
}

QString entryPart(const QString& line)
{
    const QStringView part = entryPartView(line);
    return part.size() == line.size() ? line : part.toString();
}

bool isUndoLine(const QString& line)
{
    const qsizetype fourth = separatorAt(line, 4);
    return fourth >= 0 && QStringView(line).sliced(fourth + 1).startsWith(UndoMark);
}

SettledHistory settleUndoLines(const QStringList& lines, const LocateUndo& locate)
{
    SettledHistory settled;
    std::vector<LineMark> marks(static_cast<std::size_t>(lines.size()));
    QHash<QString, qsizetype> recordOfEntry;
    QList<UndoRecord> records = recordUndoLines(lines, marks, recordOfEntry);
    settled.changed = !records.isEmpty();
    if (!settled.changed) {
        settled.lines = lines;
        return settled;
    }
    findEntryLines(lines, records, marks, recordOfEntry);
    findRenames(records);
    for (UndoRecord& record : records)
        record.place = locate(record.undo);
    settled.lines.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineMark& mark = marks[static_cast<std::size_t>(i)];
        if (mark.record >= 0 && records[mark.record].standsAt() == i)
            settleRecord(records[mark.record], lines[i], settled);
        else if (!mark.isUndo)
            settled.lines.push_back(lines[i]);
    }
    return settled;
}

UndoPlace locateOnDisk(const BegunUndo& undo)
{
    const QString folder = addBackslash(undo.folder);
    if (!undo.folder.startsWith(u'/') || !checkNewName(folder, undo.from).ok()
        || !checkNewName(folder, undo.to).ok())
        return {};
    const bool fromExists = nameExists(folder + undo.from);
    const bool toExists = nameExists(folder + undo.to);
    if (!fromExists && !toExists)
        return {};
    const bool done = toExists && (!fromExists || undo.fromRetaken);
    return placeOf(undo, done ? undo.to : undo.from);
}

} // namespace kalvo::detail
