#pragma once

#include <QListView>

namespace kalvo {

// The icon view of the main list: a list view whose icons the window may place itself,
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
};

} // namespace kalvo
