#pragma once

#include <QList>
#include <QString>

#include "engine/rename_report.h"
#include "filelist/FileListStore.h"
#include "platform/Result.h"

namespace kalvo {

// The rename history "renamed.zqp": one line per completed rename, four fields separated
// by a double quote: the local time "yyyymmddhhnnss", the folder as the list holds it, the
// old name and the new name. Lines end in CR LF and are written in UTF-8; a line that is not
// valid UTF-8 is read as Windows-1252, so histories of Windows tools load.
//
// Field encoding: Linux names may hold characters the plain format cannot carry (a double
// quote, CR, LF). In a field such a character is written as "|" and its code in two hex
// digits ("|22", "|0D", "|0A"), and "|" itself as "|7C". A Windows name can hold none of
// these characters, so every line of the plain format reads exactly as before, and every
// name Kalvo writes comes back unchanged.

// The history file in the data folder.
QString historyFilePath();

QString encodeHistoryField(const QString& text);
// Decodes "|" and two hex digits; a "|" not followed by two hex digits stays as it is.
QString decodeHistoryField(QStringView text);
// Appends the field to a line in UTF-8, as historyLine(...).toUtf8() holds it; the rename
// run writes thousands of lines this way without building a string for each.
void appendHistoryField(QByteArray& line, QStringView text);
// The line without its line ending.
QString historyLine(
    const QString& stamp, const QString& folder, const QString& oldName, const QString& newName);

// One entry of the history window.
struct HistoryEntry final {
    QString stamp;
    QString folder;
    QString oldName;
    QString newName;
    // False for a line of fewer than four fields: it is shown, never undone, and written
    // back as it was read.
    bool complete = true;
    // The line as the file holds it: a rewrite finds the entry's line by it.
    QString rawLine;
    // Black in the window: a file exists at the folder followed by the new name (checked
    // when the history is loaded).
    bool fileFound = false;
    bool selected = false;

    bool canUndo() const { return complete && fileFound; }
    // Column 0 the stamp as "yyyy-mm-dd, hh:nn:ss", 1 folder, 2 old name, 3 new name.
    QString columnText(int column) const;
};

HistoryEntry parseHistoryLine(const QString& line);
// The entries of the file in its order; a missing or unreadable file is an empty history
// and empty lines are skipped, and so are the lines an undo writes. A history that is not a
// regular file (a FIFO, a device) is never read: it is an error.
Result<QList<HistoryEntry>> readHistoryData(const QString& path = historyFilePath());
// The same for the history window, after settling under the history's lock what an undo
// killed part-way left (each entry it had begun is undone, still to undo, or a rename to the
// temporary name its file waits under), so that the next undo moves no file that is already
// back. Files are never renamed here. A history without an undo's lines has nothing to settle
// and is read without the lock; one that cannot be written, or whose lock the user gave up
// waiting for, is read as it is, unsettled.
Result<QList<HistoryEntry>> readSettledHistory(const QString& path = historyFilePath());
// The same, with an empty history for that error.
QList<HistoryEntry> loadHistoryData(const QString& path = historyFilePath());

// The sort of the history window: a click on the column that is sorted toggles the order,
// a click on another column sorts it ascending. The entries are sorted once, stably, by the
// column's text without regard to case.
struct HistorySort final {
    int column = 0;
    SortOrder order = SortOrder::Ascending;

    void clickColumn(int clicked);
    void apply(QList<HistoryEntry>& entries) const;
};

// What an undo or a clearing did.
struct HistoryReport final {
    QList<RenameFailure> failures;
    int undone = 0;
    // False when nothing was done: the question was answered with No, or the wait for
    // another Kalvo that held the history was cancelled.
    bool confirmed = false;
};

// The message of an undo failure: the key's text, for an error of no known class two line
// feeds, "System text: " and the system's words, and the two paths.
QString undoFailureMessage(const RenameFailure& failure, const MessageTextLookup& lookup = {});

// Asks "MsgText18" (Yes, No; No the default) and on Yes renames each selected entry that can
// be undone from its new name back to its old name, never over an existing file, in the
// order the rename run would take (chains from their free end, cycles through a temporary
// name). Before each rename a line of the history says which entry is being undone and which
// name its file is about to take, so that an undo killed at any moment is settled by the
// next one; an entry another Kalvo undid meanwhile is left alone, and one whose file another
// Kalvo's killed undo left under a temporary name comes back from there. Undone entries leave
// the list and the file, failures stay and are reported; lines other Kalvos wrote meanwhile
// stay, and the list takes them too. The file follows the list's order. An empty `rename`
// renames on disk.
HistoryReport undoSelectedRenamings(QList<HistoryEntry>& entries, const QString& path = historyFilePath(),
    const RenameFunction& rename = {}, const MessageTextLookup& lookup = {});
// Asks "MsgText19" (Yes, No; No the default) and on Yes takes the listed entries out of the
// file; lines another Kalvo wrote since the list was read stay, in the list too.
HistoryReport clearHistory(QList<HistoryEntry>& entries, const QString& path = historyFilePath(),
    const MessageTextLookup& lookup = {});

} // namespace kalvo
