/*
 * Fills the options dialog, reacts to its controls and stores the result. formLoad copies the
 * program's state into the controls and into m_filters and m_colors; the handlers then change only
 * these copies, and cmdOK_Click carries them into AppState and the settings. The language is the
 * exception: choosing one writes and activates it at once, so formUnload has to give the old one
 * back unless m_confirmed is set. The filter editor is a further page of the m_frames stack that
 * has no tab, and the page on show is what tells whether the editor is open.
 */
#include "app/ui/frmOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>

#include "app/AppState.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/flag_pictures.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "core/text_helpers.h"
#include "platform/Prompt.h"
#include "platform/ui/shell_services.h"
#include "platform/ui/windows_colors.h"

namespace kalvo {

namespace {

// System colour references: the top bit and the index of button faces and button text.
constexpr std::int32_t SystemButtonFace = static_cast<std::int32_t>(0x8000000F);
constexpr std::int32_t SystemButtonText = static_cast<std::int32_t>(0x80000012);
// Page number in m_frames: the five tabs take pages 0 to 4 and buildControls adds the filter
// editor after them. Adding a tab means raising this number.
constexpr int EditorFrame = 5;
// Serves both as a tab number and as a page number, because tabs and pages are in the same order.
constexpr int FiltersTab = 2;

QString messages(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

// The Window colour shows only on a widget that fills its own background, which the colour boxes
// and the sample are told to do when they are built. The widget's palette is copied first so that
// its other colours stay.
void setBackground(QWidget* widget, std::int32_t colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colorFromWindows(colour));
    widget->setPalette(palette);
}

} // namespace

OptionsHooks& optionsHooks()
{
    // Built at the first call and shared by the whole program, so a hook set through the returned
    // reference is seen by each later caller.
    static OptionsHooks hooks;
    return hooks;
}

frmOptions::frmOptions()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmOptions"))
{
    // Only builds and connects the controls; their values come in formLoad. The dialog starts
    // without a parent and showOptionsDialog gives it one.
    buildControls();
}

void frmOptions::wireControls()
{
    // `activated` reports only a choice by the user, not setCurrentIndex, which is why formLoad
    // calls cmbLngSel_Click itself.
    connect(m_cmbLngSel, &QComboBox::activated, this, [this](int index) { cmbLngSel_Click(index); });
    connect(m_chkExperts, &QCheckBox::clicked, this, [this] { chkExperts_Click(); });
    // `currentChanged` also fires when code moves the tab, so TabStrip1_Click must cope with being
    // called from within itself.
    connect(m_tabStrip, &QTabBar::currentChanged, this, [this](int index) { TabStrip1_Click(index); });
    const std::pair<const char*, void (frmOptions::*)()> buttons[]
        = {{"cmdFilterAdd", &frmOptions::cmdFilterAdd}, {"cmdFilterEdit", &frmOptions::cmdFilterEdit},
            {"cmdFilterDelete", &frmOptions::cmdFilterDelete}, {"cmdtxt2lst", &frmOptions::cmdtxt2lst},
            {"cmdlst2txt", &frmOptions::cmdlst2txt}, {"cmdOK", &frmOptions::editorOK},
            {"cmdCancel", &frmOptions::editorCancel}};
    // Slot 0 of m_tbFilter stays null because the toolbars are numbered from 1, hence the null
    // test.
    for (QToolBar* bar : m_tbFilter) {
        if (!bar)
            continue;
        for (QAction* button : bar->actions()) {
            for (const auto& [key, handler] : buttons) {
                if (button->property("key").toString() == QLatin1String(key)) {
                    // clang 14 cannot capture a structured binding.
                    const auto run = handler;
                    // After each toolbar button the filter list is rebuilt and its selection
                    // returns to the first row. A handler that needs the selected row must
                    // therefore read it while it runs, as cmdFilterEdit does with m_editedFilter.
                    connect(button, &QAction::triggered, this, [this, run] {
                        (this->*run)();
                        refreshFilters();
                        updateEditorButtons();
                    });
                }
            }
        }
    }
    connect(m_txtFilterName, &QLineEdit::textChanged, this, [this] { updateEditorButtons(); });
    connect(m_txtFilterEdit, &QLineEdit::textChanged, this, [this] { updateEditorButtons(); });
    connect(m_lstFilters, &QListWidget::itemSelectionChanged, this, [this] { updateEditorButtons(); });
}

void frmOptions::formLoad()
{
    // Keeps chkExperts_Click from showing its warning while the stored values are put into the
    // controls.
    m_loading = true;
    fillLanguages();
    const int chosen = languageEntryToSelect(m_languages, Settings::languageName());
    if (chosen >= 0) {
        m_cmbLngSel->setCurrentIndex(chosen);
        // Called by hand because setCurrentIndex does not raise `activated`; it shows the flag,
        // translates the dialog and sets the marks of the questions.
        cmbLngSel_Click(chosen);
        // Name and file are kept together: the name goes back into the settings and the file is
        // activated again when the dialog ends without OK.
        m_languageOfOpening = m_languages[chosen].name;
        m_fileOfOpening = appState().strLngFile;
    } else {
        setLanguage(*this);
    }
    setStandardButtons(*this);
    const AppState& state = appState();
    m_chkExperts->setChecked(state.boolExpertMode);
    m_chkSaveSettings->setChecked(state.boolSaveSettings);
    m_chkProtocolRen->setChecked(state.boolProtocolRen);
    m_chkCheckExistence->setChecked(state.boolCheckExistence);
    m_chkShowHidden->setChecked(state.boolShowHiddenFiles);
    m_chkLoadEXIF->setChecked(state.boolLoadEXIFDates);
    // Without the hook the tag is empty and counts as "OpenFile1"; a tag other than these two
    // cases selects m_optPower.
    const QString openTag = optionsHooks().openButtonTag ? optionsHooks().openButtonTag() : QString();
    (openTag.isEmpty() || openTag == u"OpenFile1" ? m_optStandard : m_optPower)->setChecked(true);
    // Index 1 is the background and index 2 the text, the same numbers as the picColor controls;
    // slot 0 is not used.
    m_colors[1] = state.lngDlgBackColor;
    m_colors[2] = state.lngDlgForeColor;
    updateColorSample();
    loadFilters();
    m_tabStrip->setCurrentIndex(0);
    // Needed besides setCurrentIndex(0), which raises no signal when the first tab is already the
    // current one.
    showFrame(0);
    updateEditorButtons();
    m_loading = false;
}

// Row i of the list is m_languages[i], and cmbLngSel_Click relies on this when it takes the row as
// an index.
void frmOptions::fillLanguages()
{
    m_languages = languageEntries(appState().strAppPath);
    m_cmbLngSel->clear();
    for (const LanguageEntry& entry : std::as_const(m_languages))
        m_cmbLngSel->addItem(entry.name, entry.icon);
}

void frmOptions::cmbLngSel_Click(int index)
{
    if (index < 0 || index >= m_languages.size())
        return;
    const LanguageEntry& entry = m_languages[index];
    m_picLng->setPixmap(flagPicture(entry.icon));
    // The setting is written now, but its result is only collected in m_save and told at OK
    // together with the other writes.
    m_save.add(Settings::setLanguageName(entry.name));
    // The file must be active before setLanguage runs, so that the captions are taken from the new
    // language.
    activateLanguageFile(appState().strAppPath + entry.fileName);
    setLanguage(*this);
    // The new captions may be longer (German tabs are): the open dialog makes the room it
    // would have taken had it opened in this language, and never shrinks what the user sized.
    if (isVisible())
        resize(size().expandedTo(sizeHint()));
    // Translating refills the questions, so their marks come back from the options.
    for (int i = 0; i < m_lstSecQuest->count() && i < 3; ++i) {
        // Rows count from 0 and the options from 1: row 0 shows arrSecQuest[1] and row 2 shows
        // arrSecQuest[3].
        QListWidgetItem* item = m_lstSecQuest->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(
            appState().arrSecQuest[static_cast<std::size_t>(i + 1)] ? Qt::Checked : Qt::Unchecked);
    }
}

void frmOptions::chkExperts_Click()
{
    // The warning comes only when the box is ticked, not when it is cleared. The expert mode
    // itself changes at OK.
    if (!m_chkExperts->isChecked() || m_loading)
        return;
    prompts().ask({messages(QStringLiteral("MsgText33")), messages(QStringLiteral("msgCapAttention")),
        PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
}

bool frmOptions::editorOpen() const
{
    return m_frames->currentIndex() == EditorFrame;
}

void frmOptions::TabStrip1_Click(int index)
{
    // Qt reports -1 when the tab bar has no current tab.
    if (index < 0)
        return;
    // While the filter editor is open the tab strip stays on the filters tab.
    if (editorOpen()) {
        // Going back raises `currentChanged` again; that inner call arrives with FiltersTab and
        // returns here without doing more. A click on tab 4 thus leaves the strip on tab 2 and the
        // editor's page 5 on show.
        if (index != FiltersTab)
            m_tabStrip->setCurrentIndex(FiltersTab);
        return;
    }
    showFrame(index);
}

void frmOptions::showFrame(int tab)
{
    m_frames->setCurrentIndex(tab);
}

// Replaces m_filters by what the settings hold, so filter changes not yet confirmed by OK are
// dropped.
void frmOptions::loadFilters()
{
    m_filters = namedFilters(Settings::openFilters());
    refreshFilters();
}

// Rebuilds the list so that row i is m_filters[i], which Edit and Delete depend on. The selection
// moves to the first filter.
void frmOptions::refreshFilters()
{
    m_cmbFilters->clear();
    for (const NamedFilter& filter : std::as_const(m_filters))
        m_cmbFilters->addItem(filter.name, filter.patterns);
    const bool any = !m_filters.isEmpty();
    // With no filters left, Edit and Delete are switched off and Add stays usable.
    for (QAction* button : m_tbFilter[1]->actions()) {
        if (button->property("key").toString() != u"cmdFilterAdd")
            button->setEnabled(any);
    }
    if (any)
        m_cmbFilters->setCurrentIndex(0);
}

// Opens the editor empty. m_filters does not change until editorOK, which appends a filter when
// the mode is "Add".
void frmOptions::cmdFilterAdd()
{
    m_lstFilters->clear();
    m_txtFilterEdit->clear();
    m_editorMode = QStringLiteral("Add");
    m_txtFilterName->clear();
    m_frames->setCurrentIndex(EditorFrame);
}

void frmOptions::cmdFilterEdit()
{
    const int selected = m_cmbFilters->currentIndex();
    // Edit and Delete do nothing without a selected filter.
    if (selected < 0 || selected >= m_filters.size())
        return;
    m_lstFilters->clear();
    m_txtFilterEdit->clear();
    m_editorMode = QStringLiteral("Edit");
    // The position is kept because the list jumps back to row 0 as soon as this handler returns.
    // Editing row 3 still replaces m_filters[3] in editorOK.
    m_editedFilter = selected;
    m_txtFilterName->setText(m_filters[selected].name);
    m_lstFilters->addItems(filterPatternList(m_filters[selected].patterns));
    m_frames->setCurrentIndex(EditorFrame);
}

void frmOptions::cmdFilterDelete()
{
    const int selected = m_cmbFilters->currentIndex();
    if (selected < 0 || selected >= m_filters.size())
        return;
    const PromptAnswer answer = prompts().ask({messages(QStringLiteral("MsgText16")),
        messages(QStringLiteral("MsgCap07")), PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No});
    // Removes the filter from the dialog's copy only; the settings follow at OK, and the list is
    // refreshed by the code that called this handler.
    if (answer == PromptAnswer::Yes)
        m_filters.removeAt(selected);
}

void frmOptions::cmdtxt2lst()
{
    // Same test as the one that enables the button in updateEditorButtons; keep the two alike.
    if (trimBlanks(m_txtFilterEdit->text()).isEmpty() || !isStorableFilterText(m_txtFilterEdit->text()))
        return;
    m_lstFilters->addItem(m_txtFilterEdit->text());
    m_txtFilterEdit->clear();
    m_txtFilterEdit->setFocus();
}

void frmOptions::cmdlst2txt()
{
    const int row = m_lstFilters->currentRow();
    // A list can have a current row without a selected one, so both are checked.
    if (row < 0 || m_lstFilters->selectedItems().isEmpty())
        return;
    // takeItem hands the item over to the caller, so it is deleted here, after its text has been
    // read. The text replaces whatever the edit field held.
    QListWidgetItem* item = m_lstFilters->takeItem(row);
    m_txtFilterEdit->setText(item->text());
    delete item;
    m_txtFilterEdit->setFocus();
}

// Joins the rows into one filter: the name " Images " with the rows "*.jpg" and "*.png" becomes
// "Images" with "*.jpg;*.png". If the name or the patterns are refused, the editor stays open and
// m_filters is unchanged.
void frmOptions::editorOK()
{
    QStringList patterns;
    for (int i = 0; i < m_lstFilters->count(); ++i)
        patterns.append(m_lstFilters->item(i)->text());
    const NamedFilter filter {trimBlanks(m_txtFilterName->text()), patterns.join(u';')};
    // A "|" would split the stored entry in the wrong place when it is read back.
    if (filter.name.isEmpty() || patterns.isEmpty() || !isStorableFilterText(filter.name)
        || !isStorableFilterText(filter.patterns))
        return;
    if (m_editorMode == u"Edit" && m_editedFilter >= 0 && m_editedFilter < m_filters.size())
        m_filters[m_editedFilter] = filter;
    else if (m_editorMode == u"Add")
        m_filters.append(filter);
    editorCancel();
}

// Only switches the page, so editorOK can use it to close as well. The fields keep their contents,
// but both ways into the editor clear or refill them.
void frmOptions::editorCancel()
{
    m_frames->setCurrentIndex(FiltersTab);
}

void frmOptions::updateEditorButtons()
{
    const QString pattern = m_txtFilterEdit->text();
    const QString name = m_txtFilterName->text();
    // Toolbar 1 is left out because refreshFilters looks after its buttons. cmdCancel has no
    // condition and stays enabled.
    for (QToolBar* bar : {m_tbFilter[2], m_tbFilter[3], m_tbFilter[4]}) {
        for (QAction* button : bar->actions()) {
            const QString key = button->property("key").toString();
            if (key == u"cmdtxt2lst")
                button->setEnabled(!trimBlanks(pattern).isEmpty() && isStorableFilterText(pattern));
            else if (key == u"cmdlst2txt")
                button->setEnabled(!m_lstFilters->selectedItems().isEmpty());
            else if (key == u"cmdOK")
                button->setEnabled(
                    !trimBlanks(name).isEmpty() && isStorableFilterText(name) && m_lstFilters->count() > 0);
        }
    }
}

void frmOptions::cmdSelColor_Click(int index)
{
    const std::int32_t chosen = chooseColor(this);
    // -1 means that no colour was chosen. The test must be for exactly -1, since the system colour
    // references have the top bit set and are negative too.
    if (chosen != -1)
        m_colors[static_cast<std::size_t>(index)] = chosen;
    updateColorSample();
}

// Puts the system colours into the dialog's copy; AppState gets them at OK.
void frmOptions::cmdReset_Click()
{
    m_colors[1] = SystemButtonFace;
    m_colors[2] = SystemButtonText;
    updateColorSample();
}

void frmOptions::updateColorSample()
{
    setBackground(m_picColor[1], m_colors[1]);
    setBackground(m_picColor[2], m_colors[2]);
    setBackground(m_picColorTest, m_colors[1]);
    // The sample's background is the box behind the label and its text is the label, so the two
    // colours go to different widgets.
    QPalette text = m_lblColorTest->palette();
    text.setColor(QPalette::WindowText, colorFromWindows(m_colors[2]));
    m_lblColorTest->setPalette(text);
}

// Moves the dialog's values into AppState first and calls the `confirmed` hook after that, so the
// hook finds the new options in place. Each write adds its result to m_save.
void frmOptions::cmdOK_Click()
{
    AppState& state = appState();
    state.boolSaveSettings = m_chkSaveSettings->isChecked();
    m_save.add(Settings::setSaveSettingsOption(state.boolSaveSettings));
    state.boolExpertMode = m_chkExperts->isChecked();
    if (optionsHooks().setExpertMode)
        optionsHooks().setExpertMode(state.boolExpertMode);
    state.lngDlgBackColor = m_colors[1];
    state.lngDlgForeColor = m_colors[2];
    state.boolCheckExistence = m_chkCheckExistence->isChecked();
    state.boolLoadEXIFDates = m_chkLoadEXIF->isChecked();
    state.boolProtocolRen = m_chkProtocolRen->isChecked();
    m_save.add(Settings::setProtocolRenamesOption(state.boolProtocolRen));
    for (int i = 1; i <= 3; ++i) {
        // A list with fewer rows leaves the remaining answers in AppState as they were; they are
        // written to the settings all the same.
        if (i <= m_lstSecQuest->count())
            state.arrSecQuest[static_cast<std::size_t>(i)]
                = m_lstSecQuest->item(i - 1)->checkState() == Qt::Checked;
        m_save.add(Settings::setSecurityQuestion(i, state.arrSecQuest[static_cast<std::size_t>(i)]));
    }
    m_save.add(Settings::setOpenFilters(storedFilterEntries(m_filters)));
    if (optionsHooks().setOpenButtonTag)
        optionsHooks().setOpenButtonTag(
            m_optStandard->isChecked() ? QStringLiteral("OpenFile1") : QStringLiteral("OpenFile2"));
    state.boolShowHiddenFiles = m_chkShowHidden->isChecked();
    if (optionsHooks().translateMainWindow)
        optionsHooks().translateMainWindow();
    if (optionsHooks().confirmed)
        m_save.add(optionsHooks().confirmed());
    // Must be set before unload, or formUnload would take back the language just confirmed.
    m_confirmed = true;
    m_save.tell();
    unload();
}

void frmOptions::cmdCancel_Click()
{
    unload();
}

// Cancel and the window's close button both end here without OK.
void frmOptions::formUnload()
{
    if (!m_confirmed)
        restoreLanguageOfOpening();
}

void frmOptions::restoreLanguageOfOpening()
{
    if (m_languageOfOpening.isEmpty())
        return;
    // Not told: the user withdrew the choice, and a settings file that refuses this write
    // has, as a rule, refused the choice's write as well and still holds this language.
    (void)Settings::setLanguageName(m_languageOfOpening);
    // The main window needs no new translation here, because the dialog translates it only at OK.
    activateLanguageFile(m_fileOfOpening);
}

void frmOptions::keyPressEvent(QKeyEvent* event)
{
    // Escape presses Help, as F1 does; the dialog closes through its buttons.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1)
        && event->modifiers() == Qt::NoModifier) {
        // Goes through the button so that key and mouse take the same path. Returning here keeps
        // Escape from QDialog, which would close the dialog.
        m_cmdHelp->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void showOptionsDialog(QWidget* owner)
{
    auto& dialog = FormLoader::load<frmOptions>();
    // The window flags are passed on because setParent without them would turn the dialog into a
    // plain child widget inside the owner.
    if (owner)
        dialog.setParent(owner, dialog.windowFlags());
    dialog.exec();
    // The result of exec is not needed: cmdOK_Click or formUnload has done the work by then.
    FormLoader::unload<frmOptions>();
}

} // namespace kalvo
