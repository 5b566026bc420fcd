#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QWidget>

#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"

class QAbstractItemView;
class QMenu;
class QStackedWidget;
class QTableView;

namespace kalvo {

class FileListDelegate;
class FileListModel;
class IconListView;
class ThumbnailLoader;

// The main list on screen: the details table and the icon view over one model and one
// selection, stacked so that one shows at a time, with the files' thumbnails, the icon grid,
// dragging rows and dropping files, the cell tooltip and the in-place edit of a new name.
// It changes no row: what the user does with the rows it reports through its signals, and
// the window carries it out on the store.
class FileListView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListView)

public:
    explicit FileListView(FileListModel& model, QWidget* parent = nullptr);
    ~FileListView() override;

    // "lstFilesDetails", the list of the window's controls.
    QTableView* details() const { return m_details; }
    ThumbnailLoader& thumbnails() const { return *m_thumbnails; }

    ListViewStyle viewStyle() const { return m_view; }
    // Shows the table or the icon view; the thumbnails follow at the next loadThumbnails.
    void setViewStyle(ListViewStyle view);
    // The edge of the thumbnails in pixels, 0 for none.
    int iconSize() const { return m_lngThumbSize; }
    void setIconSize(int edge);
    // Builds the thumbnails of the rows for the view style and size and lays the icons out;
    // the details view gets none and its first column goes.
    void loadThumbnails();
    // The picture the thumbnail views show for a row; null in the Details view and while
    // the row's file loads.
    QPixmap thumbnailFor(const QModelIndex& index) const;
    // Grid lines in the details table; the thumbnail views show none.
    void setGridLines(bool shown);

    // The selected row: the current one when it is selected, else the first selected; -1.
    int selectedRow() const;
    // Its key, empty when no row is selected.
    QString currentKey() const;
    int currentRow() const;
    // The row the window shows for the selection, by key so that a sort or a removal cannot
    // put another row in its place: a click on it again edits its new name in the icon view.
    // While an edit runs no row counts as shown.
    const QString& shownKey() const { return m_shownKey; }
    void setShownKey(const QString& key);
    // True while a new name is edited in place in the icon view.
    bool isEditingName() const { return m_editing; }
    // Opens over a row that is right-clicked, once the row is shown.
    void setPopupMenu(QMenu* menu) { m_popup = menu; }

    // Column widths in twips, for columns 1 to 21; a width of 0 hides the column.
    int columnWidthTwips(int column) const;
    void setColumnWidthTwips(int column, int twips);
    // Columns 9 to 21 hold work data and never show.
    void hideDataColumns();
    // The header's sort mark on column 2 to 8; any other column shows none.
    void setSortMark(int column, SortOrder order);

signals:
    // A row was clicked or chosen by key, or the selection changed: the window shows the
    // selected row, whose key this is (empty when none is selected).
    void rowClicked(const QString& key);
    // An in-place edit of the row's new name ended with this text, as typed.
    void newNameEdited(const QString& key, const QString& text);
    // A row of the details table was dragged onto `targetRow` (the last row when dropped
    // below the rows).
    void rowMoved(int row, int targetRow);
    // Icons were moved in the icon view: each row's place on screen, as a text that orders
    // top to bottom and then left to right (iconPositionKey), in the order of the rows.
    void iconsMoved(const QStringList& positionKeys);
    // A column header (1 to 21) was clicked.
    void columnClicked(int column);
    // Files or folders were dropped onto the list, local paths in the order given.
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Both views draw their rows with the same thumbnails and hand their edits to this list.
    FileListDelegate* newDelegate(QObject* parent);
    void buildDetails();
    void buildIcons();
    void watch(QAbstractItemView* view);
    void setRowHeight(int pixels);
    void arrangeIconView();
    void reportIconPositions();
    bool dragEvent(QAbstractItemView* view, QEvent* event);
    bool listMouseEvent(QAbstractItemView* view, QEvent* event);
    void beginRowDrag();
    void dropRow(QPoint position);
    void showCellToolTip(QAbstractItemView* view, QEvent* event);
    void mouseClicked(const QModelIndex& index);
    void labelEditCommitted(const QModelIndex& index, const QString& text);
    void labelEditClosed();
    void syncSelection();

    FileListModel& m_model;
    FileListStore& m_store;
    ListViewStyle m_view = ListViewStyle::Details;
    QStackedWidget* m_stack = nullptr;
    QTableView* m_details = nullptr;
    IconListView* m_icons = nullptr;
    ThumbnailLoader* m_thumbnails = nullptr;
    QMenu* m_popup = nullptr;
    int m_lngThumbSize = 0;
    // Each row's key when its thumbnail was last asked for. Rows keep their facts when their
    // key changes (a rename run, a copy or move), so two files of equal size and time that
    // trade names would otherwise show each other's pictures.
    QHash<const FileRow*, QString> m_thumbnailKeys;
    // What the icons were last laid out for; empty once an icon was moved.
    struct IconGrid {
        int count = -1;
        int cell = 0;
        int width = 0;
        bool operator==(const IconGrid&) const = default;
    };
    IconGrid m_iconGrid;
    QString m_shownKey;
    // The row shown when the mouse went down: a click on it again starts an edit.
    QString m_keyBeforePress;
    // The row under the left button in the details table: the source of a drag.
    QPersistentModelIndex m_dragItem;
    QPoint m_dragStart;
    bool m_editing = false;
    // The text an in-place edit ended with, reported once its editor has closed.
    QPersistentModelIndex m_editedItem;
    QString m_editedText;
};

} // namespace kalvo
