/*
 * Runs a modal dialog that browses drives and folders and hands the main window a choice of files
 * and folder trees to open. The path text field holds the current folder, with an empty path
 * standing for the list of drives. Navigation goes through setPath, which rebuilds the drive box
 * and has Add2lstFiles refill the file list through the pattern made from the masks. Changes of
 * selection or masks feed back into the two option boxes and that list. cmdOpen_Click gathers the
 * result before it accepts, and showPowerOpenDialog copies it out before the form is unloaded.
 */
#include "mainwindow/ui/FrmOpen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>

#include "app/AppState.h"
#include "app/folder_path.h"
#include "app/language.h"
#include "app/settings_save.h"
#include "app/ui/translate_window.h"
#include "core/like_pattern.h"
#include "filelist/power_open.h"
#include "mainwindow/ui/frmMain.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"

namespace kalvo {

namespace {

// For a drive or folder entry the key is a full path ending in a slash, ready for setPath; for a
// file it is the bare name, which needs the current path put in front.
constexpr int KeyRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
enum ItemKind { DriveItem, FolderItem, FileItem };

// The computer entry's text is fixed, as the dialog has always shown it.
const QString ComputerText = QStringLiteral("Arbeitsplatz");

QIcon iconOf(QFileIconProvider::IconType type)
{
    // One provider is built at the first call and shared by the later ones, so filling a long list
    // does not construct one per entry.
    static QFileIconProvider provider;
    return provider.icon(type);
}

QIcon driveIcon(int type)
{
    return iconOf(type == 3 ? QFileIconProvider::Network : QFileIconProvider::Drive);
}

// The drive that holds the path: the one with the longest root that begins it.
int driveOf(const QList<PowerDrive>& drives, const QString& path)
{
    // With roots "/" and "/media/usb/", the path "/media/usb/a/" begins with both and the longer
    // root wins. An empty path begins with neither, and the result is then -1.
    int best = -1;
    for (int i = 0; i < drives.size(); ++i) {
        if (path.startsWith(drives[i].root) && (best < 0 || drives[i].root.size() > drives[best].root.size()))
            best = i;
    }
    return best;
}

QCheckBox* mainCheckBox(const QString& name)
{
    // Null while the main window is not loaded, so callers test the result before they use it.
    frmMain* main = FormLoader::loaded<frmMain>();
    return main ? main->controls().get<QCheckBox>(name) : nullptr;
}

} // namespace

// CustomizeWindowHint drops the default title bar hints, which leaves just the title and the close
// button that are named here.
FrmOpen::FrmOpen()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("FrmOpen"))
{
    buildControls();
}

void FrmOpen::formLoad()
{
    if (QCheckBox* all = mainCheckBox(QStringLiteral("chkAll")))
        m_chkAllFiles->setChecked(all->isChecked());
    if (QCheckBox* sub = mainCheckBox(QStringLiteral("chkSub")))
        m_chkSubFolders->setChecked(sub->isChecked());
    // The masks must be in their list before setPath runs, because Add2lstFiles filters the
    // folder's files through them.
    loadPowerFilters();
    setPath(Settings::lastPath());
    setLanguage(*this);
    updateFilterButtons();
}

QString FrmOpen::currentPath() const
{
    // Add2lstFiles writes this field after each refill, so it names the folder the list shows;
    // setPath compares against it to tell whether a refill is due.
    return m_txtPfad->text();
}

QList<Settings::PowerFilter> FrmOpen::masks() const
{
    // The entries keep the order of the rows, so an index into this list is also a row of the mask
    // list; applyMasks relies on that.
    QList<Settings::PowerFilter> list;
    for (int i = 0; i < m_lstFilters->count(); ++i) {
        const QListWidgetItem* item = m_lstFilters->item(i);
        list.append({item->checkState() == Qt::Checked, item->text()});
    }
    return list;
}

QString FrmOpen::filePattern() const
{
    return maskPattern(masks());
}

void FrmOpen::loadPowerFilters()
{
    // Setting a check state makes the list report a changed item. While this flag is false
    // lstFilters_ItemCheck ignores such reports, so a half-filled list is not run through the mask
    // rules.
    m_filtersReady = false;
    m_lstFilters->clear();
    for (const Settings::PowerFilter& mask : Settings::powerFilters()) {
        auto* item = new QListWidgetItem(mask.mask, m_lstFilters);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(mask.checked ? Qt::Checked : Qt::Unchecked);
    }
    m_filtersReady = true;
}

