#pragma once

#include <functional>

#include <QPixmap>
#include <QStyledItemDelegate>

namespace kalvo {

// Draws the changed-row colour on the item and its folder cell and the thumbnail of the
// row's file in the first column; both are derived from the row when shown, never stored.
// An in-place edit hands its text to the list instead of writing to the model.
class FileListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListDelegate)

public:
    using Thumbnail = std::function<QPixmap(const QModelIndex&)>;
    using Commit = std::function<void(const QModelIndex&, const QString&)>;

    FileListDelegate(Thumbnail thumbnail, Commit commit, QObject* parent);

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Thumbnail m_thumbnail;
    Commit m_commit;
};

} // namespace kalvo
