#pragma once

#include <QList>
#include <QString>

#include "platform/DateValue.h"
#include "tools/FileListRows.h"

namespace kalvo::test {

// A main list in memory: rows with a key, a selection, an EXIF date and the two time
// columns, counting how often the EXIF date was asked for.
class FakeFileListRows final : public FileListRows {
public:
    struct Row {
        QString key;
        bool selected = false;
        QString exifDate;
        QString created = QString::fromLatin1(UnreadFileTimeText);
        QString modified = QString::fromLatin1(UnreadFileTimeText);
        int exifFetches = 0;
    };

    QList<Row> rows;
    int scope = 0;

    int addRow(const QString& key, bool selected = false, const QString& exifDate = {})
    {
        rows.append(Row {key, selected, exifDate});
        return int(rows.size());
    }
    Row& row(int row) { return rows[row - 1]; }

    int rowCount() const override { return int(rows.size()); }
    QString rowKey(int row) const override { return rows.at(row - 1).key; }
    bool isRowSelected(int row) const override { return rows.at(row - 1).selected; }
    int applyScope() const override { return scope; }
    QString exifDate(int row) override
    {
        ++rows[row - 1].exifFetches;
        return rows.at(row - 1).exifDate;
    }
    void setRowTimes(int row, const QString& created, const QString& modified) override
    {
        rows[row - 1].created = created;
        rows[row - 1].modified = modified;
    }
    void removeRows(const QStringList& keys) override
    {
        rows.removeIf([&](const Row& row) { return keys.contains(row.key); });
    }
};

} // namespace kalvo::test