void FrmOpen::lstFilters_ItemCheck(QListWidgetItem* item)
{
    if (m_filtersReady)
        applyMasks(m_lstFilters->row(item));
}

// Puts the mask rules' checks into the list and shows the folder through the new pattern.
void FrmOpen::applyMasks(int changed)
{
    QList<Settings::PowerFilter> list = masks();
    applyMaskRules(list, changed);
    // The checks set below would otherwise come back through lstFilters_ItemCheck and start
    // applyMasks again for each row that changes.
    m_filtersReady = false;
    for (int i = 0; i < list.size(); ++i)
        m_lstFilters->item(i)->setCheckState(list[i].checked ? Qt::Checked : Qt::Unchecked);
    m_filtersReady = true;
    Add2lstFiles(currentPath());
}

void FrmOpen::updateFilterButtons()
{
    const int row = m_lstFilters->currentRow();
    for (QAction* button : m_btnBarFilter->actions()) {
        // Row 0 is the fixed first mask and -1 means no current row; both leave just Add enabled,
        // matching the test at the start of BtnBarFilter_Click.
        if (button->property("key").toString() != u"Add")
            button->setEnabled(row > 0);
    }
}

void FrmOpen::BtnBarFilter_Click(const QString& key)
{
    const int row = m_lstFilters->currentRow();
    // Edit and Delete act on a current entry other than the first; without one they do nothing.
    if (key != u"Add" && row <= 0)
        return;
    if (key == u"DelList") {
        const PromptAnswer answer
            = prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText16")),
                getLngText(QStringLiteral("Messages"), QStringLiteral("MsgCap07")), PromptButtons::YesNo,
                PromptIcon::Question, PromptAnswer::No});
        if (answer != PromptAnswer::Yes)
            return;
        // takeItem only detaches the entry and passes its ownership to the caller, so it has to be
        // deleted here.
        delete m_lstFilters->takeItem(row);
        applyMasks(0);
        updateFilterButtons();
        return;
    }
    const QString proposal = key == u"EditMan" ? m_lstFilters->item(row)->text() : QString();
    // A cancelled prompt is treated like an empty text, so neither case changes the list.
    const QString text = cleanMaskText(
        prompts().input(QStringLiteral("Filter:"), windowTitle(), proposal).value_or(QString()));
    if (text.isEmpty())
        return;
    // Creating the entry and setting its flags, text and check each count as a change. They are
    // kept quiet so that applyMasks runs once, on the finished mask.
    m_filtersReady = false;
    QListWidgetItem* item = key == u"EditMan" ? m_lstFilters->item(row) : new QListWidgetItem(m_lstFilters);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setText(text);
    item->setCheckState(Qt::Checked);
    m_filtersReady = true;
    applyMasks(m_lstFilters->row(item));
}

void FrmOpen::setPath(const QString& wanted)
{
    // A folder that does not exist falls back to the one now shown, and to the computer level if
    // that is gone too. The path is then given its trailing slash, which the keys of the drive
    // box, the file list and folderUp all build on.
    QString path = wanted;
    if (!path.isEmpty() && !folderExists(path))
        path = folderExists(currentPath()) ? currentPath() : QString();
    if (!path.isEmpty())
        path = addBackslash(path);

    const QList<PowerDrive> drives = powerDrives();
    m_drvSel->clear();
    m_drvSel->addItem(iconOf(QFileIconProvider::Computer), ComputerText, QStringLiteral("*AP*"));
    const int holder = driveOf(drives, path);
    for (int i = 0; i < drives.size(); ++i) {
        m_drvSel->addItem(driveIcon(drives[i].type), QStringLiteral("  ") + drives[i].text, drives[i].root);
        if (i != holder || path.size() <= drives[i].root.size())
            continue;
        // Only the drive that holds the path is unfolded. With root "/" and path "/home/ann/", the
        // levels "home" and "ann" get the keys "/home/" and "/home/ann/" and indents of 4 and 6
        // spaces, below the drive's 2.
        const QStringList levels = path.mid(drives[i].root.size()).split(u'/', Qt::SkipEmptyParts);
        QString key = drives[i].root;
        for (int level = 0; level < levels.size(); ++level) {
            key += levels[level] + u'/';
            const bool last = level + 1 == levels.size();
            m_drvSel->addItem(
                iconOf(QFileIconProvider::Folder), QString(2 * (level + 2), u' ') + levels[level], key);
            Q_UNUSED(last);
        }
    }
    // Entry 0 is the computer. It stands for the empty path, and also for a path that lies under
    // none of the drives, where findData returns -1.
    const int shown = path.isEmpty() ? 0 : m_drvSel->findData(path);
    m_drvSel->setCurrentIndex(shown < 0 ? 0 : shown);

    // This has to come before the options are set, since Add2lstFiles updates the path that
    // currentPath returns.
    if (currentPath() != path || m_lstFiles->count() == 0)
        Add2lstFiles(path);
    const bool folderShown = !currentPath().isEmpty();
    m_chkAllFiles->setEnabled(folderShown);
    // This state lasts when the list is empty, because allFilesRule then returns early; otherwise
    // that call sets the box again.
    m_chkSubFolders->setEnabled(folderShown && m_chkAllFiles->isChecked());
    m_txtFiles->clear();
    allFilesRule();
}

