/*
 * Passes the file tools' row requests on to the store of the main list. The tools count rows from
 * 1 and the store from 0, so row 1 here is row 0 there, and a caller must stay within 1 to
 * rowCount().
 */
#include "mainwindow/StoreFileRows.h"

#include <QSet>

#include "engine/exif_date.h"
#include "filelist/FileListStore.h"

namespace kalvo {

StoreFileRows::StoreFileRows(FileListStore& store, int applyScope)
    : m_store(store)
    , m_scope(applyScope)
{ }

int StoreFileRows::rowCount() const
{
    return m_store.rowCount();
}

QString StoreFileRows::rowKey(int row) const
{
    return m_store.row(row - 1).key();
}

bool StoreFileRows::isRowSelected(int row) const
{
    return m_store.row(row - 1).isSelected();
}

QString StoreFileRows::exifDate(int row)
{
    return getExifDate(m_store, row - 1);
}

void StoreFileRows::setRowTimes(int row, const QString& created, const QString& modified)
{
    m_store.setText(row - 1, SubItem::Created, created);
    m_store.setText(row - 1, SubItem::Modified, modified);
}

void StoreFileRows::removeRows(const QStringList& keys)
{
    // The set makes the test for each row one hash lookup instead of a search through the list; a
    // key given twice counts once.
    const QSet<QString> doomed(keys.begin(), keys.end());
    m_store.removeRowsIf([&](const FileRow& row) { return doomed.contains(row.key()); });
}

} // namespace kalvo
