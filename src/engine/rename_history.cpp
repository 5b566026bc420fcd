#include "engine/rename_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <QFile>
#include <QHash>
#include <QSet>

#include "app/AppState.h"
#include "app/folder_path.h"
#include "core/text_helpers.h"
#include "engine/detail/HistoryFile.h"
#include "engine/detail/RenameContext.h"
#include "engine/detail/history_settle.h"
#include "engine/new_name_check.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/language_lookup.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

constexpr QChar FieldSeparator = u'"';
constexpr QChar EscapeMark = u'|';

bool needsEscape(QChar c)
{
    return c == FieldSeparator || c == EscapeMark || c == u'\r' || c == u'\n';
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// A folder and names that name one file of that folder and nothing else: the folder is
// absolute (a relative one would depend on where the program was started) and neither
// name can climb out of it.
bool namesOneFile(const HistoryEntry& entry)
{
    return entry.folder.startsWith(u'/') && checkNewName(entry.folder, entry.oldName).ok()
        && checkNewName(entry.folder, entry.newName).ok();
}

bool isRegularOrMissing(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode);
}

bool askYesNo(const MessageTextLookup& lookup, const QString& key)
{
    PromptRequest request;
    request.text = messageText(lookup, key).replace(QStringLiteral("%1"), QStringLiteral("\n\n"));
    request.title = messageText(lookup, QStringLiteral("msgCapAttention"));
    request.buttons = PromptButtons::YesNo;
    request.icon = PromptIcon::Warning;
    request.defaultAnswer = PromptAnswer::No;
    return prompts().ask(request) == PromptAnswer::Yes;
}

} // namespace

QString historyFilePath()
{
    const QString& data = appState().strDataPath;
    return data.isEmpty() ? QString() : addBackslash(data) + QStringLiteral("renamed.zqp");
}

QString encodeHistoryField(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (needsEscape(c))
            result += EscapeMark + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            result += c;
    }
    return result;
}

namespace {

void appendEscapedField(QByteArray& line, QStringView text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    // The escaped characters are ASCII, and in UTF-8 no byte of a longer sequence is ASCII,
    // so escaping the encoded bytes gives what encoding the escaped text gives.
    const QByteArray encoded = ascii ? QByteArray() : text.toUtf8();
    const qsizetype count = ascii ? text.size() : encoded.size();
    const qsizetype start = line.size();
    // Room for every byte escaped; what is left over is cut off below.
    line.resize(start + 3 * count);
    char* out = line.data() + start;
    for (qsizetype i = 0; i < count; ++i) {
        const char c = ascii ? static_cast<char>(text[i].unicode()) : encoded[i];
        if (c == '"' || c == '|' || c == '\r' || c == '\n') {
            static constexpr char Hex[] = "0123456789ABCDEF";
            *out++ = '|';
            *out++ = Hex[(c >> 4) & 0xF];
            *out++ = Hex[c & 0xF];
        } else {
            *out++ = c;
        }
    }
    line.resize(out - line.constData());
}

} // namespace

void appendHistoryField(QByteArray& line, QStringView text)
{
    // Most names are ASCII without a character to escape: copied in one pass, and only
    // otherwise written again below.
    const qsizetype start = line.size();
    line.resize(start + text.size());
    char* plain = line.data() + start;
    char16_t high = 0;
    bool special = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        high |= unit;
        special |= unit == u'"' || unit == u'|' || unit == u'\r' || unit == u'\n';
        *plain++ = static_cast<char>(unit);
    }
    if (high < 0x80 && !special)
        return;
    line.resize(start);
    appendEscapedField(line, text);
}

QString decodeHistoryField(QStringView text)
{
    if (!text.contains(EscapeMark))
        return text.toString();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == EscapeMark && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            result += QChar(char16_t(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
            continue;
        }
        result += text[i];
    }
    return result;
}

QString historyLine(
    const QString& stamp, const QString& folder, const QString& oldName, const QString& newName)
{
    return stamp + FieldSeparator + encodeHistoryField(folder) + FieldSeparator + encodeHistoryField(oldName)
        + FieldSeparator + encodeHistoryField(newName);
}

QString HistoryEntry::columnText(int column) const
{
    switch (column) {
    case 0:
        return formatTimeStamp(stamp);
    case 1:
        return folder;
    case 2:
        return oldName;
    case 3:
        return newName;
    default:
        return QString();
    }
}

