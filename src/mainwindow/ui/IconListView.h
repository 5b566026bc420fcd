#pragma once

#include <QListView>

namespace kalvo {

// The icon view of the main list: a list view whose icons the list may place itself,
// on the grid of the thumbnail cells or where the user dragged them.
class IconListView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconListView)

public:
    using QListView::QListView;

    void placeItem(const QModelIndex& index, QPoint position) { setPositionForIndex(position, index); }
    // Where the item lies in the view's contents, whatever the scroll position.
    QRect itemRect(const QModelIndex& index) const { return rectForIndex(index); }
    bool isEditing() const { return state() == EditingState; }

signals:
    // An in-place editor has closed, whichever way: by its own keys, or ended by the view
    // when another item becomes current, which the delegate does not announce.
    void editorClosed();

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QListView::closeEditor(editor, hint);
        emit editorClosed();
    }
};

} // namespace kalvo
