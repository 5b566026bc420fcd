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

void findRenames(QList<BegunUndo>& undos)
{
    QHash<QString, int> targets;
    for (const BegunUndo& undo : undos) {
        for (const QString& target : undo.targets)
            ++targets[addBackslash(undo.folder) + target];
    }
    for (BegunUndo& undo : undos) {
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
    QHash<QString, qsizetype> undoOfEntry;
    QList<BegunUndo> undos;
    std::vector<qsizetype> firstUndoLine;
    std::vector<bool> undoLines(static_cast<std::size_t>(lines.size()), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isUndoLine(lines[i]))
            continue;
        const QString entryLine = entryPart(lines[i]);
        auto found = undoOfEntry.find(entryLine);
        if (found == undoOfEntry.end()) {
            found = undoOfEntry.insert(entryLine, undos.size());
            undos.push_back(begunUndoOf(entryLine));
            firstUndoLine.push_back(i);
        }
        undos[*found].targets.push_back(undoTarget(lines[i]));
        undoLines[static_cast<std::size_t>(i)] = true;
    }
    settled.changed = !undos.isEmpty();
    // Each undo settles the last line of its entry before its first undo line (an entry renamed
    // twice in one second has two), else the first one after.
    std::vector<qsizetype> entryLineOf(static_cast<std::size_t>(undos.size()), -1);
    for (qsizetype i = 0; settled.changed && i < lines.size(); ++i) {
        if (undoLines[static_cast<std::size_t>(i)])
            continue;
        const qsizetype undo = undoOfEntry.value(entryPart(lines[i]), -1);
        if (undo < 0)
            continue;
        qsizetype& entryLine = entryLineOf[static_cast<std::size_t>(undo)];
        if (i < firstUndoLine[static_cast<std::size_t>(undo)] || entryLine < 0)
            entryLine = i;
    }
    findRenames(undos);
    std::vector<UndoPlace> places;
    places.reserve(static_cast<std::size_t>(undos.size()));
    for (const BegunUndo& undo : undos)
        places.push_back(locate(undo));
    // The entry line, or for an undo that lost its entry line its first undo line, stands for
    // the undo in the settled history.
    QHash<qsizetype, qsizetype> undoAtLine;
    for (qsizetype undo = 0; undo < undos.size(); ++undo) {
        const qsizetype entryLine = entryLineOf[static_cast<std::size_t>(undo)];
        undoAtLine.insert(entryLine >= 0 ? entryLine : firstUndoLine[static_cast<std::size_t>(undo)], undo);
    }
    settled.lines.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype undo = settled.changed ? undoAtLine.value(i, -1) : -1;
        const bool isEntry = !undoLines[static_cast<std::size_t>(i)];
        if (undo < 0) {
            if (isEntry)
                settled.lines.push_back(lines[i]);
            continue;
        }
        const UndoPlace& place = places[static_cast<std::size_t>(undo)];
        if (place.kind == UndoPlace::Kind::OldName)
            settled.undone += isEntry ? 1 : 0;
        else if (place.kind == UndoPlace::Kind::Temporary)
            settled.lines.push_back(temporaryNameLine(undos[undo].entryLine, place.name));
        else if (isEntry)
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
