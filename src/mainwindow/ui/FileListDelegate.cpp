#include "mainwindow/ui/FileListDelegate.h"

#include <algorithm>

#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QStyle>

#include "filelist/FileListModel.h"
#include "platform/ui/palette_ink.h"

namespace kalvo {

FileListDelegate::FileListDelegate(Thumbnail thumbnail, Commit commit, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_thumbnail(std::move(thumbnail))
    , m_commit(std::move(commit))
{ }

void FileListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        m_commit(index, line->text());
}

// An icon's item is as wide as its grid cell and holds the whole thumbnail with two lines of
// its name below. The icon view gives every item the size of one of them and lays them out
// before the pictures arrive, so the size depends on the picture size alone, never on the
// row's picture or name of the moment.
QSize FileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* icons = qobject_cast<const QListView*>(option.widget);
    if (!icons || icons->viewMode() != QListView::IconMode)
        return QStyledItemDelegate::sizeHint(option, index);
    const QSize picture = icons->iconSize();
    const QStyle* style = icons->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, icons) + 1;
    const int width = icons->gridSize().isValid() ? icons->gridSize().width() : picture.width() + 4 * margin;
    return QSize(std::max(width, picture.width() + 2 * margin),
        picture.height() + 4 * margin + 2 * option.fontMetrics.lineSpacing());
}

void FileListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A plain row takes the theme's own text colour; a changed row's dark red is made lighter
    // where the theme is dark, so that it stands out there as well.
    if (index.column() <= 1 && index.data(FileListModel::MarkedRole).toBool()) {
        const QColor base = option->palette.color(QPalette::Base);
        option->palette.setColor(QPalette::Text, readableInk(QColor(128, 0, 0), {base}));
    }
    if (index.column() == 0) {
        const QPixmap picture = m_thumbnail(index);
        if (!picture.isNull()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = QIcon(picture);
            option->decorationSize = picture.size();
        }
    }
}

} // namespace kalvo