void FrmOpen::Add2lstFiles(const QString& path)
{
    // Without the blocker, clearing a list with selected entries would report a changed selection
    // in the middle of the refill.
    const QSignalBlocker quiet(m_lstFiles);
    m_lstFiles->clear();
    if (path.isEmpty()) {
        for (const PowerDrive& drive : powerDrives()) {
            auto* item = new QListWidgetItem(driveIcon(drive.type), drive.text, m_lstFiles);
            item->setData(KeyRole, drive.root);
            item->setData(KindRole, DriveItem);
        }
    } else {
        const bool hidden = appState().boolShowHiddenFiles;
        const FolderEntries entries = readFolderEntries(path, EntryOrder::ByName);
        for (const QString& name : entries.folders) {
            if (!hidden && name.startsWith(u'.'))
                continue;
            auto* item = new QListWidgetItem(iconOf(QFileIconProvider::Folder), name, m_lstFiles);
            // The name is joined directly to the path, so the path must already end in a slash.
            // Folders are not matched against the masks, which keeps them reachable under any
            // pattern.
            item->setData(KeyRole, path + name + u'/');
            item->setData(KindRole, FolderItem);
        }
        const QString pattern = filePattern();
        for (const QString& name : entries.files) {
            if ((!hidden && name.startsWith(u'.')) || !matchesPatternList(name, pattern))
                continue;
            auto* item = new QListWidgetItem(iconOf(QFileIconProvider::File), name, m_lstFiles);
            item->setData(KeyRole, name);
            item->setData(KindRole, FileItem);
        }
    }
    m_txtPfad->setText(path);
}

void FrmOpen::DrvSel_Click(int index)
{
    const QString key = m_drvSel->itemData(index).toString();
    // The marker is the computer entry's data and no real path; it is turned into the empty path
    // that setPath takes for the list of drives.
    if (key == u"*AP*")
        setPath(QString());
    else if (key != currentPath())
        setPath(key);
}

void FrmOpen::folderUp()
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    if (path == u"/") {
        setPath(QString());
        return;
    }
    // Cutting the final slash first makes the search find the one before the last name:
    // "/home/ann/" becomes "/home/ann" and then "/home/".
    const QString trimmed = path.left(path.size() - 1);
    setPath(trimmed.left(trimmed.lastIndexOf(u'/') + 1));
}

void FrmOpen::lstFiles_DblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // The key is copied out first because setPath can refill the list, which deletes the entry;
    // the entry must not be touched after that call.
    const QString key = item->data(KeyRole).toString();
    if (item->data(KindRole).toInt() != FileItem)
        setPath(key);
    else if (fileExists(currentPath() + key))
        cmdOpen_Click();
}

void FrmOpen::rebuildSelection()
{
    QStringList names;
    int selected = 0;
    for (int i = 0; i < m_lstFiles->count(); ++i) {
        const QListWidgetItem* item = m_lstFiles->item(i);
        if (!item->isSelected())
            continue;
        ++selected;
        names.append(u'"' + item->text() + u'"');
    }
    // Two selected entries read as "a.txt"  "b.txt". allFilesRule takes a text that is not blank
    // as the sign of a selection, so the text must be set before it is called.
    m_txtFiles->setPlainText(names.join(QStringLiteral("  ")));
    m_allSelected = m_lstFiles->count() > 0 && selected == m_lstFiles->count();
    allFilesRule();
}

