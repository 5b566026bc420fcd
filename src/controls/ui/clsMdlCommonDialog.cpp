/*
 * Runs the open and save dialogs and turns the open dialog's answer into an OpenResult. ShowOpen
 * reads the public fields set beforehand, lends the caller's control to the dialog, reports the
 * selection by signals while it runs, and takes the control back before the dialog is destroyed.
 * The all-files text needs its own path: OpenFileDialog keeps Open enabled for it and accepts it
 * without Qt's check for an existing file. ShowSave is independent of those fields and of the
 * stored result.
 */
#include "controls/ui/clsMdlCommonDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/language.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

// The open dialog that takes the all-files text as an answer: Qt would refuse it as the
// name of a file that does not exist.
class OpenFileDialog final : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, clsMdlCommonDialog& wrapper)
        : QFileDialog(owner)
        , m_wrapper(wrapper)
    { }

    // The whole content of the name box when it was accepted for holding the marker; empty after
    // an ordinary choice.
    QString typedText;

    // Qt judges the name box as the name of an existing file and disables Open for the
    // marker, again whenever the folder's listing arrives: Open stays enabled for it.
    void keepOpenForMarker()
    {
        // These are the object names inside Qt's own widget dialog, so ShowOpen turns the native
        // dialog off before calling this. If either child is not found, Open keeps Qt's behaviour.
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        m_open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!m_open || !box)
            return;
        m_open->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this] { enableOpenForMarker(); });
        enableOpenForMarker();
    }

    // Enabling the button here sends another EnabledChange; the isEnabled check in
    // enableOpenForMarker ends the round.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_open && event->type() == QEvent::EnabledChange)
            enableOpenForMarker();
        return QFileDialog::eventFilter(watched, event);
    }

    // PressedOKButton goes out on each attempt, also when QFileDialog::accept then keeps the
    // dialog open, for example to enter a folder.
    void accept() override
    {
        emit m_wrapper.PressedOKButton();
        auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = box ? box->text() : QString();
        const QString& marker = m_wrapper.strAllFilesText;
        if (!marker.isEmpty() && text.contains(marker, Qt::CaseInsensitive)) {
            typedText = text;
            // Calls QDialog directly to skip QFileDialog's test that the file exists.
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    bool holdsMarker() const
    {
        const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString& marker = m_wrapper.strAllFilesText;
        return box && !marker.isEmpty() && box->text().contains(marker, Qt::CaseInsensitive);
    }

    void enableOpenForMarker()
    {
        if (m_open && !m_open->isEnabled() && holdsMarker())
            m_open->setEnabled(true);
    }

    clsMdlCommonDialog& m_wrapper;
    // Stays null unless keepOpenForMarker ran, which makes enableOpenForMarker do nothing in mode
    // 3.
    QPushButton* m_open = nullptr;
};

// Cuts a trailing " (...)", so that "Text (*.txt)" gives "Text" and qtNameFilters can add the
// patterns without showing them twice.
QString withoutShownPatterns(const QString& text)
{
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    return open > 0 && text.endsWith(u')') ? text.left(open) : text;
}

} // namespace

clsMdlCommonDialog& commonDialog()
{
    static clsMdlCommonDialog dialog;
    return dialog;
}