namespace {

// The first four fields of a line (a line may hold more, which are no part of the entry) and
// how many it has of them.
int entryFields(QStringView line, QStringView (&fields)[4])
{
    int count = 0;
    qsizetype start = 0;
    while (count < 4) {
        const qsizetype end = line.indexOf(FieldSeparator, start);
        fields[count++] = line.sliced(start, (end < 0 ? line.size() : end) - start);
        if (end < 0)
            break;
        start = end + 1;
    }
    return count;
}

// The line's entry, its file not yet looked for; `sameFolder` is the folder of the line
// before, shared where it is the same (a run writes one folder's lines together).
HistoryEntry parseFields(const QString& line, const QString& sameFolder)
{
    QStringView fields[4];
    HistoryEntry entry;
    entry.complete = entryFields(line, fields) >= 4;
    entry.stamp = fields[0].toString();
    entry.folder = fields[1] == sameFolder && !fields[1].contains(EscapeMark) ? sameFolder
                                                                              : decodeHistoryField(fields[1]);
    entry.oldName = decodeHistoryField(fields[2]);
    entry.newName = decodeHistoryField(fields[3]);
    entry.rawLine = line;
    return entry;
}

// Whether the entry's file exists; `listed` are the regular files of its folder where that
// folder was read whole, else null. A name the listing lacks is still looked for on its own:
// a file system that ignores case finds it under another spelling.
void findFile(HistoryEntry& entry, const QSet<QString>* listed)
{
    entry.fileFound = entry.complete && namesOneFile(entry)
        && ((listed && listed->contains(entry.newName))
            || fileExists(addBackslash(entry.folder) + entry.newName));
}

// Folders worth reading whole, by the number of entries that name them: a large run leaves
// thousands of lines of one folder, and reading its names once costs less than looking for
// each file. Not where the folder holds many more files than the history names.
QHash<QString, QSet<QString>> listedFolders(const QList<HistoryEntry>& entries)
{
    constexpr int FewestLines = 32;
    QHash<QString, int> lines;
    for (qsizetype i = 0; i < entries.size();) {
        // A run's lines follow each other and share one folder text.
        qsizetype end = i + 1;
        while (end < entries.size() && entries[end].folder.constData() == entries[i].folder.constData())
            ++end;
        lines[entries[i].folder] += static_cast<int>(end - i);
        i = end;
    }
    QHash<QString, QSet<QString>> listed;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        struct stat info { };
        // A folder's size grows with its entries, by some tens of bytes each in the common
        // file systems; reading a name costs a small part of looking one up.
        if (it.value() < FewestLines || !it.key().startsWith(u'/')
            || ::stat(QFile::encodeName(it.key()).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || static_cast<qint64>(it.value()) * 128 < static_cast<qint64>(info.st_size))
            continue;
        const FolderEntries found = readFolderEntries(it.key());
        listed.insert(it.key(), QSet<QString>(found.files.cbegin(), found.files.cend()));
    }
    return listed;
}

} // namespace

HistoryEntry parseHistoryLine(const QString& line)
{
    HistoryEntry entry = parseFields(line, QString());
    findFile(entry, nullptr);
    return entry;
}

namespace {

// The lines of the history's bytes, each decoded on its own (a history written by a Windows
// tool and continued by Kalvo holds lines of both encodings); empty lines are skipped.
QStringList historyLines(const QByteArray& bytes)
{
    QStringList lines = decodeLines(bytes);
    lines.removeIf([](const QString& line) { return line.isEmpty(); });
    return lines;
}

// The entries of the lines; an undo's lines are no renames.
QList<HistoryEntry> historyEntries(const QStringList& lines)
{
    QList<HistoryEntry> entries;
    entries.reserve(lines.size());
    for (const QString& line : lines) {
        if (!detail::isUndoLine(line))
            entries.push_back(parseFields(line, entries.isEmpty() ? QString() : entries.constLast().folder));
    }
    const QHash<QString, QSet<QString>> listed = listedFolders(entries);
    const QString* lastFolder = nullptr;
    const QSet<QString>* folderFiles = nullptr;
    for (HistoryEntry& entry : entries) {
        if (!lastFolder || !sameText(entry.folder, *lastFolder)) {
            const auto found = listed.constFind(entry.folder);
            folderFiles = found == listed.constEnd() ? nullptr : &found.value();
            lastFolder = &entry.folder;
        }
        findFile(entry, folderFiles);
    }
    return entries;
}

// Opens the history and takes its lock. A history that is not a regular file is never opened
// for writing: opening a FIFO would block and a device would never end.
Result<void> openLocked(detail::HistoryFile& history, const QString& path)
{
    // An empty path stands for no data folder, which HistoryFile::open tells.
    if (!isRegularOrMissing(path))
        return detail::historyNotAFileError(path);
    if (const Result<void> opened = history.open(path); !opened.ok())
        return opened;
    return history.lock();
}

Result<QStringList> readLines(detail::HistoryFile& history)
{
    Result<QByteArray> bytes = history.readAll();
    if (!bytes.ok())
        return bytes.error();
    return historyLines(bytes.value());
}

// The history's bytes, read without its lock; a missing or unreadable file reads as empty.
Result<QByteArray> readHistoryBytes(const QString& path)
{
    if (path.isEmpty())
        return QByteArray();
    // Not blocking, and only a regular file is read: a FIFO would hang the program and a
    // link to a device such as /dev/zero would never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QFile file;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return detail::historyNotAFileError(path);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray();
    return file.readAll();
}

} // namespace

