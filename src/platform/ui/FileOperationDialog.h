#pragma once

#include <QDialog>

#include "platform/file_operations.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kalvo {

// The modal progress window of a copy, move or delete, with its Cancel button. It runs the
// operation and answers the operation's questions with message boxes of the prompt service
// and the replace question.
class FileOperationDialog final : public QDialog, public FileOperationHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileOperationDialog)

public:
    explicit FileOperationDialog(QWidget* parent = nullptr);

    // Shows the window, carries out the request and closes the window again.
    FileOperationReport run(const FileOperationRequest& request);

    ReplaceAnswer askReplace(const QString& source, const QString& target) override;
    CreateFolderAnswer askCreateFolder(const QString& folder) override;
    bool confirmDelete(const QStringList& paths, DeleteMode mode) override;
    void progress(int finished, int total, const QString& current) override;
    bool cancelRequested() override;

protected:
    void reject() override;

private:
    QLabel* m_item;
    QLabel* m_count;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
};

// Shows the failures of a finished batch in one message: how many, and the first few with
// the system's words.
void showFailures(const FileOperationReport& report);

} // namespace kalvo
