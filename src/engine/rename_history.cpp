#include "engine/rename_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QFile>

#include "app/AppState.h"
#include "app/folder_path.h"
#include "core/text_helpers.h"
#include "engine/detail/RenameContext.h"
#include "engine/new_name_check.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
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

QString decodeHistoryField(const QString& text)
{
    if (!text.contains(EscapeMark))
        return text;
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

HistoryEntry parseHistoryLine(const QString& line)
{
    const QStringList fields = line.split(FieldSeparator);
    HistoryEntry entry;
    entry.stamp = fields.value(0);
    entry.folder = decodeHistoryField(fields.value(1));
    entry.oldName = decodeHistoryField(fields.value(2));
    entry.newName = decodeHistoryField(fields.value(3));
    entry.complete = fields.size() >= 4;
    if (!entry.complete)
        entry.rawLine = line;
    entry.fileFound
        = entry.complete && namesOneFile(entry) && fileExists(addBackslash(entry.folder) + entry.newName);
    return entry;
}

Result<QList<HistoryEntry>> readHistoryData(const QString& path)
{
    QList<HistoryEntry> entries;
    if (path.isEmpty())
        return entries;
    // Not blocking, and only a regular file is read: a FIFO would hang the program and a
    // link to a device such as /dev/zero would never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return entries;
    QFile file;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error {ErrorCode::Other, path, QStringLiteral("The history is not a regular file")};
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return entries;
    // Each line is decoded on its own: a history written by a Windows tool and continued by
    // Kalvo holds lines of both encodings.
    QByteArray bytes = file.readAll();
    for (QByteArray& line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            entries.push_back(parseHistoryLine(decodeText(line)));
    }
    return entries;
}

QList<HistoryEntry> loadHistoryData(const QString& path)
{
    Result<QList<HistoryEntry>> entries = readHistoryData(path);
    return entries.ok() ? std::move(entries.value()) : QList<HistoryEntry>();
}

Result<void> writeHistoryData(const QList<HistoryEntry>& entries, const QString& path)
{
    if (path.isEmpty())
        return Error {ErrorCode::PathAccess, path, QStringLiteral("No data folder")};
    if (!isRegularOrMissing(path))
        return Error {ErrorCode::Other, path, QStringLiteral("The history is not a regular file")};
    QStringList lines;
    lines.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        lines.push_back(entry.complete ? historyLine(entry.stamp, entry.folder, entry.oldName, entry.newName)
                                       : entry.rawLine);
    }
    return writeTextLines(path, lines);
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

// The selected entries that can be undone, as rows of a list whose files go back to their old
// names. Where several entries name one file, the latest one is undone: it is how the file
// got its present name. `entryOfRow` tells which entry each row stands for.
void listUndoRows(const QList<HistoryEntry>& entries, FileListStore& rows, std::vector<qsizetype>& entryOfRow,
    QList<RenameFailure>& failures)
{
    QHash<QString, int> rowOfPath;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const HistoryEntry& entry = entries[i];
        if (!entry.selected || !entry.canUndo())
            continue;
        const QString folder = addBackslash(entry.folder);
        const QString source = folder + entry.newName;
        if (!namesOneFile(entry)) {
            failures.push_back({ErrorCode::PathAccess, source, folder + entry.oldName,
                QStringLiteral("The name is not valid")});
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

} // namespace

HistoryReport undoSelectedRenamings(QList<HistoryEntry>& entries, const QString& path,
    const RenameFunction& rename, const MessageTextLookup& lookup)
{
    HistoryReport report;
    if (!askYesNo(lookup, QStringLiteral("MsgText18")))
        return report;
    report.confirmed = true;
    // The undo is a rename run of its own: chains go from their free end and swaps through
    // a temporary name, so a whole run is undone in one pass.
    FileListStore rows;
    std::vector<qsizetype> entryOfRow;
    listUndoRows(entries, rows, entryOfRow, report.failures);
    RenameHooks hooks;
    hooks.rename = rename;
    detail::RenameContext context(rows, hooks);
    context.keepNoHistory();
    detail::renameAllRows(context);
    for (const RenameFailure& failure : context.report().failures)
        report.failures.push_back(failure);
    std::vector<bool> undone(static_cast<std::size_t>(entries.size()), false);
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (!rows.row(row).hasChange()) {
            undone[static_cast<std::size_t>(entryOfRow[static_cast<std::size_t>(row)])] = true;
            ++report.undone;
        }
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!undone[static_cast<std::size_t>(i)])
            entries[kept++] = std::move(entries[i]);
    }
    entries.resize(kept);
    if (const Result<void> written = writeHistoryData(entries, path); !written.ok())
        report.failures.push_back({written.error().code, QString(), path, written.error().message});
    return report;
}

HistoryReport clearHistory(QList<HistoryEntry>& entries, const QString& path, const MessageTextLookup& lookup)
{
    HistoryReport report;
    if (!askYesNo(lookup, QStringLiteral("MsgText19")))
        return report;
    report.confirmed = true;
    entries.clear();
    if (const Result<void> written = writeHistoryData(entries, path); !written.ok())
        report.failures.push_back({written.error().code, QString(), QString(), written.error().message});
    return report;
}

} // namespace kalvo
