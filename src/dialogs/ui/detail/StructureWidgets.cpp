/*
 * Holds both ends of a drag: a list whose entries hand over their column 0 text under a mime type
 * of their own, and a text box that takes just that type as a drop. Insertions by insertAt, drop
 * and paste pass through singleLineStructure first, so that the structure stays one logical line.
 * A typed Enter is kept out separately, in keyPressEvent.
 */
#include "dialogs/ui/detail/StructureWidgets.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "dialogs/stored_structures.h"

namespace kalvo::detail {

StructurePartList::StructurePartList(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Texts and descriptions are shown whole; a narrow window scrolls rather than cutting them.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

QMimeData* StructurePartList::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    // Single selection leaves one item to carry. The returned object goes to the drag, which then
    // owns it; the null return above starts no drag.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(StructurePartMimeType), items.first()->text(0).toUtf8());
    return data;
}

StructureTextBox::StructureTextBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setAcceptDrops(true);
}

void StructureTextBox::insertAt(qsizetype index, const QString& text)
{
    const qsizetype length = toPlainText().size();
    QTextCursor cursor(document());
    // An index outside the text lands at its nearest end: in a text of 10 characters, 99 inserts
    // at 10 and -1 at 0. setTextCursor then leaves the caret behind the new text.
    cursor.setPosition(int(std::clamp<qsizetype>(index, 0, length)));
    cursor.insertText(singleLineStructure(text));
    setTextCursor(cursor);
}

void StructureTextBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An ignored key event goes on to the parent widget, so the dialog can act on Enter.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void StructureTextBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(StructurePartMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StructureTextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(StructurePartMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StructureTextBox::dropEvent(QDropEvent* event)
{
    const QByteArray part = event->mimeData()->data(QString::fromLatin1(StructurePartMimeType));
    // Data without the part type reads as empty, so a foreign drop changes nothing.
    if (part.isEmpty()) {
        event->ignore();
        return;
    }
    // The character nearest to the drop point, also on a wrapped line further down.
    const int index = cursorForPosition(event->position().toPoint()).position();
    insertAt(index, QString::fromUtf8(part));
    event->acceptProposedAction();
    setFocus();
}

bool StructureTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void StructureTextBox::insertFromMimeData(const QMimeData* source)
{
    // Pasted text: a structure holds no line break.
    if (source->hasText())
        textCursor().insertText(singleLineStructure(source->text()));
}

} // namespace kalvo::detail
