#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QStringList>

#include "filelist/FileIntake.h"

class QAction;
class QCheckBox;
class QWidget;

namespace kalvo {

class FileListStore;
struct PowerOpenChoice;

// Adds files to the main list: single paths, list files, dropped paths and what the
// standard open dialog or the Power dialog chose. Each adding runs busy, with "CancelAction"
// the only live control, and counts the added files in the window's status bar.
class FileAdder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileAdder)

public:
    // The window's controls an adding uses.
    struct Controls final {
        // The owner of the open dialog.
        QWidget* window = nullptr;
        // "CancelAction": live while an adding runs.
        QAction* cancel = nullptr;
        // The frame the standard open dialog takes in, with its all-files and sub-folder
        // options.
        QWidget* openFrame = nullptr;
        QCheckBox* allFiles = nullptr;
        QCheckBox* subfolders = nullptr;
    };
    // What an adding tells the window.
    struct Hooks final {
        std::function<void(const QString& text)> showStatus;
        std::function<void()> refreshPreview;
    };

    FileAdder(FileListStore& store, const Controls& controls, Hooks hooks);

    void addFileToList(const QString& path);
    void openListFile(const QString& path);
    // Paths dropped on the list, followed by a refresh.
    void addDroppedPaths(const QStringList& paths);
    // The standard open dialog: mode 1 for files, 2 for list files.
    void showOpenDialog(int mode);
    void openPowerChoice(const PowerOpenChoice& choice);
    // "CancelAction" was pressed: the adding in progress stops at its next check and keeps
    // the rows added so far.
    void cancel();

private:
    void run(const std::function<void()>& work);
    // Whether "CancelAction" was pressed during the adding in progress.
    bool cancelled() const { return m_cancel && *m_cancel; }
    void showAddedCount();
    void chkAll_Click();
    void OpenDlg_FileChanged(const QString& fileName);

    Controls m_controls;
    Hooks m_hooks;
    FileIntake m_intake;
    // The cancel request of the adding in progress; each run brings a fresh one, so a
    // request never outlives its run.
    bool* m_cancel = nullptr;
    // The added-files count not yet shown in the status bar.
    int m_addedCount = 0;
    // Entries of a list file done and in all, while one is read.
    std::pair<qsizetype, qsizetype> m_listProgress;
};

} // namespace kalvo
