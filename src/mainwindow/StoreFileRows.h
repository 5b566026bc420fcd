#pragma once

#include "engine/apply_scope.h"
#include "tools/FileListRows.h"

namespace kalvo {

class FileListStore;

// The main list's rows as the file tools see them, with the apply scope the window gives.
class StoreFileRows final : public FileListRows {
public:
    StoreFileRows(FileListStore& store, int applyScope);

    int rowCount() const override;
    QString rowKey(int row) const override;
    bool isRowSelected(int row) const override;
    int applyScope() const override { return m_scope; }
    QString exifDate(int row) override;
    void setRowTimes(int row, const QString& created, const QString& modified) override;
    void removeRows(const QStringList& keys) override;

private:
    FileListStore& m_store;
    int m_scope;
};

} // namespace kalvo