QStringList qtNameFilters(const QString& openFilter)
{
    QStringList filters;
    const QStringList pieces = openFilter.split(u'|');
    // Pieces go in pairs, and a last one without a partner is dropped. "All
    // (*.*)|*.*|Lists|*.csv;*.txt" gives "All (*)" and "Lists (*.csv *.txt)". "*.*" must become
    // "*", since Qt would match only names with a dot.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : pieces[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns.append(pattern.trimmed() == u"*.*" ? QStringLiteral("*") : pattern.trimmed());
        filters.append(withoutShownPatterns(pieces[i]) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

void clsMdlCommonDialog::placeControl(QFileDialog& dialog)
{
    QWidget* control = ControlToSetNewParent;
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!control || !grid)
        return;
    m_previousParent = control->parentWidget();
    // rowCount() is the first row past the existing ones; adding the control there also makes it a
    // child of the dialog, hence the parent is noted first.
    grid->addWidget(control, grid->rowCount(), 0, 1, grid->columnCount());
    control->show();
}

// Must run while the dialog still exists, because a dialog deletes its children. The hide after
// setParent keeps the control from appearing when its old parent is next shown.
void clsMdlCommonDialog::giveControlBack()
{
    if (QWidget* control = ControlToSetNewParent) {
        control->hide();
        control->setParent(m_previousParent);
        control->hide();
    }
    ControlToSetNewParent = nullptr;
}

int clsMdlCommonDialog::ShowOpen(QWidget* owner, int intMode, bool startWithMarker)
{
    OpenFileDialog dialog(owner, *this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    if (!OpenDialogTitle.isEmpty())
        dialog.setWindowTitle(OpenDialogTitle);
    dialog.setFileMode(intMode == 3 ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    if (!OpenInitialDir.isEmpty() && folderExists(OpenInitialDir))
        dialog.setDirectory(OpenInitialDir);
    const QStringList filters = qtNameFilters(OpenFilter);
    dialog.setNameFilters(filters);
    // The shared index is one-based: 2 selects filters[1]. With -1 or an index past this list, the
    // dialog keeps its own first choice.
    if (lngFilterIndex >= 1 && lngFilterIndex <= filters.size())
        dialog.selectNameFilter(filters[lngFilterIndex - 1]);
    if (intMode != 3 && startWithMarker)
        dialog.selectFile(strAllFilesText);
    if (intMode != 3)
        dialog.keepOpenForMarker();

    // currentChanged also reports folders; only existing files are passed on.
    connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
        if (fileExists(path))
            emit FileChanged(path);
    });
    connect(&dialog, &QFileDialog::directoryEntered, this, &clsMdlCommonDialog::FolderChanged);
    // Set before DialogInitialized, so that its receivers can already call pSetText.
    m_dialog = &dialog;
    placeControl(dialog);
    emit DialogInitialized();
    const int accepted = dialog.exec() == QDialog::Accepted ? 1 : 0;
    m_dialog = nullptr;
    giveControlBack();
    emit DialogClosed();

    // Cleared only after DialogClosed has gone out: its receivers still see the previous result,
    // and the new one is ready when ShowOpen returns.
    m_result = {};
    if (!accepted)
        return 0;
    // Only a confirmed dialog changes the shared index; a filter that is not found gives -1 + 1 =
    // 0.
    lngFilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    m_result.filterIndex = lngFilterIndex;
    m_result.folder = dialog.directory().absolutePath();
    const QStringList chosen = dialog.typedText.isEmpty()
        ? dialog.selectedFiles()
        : QStringList {dialog.directory().absoluteFilePath(dialog.typedText)};
    // A single choice is stored as its full path, several as the folder followed by bare names:
    // "/a/x.txt" and "/a/y.txt" become "/a", "x.txt", "y.txt".
    if (chosen.size() == 1) {
        m_result.parts = chosen;
    } else if (!chosen.isEmpty()) {
        m_result.parts.append(QFileInfo(chosen.front()).absolutePath());
        for (const QString& path : chosen)
            m_result.parts.append(QFileInfo(path).fileName());
    }
    return 1;
}

QString clsMdlCommonDialog::ShowSave(const QString& filter, QWidget* owner, const QString& fileName)
{
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.selectFile(fileName);
    // The test for an empty selection guards front() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void clsMdlCommonDialog::pSetText(int i)
{
    if (!m_dialog)
        return;
    // Changing the text fires textChanged, so writing the marker also enables Open where
    // keepOpenForMarker is active.
    if (auto* box = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        box->setText(i == 1 ? strAllFilesText : QString());
}

} // namespace kalvo
