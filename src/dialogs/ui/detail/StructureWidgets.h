#pragma once

#include <QPlainTextEdit>
#include <QTreeWidget>

namespace kalvo::detail {

// The mime type of a placeholder or function dragged from the editor's lists; the structure
// text takes no other drop.
inline constexpr char StructurePartMimeType[] = "application/x-kalvo-structure-part";

// A list of placeholders or functions: column 0 the text a drop inserts, column 1 its
// description. Dragging an entry carries its text.
class StructurePartList final : public QTreeWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StructurePartList)

public:
    explicit StructurePartList(QWidget* parent = nullptr);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

// The structure text: one logical line that wraps, in a fixed-width font. A dropped entry
// goes in at the character nearest to the drop point; line breaks never get in, and Enter
// is left to the dialog.
class StructureTextBox final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StructureTextBox)

public:
    explicit StructureTextBox(QWidget* parent = nullptr);

    // Inserts the text at the character index (clamped to the text).
    void insertAt(qsizetype index, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace kalvo::detail
