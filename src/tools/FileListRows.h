#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// What the attribute and time-stamp tools need of the main file list, kept narrow so that
// the tools do not depend on the list's widgets. Rows count from 1 in list order.
class FileListRows {
public:
    virtual ~FileListRows() = default;

    virtual int rowCount() const = 0;
    // The row's key: the full path of its file.
    virtual QString rowKey(int row) const = 0;
    virtual bool isRowSelected(int row) const = 0;
    // The apply scope: 0 every row, 1 the selected rows, 2 the rows not selected.
    virtual int applyScope() const = 0;
    // The EXIF date text of the row ("year-month-day hours:minutes:seconds" or ""); the list
    // reads the image once and keeps the text in the row.
    virtual QString exifDate(int row) = 0;
    // Shows the file's creation and modification times in the row's time columns.
    virtual void setRowTimes(int row, const QString& created, const QString& modified) = 0;
    // Takes the rows of these keys out of the list.
    virtual void removeRows(const QStringList& keys) = 0;
};

// Whether the row (from 1) takes part under the list's apply scope.
bool isRowInApplyScope(const FileListRows& rows, int row);

} // namespace kalvo