Result<QList<HistoryEntry>> readHistoryData(const QString& path)
{
    const Result<QByteArray> bytes = readHistoryBytes(path);
    if (!bytes.ok())
        return bytes.error();
    return historyEntries(historyLines(bytes.value()));
}

namespace {

// The history's lines, with what an undo killed part-way left settled (and written back); the
// lock must be held.
Result<detail::SettledHistory> readSettledLines(detail::HistoryFile& history)
{
    Result<QByteArray> bytes = history.readAll();
    if (!bytes.ok())
        return bytes.error();
    if (!detail::mayHoldUndoLines(bytes.value()))
        return detail::SettledHistory {historyLines(bytes.value())};
    detail::SettledHistory settled
        = detail::settleUndoLines(historyLines(bytes.value()), detail::locateOnDisk);
    if (settled.changed) {
        if (const Result<void> written = history.replace(encodeLines(settled.lines)); !written.ok())
            return written.error();
    }
    return settled;
}

} // namespace

Result<QList<HistoryEntry>> readSettledHistory(const QString& path)
{
    // Most histories hold no undo's lines and need no settling: they are read without the
    // lock, so that another Kalvo's long run does not keep the window waiting.
    const Result<QByteArray> bytes = readHistoryBytes(path);
    if (!bytes.ok())
        return bytes.error();
    if (!detail::mayHoldUndoLines(bytes.value()))
        return historyEntries(historyLines(bytes.value()));
    detail::HistoryFile history;
    const Result<void> locked = openLocked(history, path);
    const Result<detail::SettledHistory> settled = locked.ok() ? readSettledLines(history) : locked.error();
    // A history that cannot be written is shown as it reads.
    if (!settled.ok())
        return historyEntries(historyLines(bytes.value()));
    return historyEntries(settled.value().lines);
}

QList<HistoryEntry> loadHistoryData(const QString& path)
{
    Result<QList<HistoryEntry>> entries = readHistoryData(path);
    return entries.ok() ? std::move(entries.value()) : QList<HistoryEntry>();
}

void HistorySort::clickColumn(int clicked)
{
    if (clicked == column) {
        order = order == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    } else {
        column = clicked;
        order = SortOrder::Ascending;
    }
}

void HistorySort::apply(QList<HistoryEntry>& entries) const
{
    std::stable_sort(entries.begin(), entries.end(), [this](const HistoryEntry& a, const HistoryEntry& b) {
        const int compared
            = QString::compare(a.columnText(column), b.columnText(column), Qt::CaseInsensitive);
        return order == SortOrder::Ascending ? compared < 0 : compared > 0;
    });
}

QString undoFailureMessage(const RenameFailure& failure, const MessageTextLookup& lookup)
{
    return failureMessage(
        failure, messageText(lookup, failure.messageKey()), QStringLiteral("\n\nSystem text: "));
}

namespace {

// Which of the window's entries still stand in the history, each taken once, and the lines of
// the history that the window lacks. Mostly the history is still what the window read, line
// for line: then no line needs counting, which for a large history costs more than the undo's
// own bookkeeping.
class LinesInHistory final {
public:
    LinesInHistory(const QList<HistoryEntry>& entries, const QStringList& lines)
        : m_asRead(entries.size() == lines.size()
            && std::equal(entries.cbegin(), entries.cend(), lines.cbegin(),
                [](const HistoryEntry& entry, const QString& line) { return entry.rawLine == line; }))
    {
        if (m_asRead)
            return;
        m_counts.reserve(lines.size());
        for (const QString& line : lines)
            ++m_counts[line];
    }

