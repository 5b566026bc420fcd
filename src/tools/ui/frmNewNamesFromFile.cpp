/*
 * Gives the listed files new names taken from the columns of a CSV or text file. openCSVFile()
 * detects the separator, separatorChosen() stores it and fillComboBoxes() offers the cells of the
 * first line as columns; each step relies on the one before. On OK, acceptList() has
 * renameByCSVFile() read the file again, let namesFromList() work out the names and write them to
 * the rows of the list, and then stores the choices. restoreValues() goes through the same steps
 * at the next opening, so the column lists are filled before a stored column is selected.
 */
#include "tools/ui/frmNewNamesFromFile.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/language.h"
#include "app/settings_store.h"
#include "app/ui/control_helpers.h"
#include "app/ui/control_values.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "controls/ui/PictureButton.h"
#include "controls/ui/clsMdlCommonDialog.h"
#include "core/csv.h"
#include "dialogs/ActionContext.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/ui/palette_ink.h"
#include "tools/names_from_list.h"

namespace kalvo {

namespace {

const QString Section = QStringLiteral("frmNewNamesFromFile");
// Stored texts keep their blanks as this character.
constexpr QChar StoredBlank(0x90);

QString storedText(const QString& key)
{
    QString text = readIniString(Section, key, appState().strSettingsFile);
    // Turns the stored form back into the text the user saw, so a path or structure with blanks in
    // it can be used as it is.
    return text.replace(StoredBlank, u' ');
}

QString text(const char* key)
{
    return getLngText(Section, QString::fromLatin1(key));
}

// The optional columns are stored by their column number, -1 for none, so that a stored
// choice keeps its meaning whatever entries the list shows before the columns.
QString optionalKey(int i)
{
    // The number counts from 1, like the index given to addControl() for these lists: i = 0 yields
    // "cmbNewFNopt(1)".
    return QStringLiteral("cmbNewFNopt(%1)").arg(i + 1);
}

} // namespace

frmNewNamesFromFile::frmNewNamesFromFile()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmNewNamesFromFile"))
{
    setModal(true);
    buildControls();
}

void frmNewNamesFromFile::buildControls()
{
    auto* lblFile = addControl(new QLabel(this), "lblFile");
    m_txtFile = addControl(new QLineEdit(this), "txtFile");
    // A path gets in only through the file dialog or the stored settings, and both places call
    // openCSVFile() right after setting it. A typed path would leave the column lists showing
    // another file.
    m_txtFile->setReadOnly(true);
    m_txtFile->setMinimumWidth(360);
    auto* cmdSelFile
        = addControl(detail::pictureButton(this, "document-open", QStyle::SP_DirOpenIcon), "cmdSelFile");
    lblFile->setBuddy(m_txtFile);
    connect(cmdSelFile, &QPushButton::clicked, this, [this] {
        const QString chosen = openDlgHandleCSV();
        if (chosen.isEmpty())
            return;
        m_txtFile->setText(chosen);
        openCSVFile();
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_txtFile, 1);
    fileRow->addWidget(cmdSelFile);

    auto* lblStructure = addControl(new QLabel(this), "lblStructure", 0);
    // The preset structure is the new name column alone; a structure restored from the settings
    // replaces it.
    m_txtStructure = addControl(new QLineEdit(QStringLiteral("<F1>"), this), "txtStructure");
    lblStructure->setBuddy(m_txtStructure);
    m_chkKeepFileExtension = addControl(new QCheckBox(this), "chkKeepFileExtension");

    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    m_cmdOK->setDefault(true);
    // Stays off until updateOK() finds both an old name and a new name column chosen.
    m_cmdOK->setEnabled(false);
    m_cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { acceptList(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addLayout(fileRow);
    layout->addLayout(buildColumnGrid());
    layout->addWidget(lblStructure);
    layout->addWidget(m_txtStructure);
    layout->addWidget(m_chkKeepFileExtension);
    layout->addLayout(buttons);
}

QLayout* frmNewNamesFromFile::buildColumnGrid()
{
    auto* grid = new QGridLayout;
    m_lblSeparator = addControl(new QLabel(this), "lblSeparator");
    m_cmbSeparator = addControl(new QComboBox(this), "cmbSeparator");
    connect(m_cmbSeparator, &QComboBox::activated, this, [this](int index) { separatorChosen(index); });
    m_lblSeparator->setBuddy(m_cmbSeparator);
    grid->addWidget(m_lblSeparator, 0, 0);
    grid->addWidget(m_cmbSeparator, 0, 1);

    m_lblOldFN = addControl(new QLabel(this), "lblOldFN");
    m_cmbOldFN = addControl(new QComboBox(this), "cmbOldFN");
    m_lblNewFN = addControl(new QLabel(this), "lblNewFN");
    m_cmbNewFN = addControl(new QComboBox(this), "cmbNewFN");
    m_lblOldFN->setBuddy(m_cmbOldFN);
    m_lblNewFN->setBuddy(m_cmbNewFN);
    grid->addWidget(m_lblOldFN, 1, 0);
    grid->addWidget(m_cmbOldFN, 1, 1);
    grid->addWidget(m_lblNewFN, 2, 0);
    grid->addWidget(m_cmbNewFN, 2, 1);
    for (int i = 0; i < 3; ++i) {
        m_lblNewFNopt[i] = addControl(new QLabel(this), "lblNewFNopt", i + 1);
        m_cmbNewFNopt[i] = addControl(new QComboBox(this), "cmbNewFNopt", i + 1);
        m_lblNewFNopt[i]->setBuddy(m_cmbNewFNopt[i]);
        grid->addWidget(m_lblNewFNopt[i], 3 + i, 0);
        grid->addWidget(m_cmbNewFNopt[i], 3 + i, 1);
    }
    // The markers' dark red is made lighter where the theme's window is dark.
    const QColor markerInk = readableInk(QColor(0x80, 0, 0), {palette().color(QPalette::Window)});
    // The markers start at grid row 2, beside the new name list: <F1> stands for that column, and
    // <F2> to <F4> stand beside the three optional lists in rows 3 to 5.
    for (int k = 1; k <= 4; ++k) {
        auto* marker
            = addControl(new QLabel(QStringLiteral("= <F%1>").arg(k), this), QStringLiteral("lblF%1").arg(k));
        QFont bold = marker->font();
        bold.setBold(true);
        marker->setFont(bold);
        marker->setStyleSheet(QStringLiteral("color: %1").arg(markerInk.name()));
        grid->addWidget(marker, 1 + k, 2);
    }
    for (QComboBox* list : {m_cmbOldFN, m_cmbNewFN})
        connect(list, &QComboBox::activated, this, [this] { updateOK(); });
    grid->setColumnStretch(1, 1);
    // The namespace is written out because inside this class the plain name would find
    // QWidget::setEnabled() and not the helper that takes a list of widgets.
    kalvo::setEnabled(false,
        {m_lblSeparator, m_cmbSeparator, m_lblOldFN, m_cmbOldFN, m_lblNewFN, m_cmbNewFN, m_lblNewFNopt[0],
            m_cmbNewFNopt[0], m_lblNewFNopt[1], m_cmbNewFNopt[1], m_lblNewFNopt[2], m_cmbNewFNopt[2]});
    return grid;
}

void frmNewNamesFromFile::formLoad()
{
    // The order of these entries must agree with the table in separatorChosen() and the index
    // picked in openCSVFile(): 0 is blank, 1 the semicolon, 2 the comma and 3 the tab.
    fillList(m_cmbSeparator, QStringLiteral("|;|,|<tab>"), -1);
    setLanguage(*this);
    // Runs after setLanguage(), which puts in the texts that hold the "%1". The labels get the
    // numbers 2, 3 and 4, matching the markers <F2> to <F4>.
    for (int i = 0; i < 3; ++i)
        m_lblNewFNopt[i]->setText(
            m_lblNewFNopt[i]->text().replace(QStringLiteral("%1"), QString::number(i + 2)));
    restoreValues();
}

void frmNewNamesFromFile::restoreValues()
{
    const QString file = storedText(QStringLiteral("txtFile"));
    if (!file.isEmpty() && fileExists(file)) {
        m_txtFile->setText(file);
        // Must come before the columns are restored, because it fills and enables the lists they
        // are selected in. If the stored file is gone, the lists stay disabled and restoreIndex()
        // passes over them.
        openCSVFile();
    }
    const QString structure = storedText(QStringLiteral("txtStructure"));
    if (!structure.isEmpty())
        m_txtStructure->setText(structure);
    const QString& settings = appState().strSettingsFile;
    // `offset` is the place of column 0 in the list.
    auto restoreIndex = [&settings](QComboBox* list, const QString& key, int offset) {
        const int index = readIniLong(Section, key, settings);
        // A stored column that the file no longer has is ignored. With three columns an optional
        // list has four entries, so stored column 2 selects entry 3, while stored column 3 would
        // need entry 4 and is dropped.
        if (list->isEnabled() && index >= 0 && index + offset < list->count())
            list->setCurrentIndex(index + offset);
    };
    restoreIndex(m_cmbOldFN, QStringLiteral("cmbOldFN"), 0);
    restoreIndex(m_cmbNewFN, QStringLiteral("cmbNewFN"), 0);
    for (int i = 0; i < 3; ++i)
        restoreIndex(m_cmbNewFNopt[i], optionalKey(i), 1);
    // Selecting an entry from code does not emit activated, so the button has to be updated by
    // hand.
    updateOK();
    const int keep = readIniLong(Section, QStringLiteral("chkKeepFileExtension"), settings);
    // A negative value leaves the check box as it was built.
    if (keep >= 0)
        m_chkKeepFileExtension->setChecked(keep == 1);
}

QString frmNewNamesFromFile::openDlgHandleCSV()
{
    clsMdlCommonDialog& dialog = commonDialog();
    dialog.OpenFilter = text("capCSV") + QStringLiteral("|*.csv;*.txt");
    if (dialog.ShowOpen(this, 3) != 1)
        return {};
    // value(0) yields an empty text if there is no path, which the caller treats like a cancelled
    // dialog.
    return dialog.openResult().parts.value(0);
}

void frmNewNamesFromFile::openCSVFile()
{
    const Result<QStringList> lines = readNameListLines(m_txtFile->text());
    // Only this error code refuses the file. After another read error the path stays in its field
    // and the separator list is enabled, but no separator is detected.
    if (!lines && lines.error().code == ErrorCode::Other) {
        // A file that is no list is refused as a whole, as the list intake refuses one.
        prompts().ask(
            {getLngText(QStringLiteral("Messages"), QStringLiteral("msgNameListNotText"), lines.error().path),
                QString(), PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
        m_txtFile->clear();
        kalvo::setEnabled(false, {m_lblSeparator, m_cmbSeparator});
        m_cmbSeparator->setCurrentIndex(-1);
        // The empty separator clears and disables the column lists, so no columns of an earlier
        // file stay on offer.
        separatorChosen(-1);
        return;
    }
    kalvo::setEnabled(!m_txtFile->text().trimmed().isEmpty(), {m_lblSeparator, m_cmbSeparator});
    const QString separator = lines ? getCSVSeparatorOfLines(*lines) : QString();
    // Translates the detected character into its entry in the separator list, a comma into 2 for
    // example; anything else becomes -1 and selects nothing.
    const int index = separator == u"\t" ? 3 : separator == u"," ? 2 : separator == u";" ? 1 : -1;
    if (index < 0)
        return;
    m_cmbSeparator->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated, so the step that follows a user's choice is
    // called directly.
    separatorChosen(index);
}

void frmNewNamesFromFile::separatorChosen(int index)
{
    static const QString separators[]
        = {QString(), QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t")};
    // The blank entry 0 and an index outside the table both mean no separator, which leaves the
    // columns disabled.
    m_strSeparator = index >= 0 && index < 4 ? separators[index] : QString();
    fillComboBoxes();
}

void frmNewNamesFromFile::fillComboBoxes()
{
    // Everything is cleared before the first check, so whichever return ends the method, no
    // entries of the previous file or separator remain.
    m_cmbOldFN->clear();
    m_cmbNewFN->clear();
    const bool separated = !m_strSeparator.isEmpty();
    for (int i = 0; i < 3; ++i) {
        m_cmbNewFNopt[i]->clear();
        kalvo::setEnabled(separated, {m_lblNewFNopt[i], m_cmbNewFNopt[i]});
    }
    kalvo::setEnabled(separated, {m_lblOldFN, m_cmbOldFN, m_lblNewFN, m_cmbNewFN});
    if (!separated)
        return;
    // A list file that cannot be read any more leaves the column lists empty.
    const Result<std::vector<QStringList>> lines = readNameList(m_txtFile->text(), m_strSeparator);
    if (!lines || lines->empty())
        return;
    const QStringList& header = lines->front();
    if (header.isEmpty())
        return;
    // Filling an empty list makes its first entry current, so both lists stand at column 0 until
    // the user or restoreValues() chooses another.
    m_cmbOldFN->addItems(header);
    m_cmbNewFN->addItems(header);
    // An optional column may stay unused: its empty first entry, chosen from the start, puts
    // an empty text in place of its placeholder.
    for (QComboBox* optional : m_cmbNewFNopt) {
        optional->addItem(QString());
        optional->addItems(header);
    }
}

int frmNewNamesFromFile::optionalColumn(int i) const
{
    // Takes off the empty first entry: entry 0 becomes -1 for unused and entry 3 becomes column 2.
    // A list with no entries has index -1, and the lower bound turns its -2 into -1 as well.
    return std::max(m_cmbNewFNopt[i]->currentIndex() - 1, -1);
}

void frmNewNamesFromFile::updateOK()
{
    // A list without entries has an empty current text, and so has a blank header cell; neither
    // counts as a chosen column.
    m_cmdOK->setEnabled(!m_cmbOldFN->currentText().isEmpty() && !m_cmbNewFN->currentText().isEmpty());
}

void frmNewNamesFromFile::renameByCSVFile()
{
    ActionContext* context = actionContext();
    const Result<std::vector<QStringList>> lines = readNameList(m_txtFile->text(), m_strSeparator);
    if (!context)
        return;
    if (!lines) {
        prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("msgNameListUnreadable"),
                           lines.error().path, lines.error().message),
            QString(), PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
        return;
    }
    // These are column numbers counted from 0. With the new name list at entry 1 and the optional
    // lists at 0, 3 and 0, values becomes 1, -1, 2, -1.
    NameListColumns columns;
    columns.oldName = m_cmbOldFN->currentIndex();
    columns.values[0] = m_cmbNewFN->currentIndex();
    for (int i = 0; i < 3; ++i)
        columns.values[i + 1] = optionalColumn(i);
    FileListStore& store = context->fileList();
    // A copy of keys and names in row order. The results refer to rows by their index here, so the
    // list must keep its rows and their order until the new names are written.
    std::vector<ListedFile> rows;
    rows.reserve(store.rowCount());
    for (int i = 0; i < store.rowCount(); ++i)
        rows.push_back({store.row(i).key(), store.row(i).currentName()});
    const NamesFromList result = namesFromList(rows, *lines, columns, m_txtStructure->text(),
        m_chkKeepFileExtension->isChecked() ? KeepExtension::Yes : KeepExtension::No);
    {
        // The inner block ends the batch before the preview is refreshed, so the refresh comes
        // after the last row update.
        FileListStore::UpdateBatch batch(store);
        // A row without an entry in newNames is not touched and keeps the new name it had.
        for (int i = 0; i < store.rowCount(); ++i)
            if (result.newNames[i])
                store.updateRow(i, [&](FileRow& row) { row.setNewName(*result.newNames[i]); });
    }
    context->refreshPreview();
    // When every line found its row and no name was refused or shared, the window reports nothing.
    if (result.unmatchedLines.empty() && result.refusedRows.empty() && result.sharedNameRows.empty())
        return;
    // Reads the names from the copy made above, so the report shows the files under the names they
    // had when the list was applied.
    auto namesOf = [&rows](const std::vector<int>& indices) {
        QStringList names;
        for (int i : indices)
            names.push_back(rows[i].currentName);
        return names.join(QStringLiteral(", "));
    };
    QStringList unmatched;
    for (int line : result.unmatchedLines)
        unmatched.push_back(QString::number(line));
    // Each of the three parts is filled in even when it has nothing to tell: a dash stands for an
    // empty one.
    prompts().ask(
        {getLngText(QStringLiteral("Messages"), QStringLiteral("msgNameListReport"), QStringLiteral("\n"),
             unmatched.isEmpty() ? QStringLiteral("-") : unmatched.join(QStringLiteral(", ")),
             result.refusedRows.empty() ? QStringLiteral("-") : namesOf(result.refusedRows),
             result.sharedNameRows.empty() ? QStringLiteral("-") : namesOf(result.sharedNameRows)),
            QString(), PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok});
}

// The order matters: saveControlValues() runs before the optional columns are written, so that the
// column number, and not whatever that call stored, is what stays under their keys. If it fails,
// the optional columns are not written either.
void frmNewNamesFromFile::acceptList()
{
    renameByCSVFile();
    // The values come back at the next opening whatever the option for dialogs says; a
    // settings file that cannot be written costs only that.
    if (saveControlValues(*this, Section, ValuesPlace::Settings))
        for (int i = 0; i < 3; ++i)
            static_cast<void>(writeIniValue(
                Section, optionalKey(i), std::int64_t(optionalColumn(i)), appState().strSettingsFile));
    unload();
}

void frmNewNamesFromFile::keyPressEvent(QKeyEvent* event)
{
    // The window has no Help button, so F1 alone opens its topic; Escape closes it as Cancel.
    if (event->key() == Qt::Key_F1) {
        showHelpTopic(helpContext());
        return;
    }
    // Escape reaches reject() through the base class.
    QDialog::keyPressEvent(event);
}

// Takes the same way out as Cancel, so nothing is renamed and no choice is stored.
void frmNewNamesFromFile::reject()
{
    unload();
}

void showNewNamesFromFile(QWidget* owner)
{
    FormLoader::showModal<frmNewNamesFromFile>(owner);
}

} // namespace kalvo
