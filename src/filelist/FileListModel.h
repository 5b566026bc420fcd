#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>

#include "filelist/FileListObserver.h"

namespace kalvo {

class FileListStore;
class FileRow;

// The Qt model over the file list store: 21 columns, column c showing sub-item c (column
// 0 the item's own text). Colours and icons belong to the window; the model only tells
// which rows the last refresh marked as changed.
class FileListModel final : public QAbstractTableModel, private FileListObserver {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListModel)

public:
    enum Role {
        // True for a row the last preview refresh found changed.
        MarkedRole = Qt::UserRole + 1,
        // The row's key (absolute path).
        KeyRole,
        // For the size column: the size as twelve digits.
        SortTagRole,
    };

    explicit FileListModel(FileListStore& store, QObject* parent = nullptr);
    ~FileListModel() override;

    FileListStore& store() const { return m_store; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Horizontal display texts only; the window sets them from the language file.
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void insertBegins(int first, int last) override;
    void insertEnded() override;
    void removeBegins(int first, int last) override;
    void removeEnded() override;
    void moveBegins(int from, int to) override;
    void moveEnded() override;
    void resetBegins() override;
    void resetEnded() override;
    void reorderBegins() override;
    void reorderEnded() override;
    void cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn) override;

    FileListStore& m_store;
    // The rows the view has been told of; appends in a batch are announced later.
    int m_rows = 0;
    QStringList m_headers;
    QModelIndexList m_reorderIndexes;
    QList<const FileRow*> m_reorderRows;
};

} // namespace kalvo
