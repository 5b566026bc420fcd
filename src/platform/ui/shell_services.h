#pragma once

#include <cstdint>

#include <QIcon>
#include <QString>

#include "platform/file_operations.h"

class QWidget;

namespace kalvo {

// The file operations over path lists (see path_list.h). A source that is a path list gets
// one target per source from a target path list, unless that list holds a single path
// for several sources; a plain source path goes into the target as into a folder. The
// result is 0 when no item failed, else the ErrorCode number of the first failure, whose
// details the user has seen in one message. `aborted` tells whether the user cancelled.
int copyFiles(const QString& source, const QString& target, CollisionMode collision, bool& aborted);
int moveFiles(const QString& source, const QString& target, CollisionMode collision, bool& aborted);
int deleteFiles(const QString& paths, DeleteMode mode, DeleteConfirmation confirmation);

struct FolderBrowserOptions final {
    // The line "Auswahl: " with the selected path under the folder tree.
    bool statusLine = false;
    // The topmost folder the user may browse; empty for the whole file system.
    QString root;
    // Accepted for the callers' sake; the folder tree is always the resizable kind.
    bool newStyle = false;
    // Files are listed beside the folders and may be chosen.
    bool includeFiles = false;
};

// The chosen path, or "" when the user cancelled.
QString browseForFolder(const QString& title, const QString& startFolder, QWidget* owner,
    const FolderBrowserOptions& options = {});

// Results of shellOpen in the numbers its callers test: above 32 is success.
inline constexpr int ShellOpenFileNotFound = 2;
inline constexpr int ShellOpenNoAssociation = 31;
inline constexpr int ShellOpenSucceeded = 33;

// Opens a document with its program, or a web address in the browser.
int shellOpen(const QString& documentOrAddress);

// A modal window with the file's name, folder, size, times and permissions.
void showPropertiesDialog(const QString& path, QWidget* owner);

enum class ShellIcon { Normal, OpenFolder };
// The desktop's icon of the path; a null icon when the path does not exist.
QIcon getShellIcon(const QString& path, ShellIcon kind = ShellIcon::Normal);

enum class ColorDialogSize { Basic, FullOpen };
// The chosen colour as a Windows colour number (black is 0), or -1 when cancelled.
std::int32_t chooseColor(QWidget* owner, ColorDialogSize size = ColorDialogSize::Basic);

} // namespace kalvo
