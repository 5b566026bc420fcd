#pragma once

#include <array>
#include <functional>

#include <QDialog>

#include "app/option_lists.h"
#include "app/settings_save.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolBar;

namespace kalvo {

// What the options dialog changes in the main window; empty hooks are skipped (the
// language question at start-up runs before the main window is ready).
struct OptionsHooks final {
    // The Tag of the main toolbar's "OpenFile" button: "OpenFile1" or "OpenFile2".
    std::function<QString()> openButtonTag;
    std::function<void(const QString& tag)> setOpenButtonTag;
    // Enables or disables the expert menu entries.
    std::function<void(bool on)> setExpertMode;
    // Translates the main window and renews its other texts.
    std::function<void()> translateMainWindow;
    // Called last by OK, once the options are in the program's state; what it stores is
    // told with the dialog's own writes, as one save.
    std::function<Result<void>()> confirmed;
};

// The main window sets these while it lives.
OptionsHooks& optionsHooks();

// The options dialog: the language, the program options, the confirmation questions, the
// named filters of the open dialog, the open dialog of the toolbar, and the dialog colours.
// A language chosen in the list is active at once; Cancel and the window's close button
// give back the language of opening, in the settings and in the running program.
class frmOptions final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmOptions)

public:
    frmOptions();

    void loadFilters();
    void refreshFilters();

protected:
    void formLoad() override;
    void formUnload() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // frmOptions_layout.cpp
    void buildControls();
    QWidget* buildGeneralTab();
    QWidget* buildSecQuestTab();
    QWidget* buildFiltersTab();
    QWidget* buildFilterEditor();
    QWidget* buildOpenTab();
    QWidget* buildDialogsTab();
    QToolBar* filterToolBar(int index, std::initializer_list<const char*> keys);
    void wireControls();

    void fillLanguages();
    void cmbLngSel_Click(int index);
    void chkExperts_Click();
    void TabStrip1_Click(int index);
    void showFrame(int tab);
    void cmdFilterAdd();
    void cmdFilterEdit();
    void cmdFilterDelete();
    void cmdtxt2lst();
    void cmdlst2txt();
    void editorOK();
    void editorCancel();
    void updateEditorButtons();
    void cmdSelColor_Click(int index);
    void cmdReset_Click();
    void updateColorSample();
    void cmdOK_Click();
    void cmdCancel_Click();
    void restoreLanguageOfOpening();
    bool editorOpen() const;

    QList<LanguageEntry> m_languages;
    QList<NamedFilter> m_filters;
    QString m_languageOfOpening;
    QString m_fileOfOpening;
    QString m_editorMode;
    int m_editedFilter = -1;
    bool m_loading = false;
    bool m_confirmed = false;
    // The writes from the opening to OK: the language at once, the rest at OK.
    SettingsSave m_save;
    std::array<std::int32_t, 3> m_colors {};

    QTabBar* m_tabStrip = nullptr;
    QStackedWidget* m_frames = nullptr;
    QComboBox* m_cmbLngSel = nullptr;
    QLabel* m_picLng = nullptr;
    QCheckBox* m_chkExperts = nullptr;
    QCheckBox* m_chkSaveSettings = nullptr;
    QCheckBox* m_chkProtocolRen = nullptr;
    QCheckBox* m_chkCheckExistence = nullptr;
    QListWidget* m_lstSecQuest = nullptr;
    QComboBox* m_cmbFilters = nullptr;
    QWidget* m_frame2 = nullptr;
    QLineEdit* m_txtFilterName = nullptr;
    QLineEdit* m_txtFilterEdit = nullptr;
    QListWidget* m_lstFilters = nullptr;
    std::array<QToolBar*, 5> m_tbFilter {};
    QRadioButton* m_optStandard = nullptr;
    QRadioButton* m_optPower = nullptr;
    QCheckBox* m_chkShowHidden = nullptr;
    QCheckBox* m_chkLoadEXIF = nullptr;
    std::array<QLabel*, 3> m_picColor {};
    QLabel* m_picColorTest = nullptr;
    QLabel* m_lblColorTest = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};

// Shows the options dialog modally over `owner` (may be null).
void showOptionsDialog(QWidget* owner);

} // namespace kalvo
