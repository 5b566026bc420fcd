/*
 * Carries out desktop services for the program: file copy, move and delete, opening documents and
 * addresses, file properties, icons and colour choice. The file operations turn their path strings
 * into one request, run it in a progress dialog, show the failures and come back as an integer
 * code. The others check their input first where it is a path, then hand over to Qt or a dialog.
 */
#include "platform/ui/shell_services.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QUrl>

#include "platform/path_list.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/ui/FilePropertiesDialog.h"
#include "platform/ui/windows_colors.h"

namespace kalvo {

namespace {

// The code of the first failure stands for the whole run; 0 means that the report holds none.
int resultCode(const FileOperationReport& report)
{
    const ItemReport* failure = report.firstFailure();
    return failure ? static_cast<int>(failure->error.code) : 0;
}

int runWithProgress(const FileOperationRequest& request, bool& aborted)
{
    FileOperationDialog dialog;
    const FileOperationReport report = dialog.run(request);
    showFailures(report);
    // An abort is handed back apart from the code, so a caller has to look at both.
    aborted = report.aborted;
    return resultCode(report);
}

int transfer(FileOperationKind kind, const QString& source, const QString& target, CollisionMode collision,
    bool& aborted)
{
    FileOperationRequest request;
    request.kind = kind;
    request.sources = splitFileList(source);
    request.targets = splitFileList(target);
    request.collision = collision;
    // Two sources with one target go into that target as a folder; two sources with two targets
    // are paired item by item. A source that is no file list also takes the folder mode.
    const bool severalIntoOne = request.targets.size() == 1 && request.sources.size() > 1;
    request.targetMode = isFileList(source) && !severalIntoOne ? TargetMode::PerItem : TargetMode::IntoFolder;
    return runWithProgress(request, aborted);
}

bool isWebAddress(const QString& text)
{
    return text.contains(QStringLiteral("://"))
        || text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)
        || text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

} // namespace

int copyFiles(const QString& source, const QString& target, CollisionMode collision, bool& aborted)
{
    return transfer(FileOperationKind::Copy, source, target, collision, aborted);
}

int moveFiles(const QString& source, const QString& target, CollisionMode collision, bool& aborted)
{
    return transfer(FileOperationKind::Move, source, target, collision, aborted);
}

int deleteFiles(const QString& paths, DeleteMode mode, DeleteConfirmation confirmation)
{
    FileOperationRequest request;
    request.kind = FileOperationKind::Delete;
    request.sources = splitFileList(paths);
    request.deleteMode = mode;
    request.confirmation = confirmation;
    // The flag is needed for the call only; callers of a deletion get the code and do not learn of
    // an abort.
    bool aborted = false;
    return runWithProgress(request, aborted);
}

int shellOpen(const QString& documentOrAddress)
{
    QUrl url;
    if (isWebAddress(documentOrAddress)) {
        url = QUrl::fromUserInput(documentOrAddress);
    } else {
        // Checked here so that a missing file gets its own code instead of the one for a failed
        // opening.
        if (!QFileInfo::exists(documentOrAddress))
            return ShellOpenFileNotFound;
        url = QUrl::fromLocalFile(QFileInfo(documentOrAddress).absoluteFilePath());
    }
    // An invalid address is never passed to the desktop and gives the same result as a refused
    // opening.
    return url.isValid() && QDesktopServices::openUrl(url) ? ShellOpenSucceeded : ShellOpenNoAssociation;
}

void showPropertiesDialog(const QString& path, QWidget* owner)
{
    // QFileInfo::exists follows links, so a link whose target is gone counts as missing; the
    // second test still lets its properties be shown.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    FilePropertiesDialog dialog(path, owner);
    dialog.exec();
}

QIcon getShellIcon(const QString& path, ShellIcon kind)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QFileIconProvider provider;
    const QIcon icon = provider.icon(info);
    if (kind == ShellIcon::OpenFolder && info.isDir())
        return QIcon::fromTheme(QStringLiteral("folder-open"), icon);
    return icon;
}

std::int32_t chooseColor(QWidget* owner, ColorDialogSize size)
{
    // The dialog starts on black with no custom colours, whatever was chosen before.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));
    QColorDialog dialog(QColor(Qt::black), owner);
    dialog.setObjectName(QStringLiteral("dlgChooseColor"));
    // Qt's colour dialog always shows its full form, so the size asked for changes nothing.
    Q_UNUSED(size);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return -1;
    return colorToWindows(dialog.selectedColor());
}

} // namespace kalvo
