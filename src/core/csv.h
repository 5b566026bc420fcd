#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// One entry of a list that is loaded from or written to a separated text file. The windows
// copy these into their own list widgets: `text` is the first column, sub-item k the
// column k + 1.
struct CsvListItem {
    QString key;
    QString text;
    QStringList subItems;
};

enum class FirstLine { Include, Skip };

// Whether loading rewrites the decimal sign of number fields to the user's locale. Data that
// is written back again (stored name structures) must stay exactly as it was.
enum class NumberFields { Localise, Keep };

// Every column the line has is loaded.
constexpr int AllColumns = -1;

// The separator of the file: a tab, "," or ";" when exactly one of them stands on every line
// that is not empty, else an empty text (also for a missing, unreadable or empty file).
QString getCSVSeparator(const QString& path);
// The same choice over lines already read.
QString getCSVSeparatorOfLines(const QStringList& lines);

// The fields of one line. The list always ends with one extra empty element behind the
// fields, so a line of n fields gives n + 1 elements (an empty line gives one). A field
// may be enclosed in double quotes to hold the separator, where a doubled double quote
// stands for one; blanks in front of a field are not part of it.
QStringList splitCSVLine(QStringView line, QStringView separator);

// The line of written fields: each field followed by the separator, without its line breaks
// (CR and LF), enclosed in double quotes (with its own double quotes doubled) when it would
// not read back unchanged otherwise.
QString formatCSVLine(const QStringList& fields, QStringView separator);

// Replaces `list` by the records of the file. Unless `firstLine` is Include, every line up
// to the first non-empty one is a header and skipped. Each further line counts (n = 1, 2,
// ...); one whose first field is blank adds nothing, any other adds an item with the key
// "K" + n, the first field behind its first "|" as the text and the further fields as
// sub-items, at most `columns` - 1 of them (AllColumns: no limit). When the file has no
// separator (or cannot be read), `list` stays as it was.
void loadCSVToListView(
    const QString& path, FirstLine firstLine, QList<CsvListItem>& list, int columns, NumberFields numbers);

// Writes the header line (written even when `header` is empty) and one line per row, all
// fields in order, as UTF-8 with CR LF, replacing the file atomically.
Result<void> writeCSVFile(
    const QString& path, const QList<QStringList>& rows, const QStringList& header, const QString& separator);

// Writes `headerLine` unchanged when it is not empty, then one line per item: its text and
// its sub-items in order, replacing the file atomically.
Result<void> writeListViewToCSV(
    const QString& path, const QList<CsvListItem>& list, const QString& headerLine, const QString& separator);

} // namespace kalvo
