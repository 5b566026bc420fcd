#pragma once

#include <functional>

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include "filelist/open_procedure.h"

class QWidget;

namespace kalvo {

// The open and save dialogs of the program. The open dialog is Qt's own (not the desktop's)
// so that it can carry a frame of the caller below its controls and report the selection
// while the user makes it. One instance serves the whole run.
class clsMdlCommonDialog final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(clsMdlCommonDialog)

public:
    clsMdlCommonDialog() = default;

    // A widget placed at the bottom of the next open dialog, given back hidden when it
    // closes; every close clears it.
    QPointer<QWidget> ControlToSetNewParent;
    // "text|patterns|text|patterns...": patterns separated by ";".
    QString OpenFilter;
    QString OpenDialogTitle;
    QString OpenInitialDir;
    // The text that stands for "all files of this folder" in the file-name box.
    QString strAllFilesText;
    // The one filter index shared by every open dialog (one-based; -1 for none yet).
    int lngFilterIndex = -1;

    // Mode 1 opens files, 2 list files, 3 one CSV or text file. With `startWithMarker` the
    // file-name box starts with the all-files text (not in mode 3). 1 when confirmed.
    int ShowOpen(QWidget* owner, int intMode, bool startWithMarker = false);
    // The confirmed selection of the last ShowOpen; empty after Cancel.
    const OpenResult& openResult() const { return m_result; }

    // The chosen path, or "" when cancelled. `filter` is a Qt name filter ("CSV (*.csv)").
    QString ShowSave(const QString& filter, QWidget* owner, const QString& fileName);

    // 1 writes the all-files text into the open dialog's file-name box, anything else
    // empties it; nothing happens while no open dialog is shown.
    void pSetText(int i);

    // The open dialog being shown, for tests that drive it; null otherwise.
    QFileDialog* liveDialog() const { return m_dialog; }

signals:
    void FileChanged(const QString& path);
    void FolderChanged(const QString& path);
    void DialogInitialized();
    void DialogClosed();
    void PressedOKButton();

private:
    void placeControl(QFileDialog& dialog);
    void giveControlBack();

    QPointer<QFileDialog> m_dialog;
    QPointer<QWidget> m_previousParent;
    OpenResult m_result;
};

// The one instance of the run.
clsMdlCommonDialog& commonDialog();

// The Qt name filters of an OpenFilter text: "text (p1 p2)" per pair, "*.*" shown as "*".
QStringList qtNameFilters(const QString& openFilter);

} // namespace kalvo
