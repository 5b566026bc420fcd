/*
 * Lets the user pick a folder, or a file when the options allow it, from a tree over a
 * QFileSystemModel. browseForFolder() is the modal entry point: it builds the dialog, runs it and
 * returns the selected path. The tree's current index is the only record of the selection;
 * selectedPath() and the status line both read it from there. The status line is redrawn when that
 * index changes and when the window is resized.
 */
#include "platform/ui/FolderBrowser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/ui/shell_texts.h"

namespace kalvo {

namespace {

// A fixed text of the program, the same in every language.
const QString StatusPrefix = QStringLiteral("Auswahl: ");

} // namespace

FolderBrowser::FolderBrowser(
    const QString& title, const QString& startFolder, const FolderBrowserOptions& options, QWidget* parent)
    : QDialog(parent)
    , m_title(new QLabel(title, this))
    , m_tree(new QTreeView(this))
    , m_model(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("frmBrowseFolder"));
    setWindowTitle(shellText(QStringLiteral("BrowseCaption")));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    // Must run before the connection below, because the view gets the selection model for its file
    // model only in setModel().
    buildTree(options);
    layout->addWidget(m_tree, 1);
    if (options.statusLine) {
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("lblStatus"));
        m_status->setTextFormat(Qt::PlainText);
        // The path is shortened to the line, so it never widens the window.
        m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(m_status);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(buttonText(QStringLiteral("cmdOK")), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("cmdOK"));
    buttons->addButton(buttonText(QStringLiteral("cmdCancel")), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 460);
    // Connected before the start folder is selected, so that this first selection already reaches
    // the status line.
    connect(
        m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderBrowser::updateStatus);
    selectStart(startFolder);
}

void FolderBrowser::buildTree(const FolderBrowserOptions& options)
{
    m_tree->setObjectName(QStringLiteral("tvwFolders"));
    // AllDirs lists folders whatever name filters apply, and "." and ".." are left out.
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (options.includeFiles)
        filters |= QDir::Files;
    m_model->setFilter(filters);
    const QString root = options.root.isEmpty() ? QDir::rootPath() : QDir::cleanPath(options.root);
    m_model->setRootPath(root);
    m_tree->setModel(m_model);
    // Without a given root the view gets the invalid index, which stands for the model's top
    // level, so every drive is listed where the system has drives. With a root, only what lies
    // below it is shown.
    m_tree->setRootIndex(options.root.isEmpty() ? QModelIndex() : m_model->index(root));
    // Only the names: the folder tree of a chooser, not a file manager.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
}

void FolderBrowser::selectStart(const QString& startFolder)
{
    if (startFolder.isEmpty())
        return;
    // A path the model cannot resolve gives an invalid index, and the dialog then opens with no
    // start selection.
    const QModelIndex start = m_model->index(QDir::cleanPath(startFolder));
    if (!start.isValid())
        return;
    m_tree->setCurrentIndex(start);
    m_tree->scrollTo(start);
    // Opens the start folder itself, so its subfolders are visible at once.
    m_tree->expand(start);
}

QString FolderBrowser::selectedPath() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? QDir::cleanPath(m_model->filePath(current)) : QString();
}

void FolderBrowser::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    updateStatus();
}

void FolderBrowser::updateStatus()
{
    // Without the statusLine option the label is never created and stays null.
    if (!m_status)
        return;
    const QString path = selectedPath();
    if (path.isEmpty()) {
        m_status->clear();
        return;
    }
    const QFontMetrics metrics = m_status->fontMetrics();
    // The prefix is never shortened; the path gets what remains. With 300 pixels of label and 60
    // of prefix, the path has 240. In a label narrower than the prefix the difference is negative,
    // so it is raised to 0 below.
    const int width = m_status->contentsRect().width() - metrics.horizontalAdvance(StatusPrefix);
    m_status->setText(StatusPrefix + metrics.elidedText(path, Qt::ElideMiddle, qMax(width, 0)));
}

QString browseForFolder(
    const QString& title, const QString& startFolder, QWidget* owner, const FolderBrowserOptions& options)
{
    FolderBrowser browser(title, startFolder, options, owner);
    // An empty result means either that the user cancelled or that OK was pressed with nothing
    // selected; callers cannot tell the two apart.
    return browser.exec() == QDialog::Accepted ? browser.selectedPath() : QString();
}

} // namespace kalvo