    bool contains(const QString& line) const { return m_asRead || m_counts.value(line) > 0; }
    // Takes one of the line's places; false when it has none left.
    bool take(const QString& line)
    {
        if (m_asRead)
            return true;
        const auto found = m_counts.find(line);
        if (found == m_counts.end() || *found <= 0)
            return false;
        --*found;
        return true;
    }
    // Whether the line is one the entries did not take.
    bool isLeft(const QString& line) { return !m_asRead && take(line); }

private:
    bool m_asRead;
    QHash<QString, int> m_counts;
};

// An entry whose file an undo killed part-way left under a temporary name now stands in the
// history as the rename to that name: the list takes that line in the entry's place, so that
// this undo brings the file back from there. A list read before the kill still holds the entry.
void takeTemporaryNameLines(QList<HistoryEntry>& entries, QHash<QString, QString>& temporaryLines)
{
    for (qsizetype i = 0; i < entries.size() && !temporaryLines.isEmpty(); ++i) {
        const auto found = temporaryLines.constFind(entries[i].rawLine);
        if (found == temporaryLines.constEnd())
            continue;
        const bool selected = entries[i].selected;
        entries[i] = parseHistoryLine(found.value());
        entries[i].selected = selected;
        temporaryLines.erase(found);
    }
}

// The selected entries that can be undone and are still in the history (`present` holds its
// lines), as rows of a list whose files go back to their old names. Where several entries
// name one file, the latest one is undone: it is how the file got its present name.
// `entryOfRow` tells which entry each row stands for.
void listUndoRows(const QList<HistoryEntry>& entries, const LinesInHistory& present, FileListStore& rows,
    std::vector<qsizetype>& entryOfRow, QList<RenameFailure>& failures)
{
    QHash<QString, int> rowOfPath;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const HistoryEntry& entry = entries[i];
        if (!entry.selected || !entry.canUndo())
            continue;
        // Another Kalvo undid it since the list was read.
        if (!present.contains(entry.rawLine))
            continue;
        const QString folder = addBackslash(entry.folder);
        const QString source = folder + entry.newName;
        if (!namesOneFile(entry)) {
            failures.push_back({ErrorCode::PathAccess, source, folder + entry.oldName,
                platformMessage(QStringLiteral("NameNotValid"), QStringLiteral("The name is not valid"))});
            continue;
        }
        const auto found = rowOfPath.constFind(source);
        if (found != rowOfPath.constEnd()) {
            const qsizetype earlier = entryOfRow[static_cast<std::size_t>(*found)];
            if (entries[earlier].stamp <= entry.stamp) {
                entryOfRow[static_cast<std::size_t>(*found)] = i;
                rows.updateRow(*found, [&entry](FileRow& row) { row.setNewName(entry.oldName); });
            }
            continue;
        }
        FileRow row(source, folder, entry.newName);
        row.setNewName(entry.oldName);
        rowOfPath.insert(source, rows.rowCount());
        rows.appendRow(std::move(row));
        entryOfRow.push_back(i);
    }
}

// Where the undo left a row's file.
detail::UndoPlace placeOfRow(const FileRow& row, const HistoryEntry& entry)
{
    if (!row.hasChange())
        return {detail::UndoPlace::Kind::OldName, {}};
    if (row.currentName() == entry.newName)
        return {detail::UndoPlace::Kind::NewName, {}};
    return {detail::UndoPlace::Kind::Temporary, row.currentName()};
}

// The history after the undo, in the order of the window's list: each listed line still in
// the history (`present` holds the history's `lines`) in its place, settled by where the undo
// left its file, then the lines the list does not hold (written by another Kalvo meanwhile) in
// the file's order. The list becomes these lines: an entry whose line left the history leaves
// it too. Returns the lines and counts the entries undone.
QStringList settleInListOrder(QList<HistoryEntry>& entries, const QStringList& lines, LinesInHistory& present,
    const FileListStore& rows, const std::vector<qsizetype>& entryOfRow, int& undone)
{
    std::vector<int> rowOfEntry(static_cast<std::size_t>(entries.size()), -1);
    for (std::size_t row = 0; row < entryOfRow.size(); ++row)
        rowOfEntry[static_cast<std::size_t>(entryOfRow[row])] = static_cast<int>(row);
    QStringList texts;
    QList<HistoryEntry> kept;
    texts.reserve(lines.size());
    kept.reserve(lines.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!present.take(entries[i].rawLine))
            continue;
        const int row = rowOfEntry[static_cast<std::size_t>(i)];
        const detail::UndoPlace place = row < 0 ? detail::UndoPlace {detail::UndoPlace::Kind::NewName, {}}
                                                : placeOfRow(rows.row(row), entries[i]);
        if (place.kind == detail::UndoPlace::Kind::OldName) {
            ++undone;
        } else if (place.kind == detail::UndoPlace::Kind::Temporary) {
            texts.push_back(detail::temporaryNameLine(detail::entryPart(entries[i].rawLine), place.name));
            kept.push_back(parseHistoryLine(texts.last()));
        } else {
            texts.push_back(entries[i].rawLine);
            kept.push_back(std::move(entries[i]));
        }
    }
    for (const QString& line : lines) {
        if (!present.isLeft(line))
            continue;
        texts.push_back(line);
        kept.push_back(parseHistoryLine(line));
    }
    entries = std::move(kept);
    return texts;
}

} // namespace