// A selection and the all-files option exclude each other.
void FrmOpen::allFilesRule()
{
    if (m_lstFiles->count() == 0)
        return;
    const bool selection = !m_txtFiles->toPlainText().trimmed().isEmpty();
    // Blocked so that this check does not count as a click on the box, whose handler clears the
    // selection.
    const QSignalBlocker quiet(m_chkAllFiles);
    m_chkAllFiles->setChecked(!selection);
    m_chkSubFolders->setEnabled(!selection && m_chkAllFiles->isEnabled());
}

void FrmOpen::chkAllFiles_Click()
{
    m_chkSubFolders->setEnabled(m_chkAllFiles->isChecked() && m_chkAllFiles->isEnabled());
    if (m_chkAllFiles->isChecked()) {
        m_lstFiles->clearSelection();
        m_txtFiles->clear();
    }
}

bool FrmOpen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lstFiles && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_A || key->key() == Qt::Key_T)) {
            // Ctrl+A selects all entries, or none if all were selected, and Ctrl+T inverts each
            // one. The list's signals are held back during the loop, so rebuildSelection is called
            // once afterwards. Returning true keeps the list from handling the key itself.
            const QSignalBlocker quiet(m_lstFiles);
            const bool selectAll = !m_allSelected;
            for (int i = 0; i < m_lstFiles->count(); ++i) {
                QListWidgetItem* item = m_lstFiles->item(i);
                item->setSelected(key->key() == Qt::Key_A ? selectAll : !item->isSelected());
            }
            rebuildSelection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmOpen::cmdOpen_Click()
{
    m_choice = {};
    const QString path = currentPath();
    m_choice.folder = path;
    m_choice.patterns = filePattern();
    const bool allFiles = m_chkAllFiles->isChecked() && m_chkAllFiles->isEnabled();
    // A chosen folder or drive brings its whole tree; a drive stays on its own volume.
    for (int i = 0; i < m_lstFiles->count(); ++i) {
        const QListWidgetItem* item = m_lstFiles->item(i);
        const bool file = item->data(KindRole).toInt() == FileItem;
        if (file && (item->isSelected() || allFiles))
            m_choice.files.append(path + item->data(KeyRole).toString());
        else if (!file && item->isSelected())
            m_choice.trees.append(
                {item->data(KeyRole).toString(), true, item->data(KindRole).toInt() == DriveItem});
    }
    // The current folder is added as a tree only when no folder or drive was picked and the option
    // is enabled; the empty path of the drive list has no folder to add.
    if (m_choice.trees.isEmpty() && m_chkSubFolders->isEnabled() && m_chkSubFolders->isChecked()
        && !path.isEmpty())
        m_choice.trees.append({path, false, false});

    writePowerFilters();
    if (QCheckBox* all = mainCheckBox(QStringLiteral("chkAll")))
        all->setChecked(m_chkAllFiles->isChecked());
    if (QCheckBox* sub = mainCheckBox(QStringLiteral("chkSub")))
        sub->setChecked(m_chkSubFolders->isChecked());
    accept();
}

// The masks are the user's own list: edits that cannot be stored are told. Unchanged masks
// are not written again, so that a settings file that refuses writes is not told at every
// open (the main window's close tells it).
void FrmOpen::writePowerFilters()
{
    const QList<Settings::PowerFilter> edited = masks();
    if (edited == Settings::powerFilters())
        return;
    SettingsSave save;
    save.add(Settings::setPowerFilters(edited));
    save.tell();
}

void showPowerOpenDialog(frmMain* owner)
{
    auto& dialog = FormLoader::load<FrmOpen>();
    // The flags are passed again because setParent with a parent alone resets them, which would
    // embed the dialog in the owner instead of keeping it a window.
    if (owner)
        dialog.setParent(owner, dialog.windowFlags());
    const bool opened = dialog.exec() == QDialog::Accepted;
    // The choice is copied because the dialog must not be used after the unload; the owner then
    // opens the files with the dialog already gone.
    const PowerOpenChoice choice = dialog.choice();
    FormLoader::unload<FrmOpen>();
    if (opened && owner)
        owner->openPowerChoice(choice);
}

} // namespace kalvo
