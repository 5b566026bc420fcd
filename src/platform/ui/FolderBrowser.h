#pragma once

#include <QDialog>

#include "platform/ui/shell_services.h"

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace kalvo {

// The folder chooser: a title line, a folder tree (with files when asked) that opens on
// the start folder, and, when asked, the status line "Auswahl: " with the selected path
// shortened in the middle to the line's width.
class FolderBrowser final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderBrowser)

public:
    FolderBrowser(const QString& title, const QString& startFolder, const FolderBrowserOptions& options,
        QWidget* parent = nullptr);

    // The selected path, or "" when nothing is selected.
    QString selectedPath() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTree(const FolderBrowserOptions& options);
    void selectStart(const QString& startFolder);
    void updateStatus();

    QLabel* m_title;
    QTreeView* m_tree;
    QFileSystemModel* m_model;
    QLabel* m_status = nullptr;
};

} // namespace kalvo