HistoryReport undoSelectedRenamings(QList<HistoryEntry>& entries, const QString& path,
    const RenameFunction& rename, const MessageTextLookup& lookup)
{
    HistoryReport report;
    if (!askYesNo(lookup, QStringLiteral("MsgText18")))
        return report;
    auto fail = [&](const Error& error) {
        report.failures.push_back({error.code, QString(), path, error.message});
        return report;
    };
    // The undo is a rename run of its own: chains go from their free end and swaps through
    // a temporary name, so a whole run is undone in one pass. It holds the history's lock from
    // its first read to its last write, so no other Kalvo settles or rewrites the history
    // while its lines are being written.
    FileListStore rows;
    RenameHooks hooks;
    hooks.rename = rename;
    detail::RenameContext context(rows, hooks);
    detail::HistoryFile& history = context.history();
    const Result<void> locked = openLocked(history, path);
    // Cancelled while another Kalvo held the history: nothing was done.
    if (history.waitCancelled())
        return report;
    report.confirmed = true;
    if (!locked.ok())
        return fail(locked.error());
    // What an undo killed part-way left is settled first: this one starts from where the
    // files are.
    Result<detail::SettledHistory> settled = readSettledLines(history);
    if (!settled.ok())
        return fail(settled.error());
    const QStringList& lines = settled.value().lines;
    takeTemporaryNameLines(entries, settled.value().temporaryLines);
    LinesInHistory present(entries, lines);
    std::vector<qsizetype> entryOfRow;
    listUndoRows(entries, present, rows, entryOfRow, report.failures);
    std::vector<QString> entryLines;
    entryLines.reserve(entryOfRow.size());
    for (const qsizetype entry : entryOfRow)
        entryLines.push_back(entries[entry].rawLine);
    context.recordUndo(std::move(entryLines));
    detail::renameAllRows(context);
    for (const RenameFailure& failure : context.report().failures)
        report.failures.push_back(failure);
    // The lock was held throughout: the file holds the lines read above and this undo's own,
    // which the rows settle without reading them back.
    const QStringList texts = settleInListOrder(entries, lines, present, rows, entryOfRow, report.undone);
    if (const Result<void> written = history.replace(encodeLines(texts)); !written.ok())
        return fail(written.error());
    return report;
}

HistoryReport clearHistory(QList<HistoryEntry>& entries, const QString& path, const MessageTextLookup& lookup)
{
    HistoryReport report;
    if (!askYesNo(lookup, QStringLiteral("MsgText19")))
        return report;
    detail::HistoryFile history;
    const Result<void> locked = openLocked(history, path);
    // Cancelled while another Kalvo held the history: nothing was done.
    if (history.waitCancelled())
        return report;
    report.confirmed = true;
    // Only the lines the list shows leave the history: lines another Kalvo wrote since the
    // list was read stay.
    QHash<QString, int> shown;
    for (const HistoryEntry& entry : entries)
        ++shown[entry.rawLine];
    entries.clear();
    Result<QStringList> lines = locked.ok() ? readLines(history) : Result<QStringList>(locked.error());
    if (!lines.ok()) {
        report.failures.push_back({lines.error().code, QString(), QString(), lines.error().message});
        return report;
    }
    QStringList kept;
    for (const QString& line : lines.value()) {
        int& count = shown[line];
        if (count > 0)
            --count;
        else
            kept.push_back(line);
    }
    if (const Result<void> written = history.replace(encodeLines(kept)); !written.ok()) {
        report.failures.push_back({written.error().code, QString(), QString(), written.error().message});
        return report;
    }
    entries = historyEntries(kept);
    return report;
}

} // namespace kalvo
