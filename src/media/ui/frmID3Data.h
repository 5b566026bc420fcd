#pragma once

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "media/id3_template.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kalvo {

class clsMP3Infos;
enum class ID3Element;

// The files the tag editor works on and what it needs of the main window.
struct ID3EditorFiles final {
    // The full paths of the rows in the apply scope, in list order, each once.
    QStringList paths;
    // The 1-based position of the main list's selected row among them; 0 when it is none.
    int start = 0;
    // The apply scope's text and the template entry's caption, for the template title.
    QString applyScopeText;
    QString templateCaption;
    // Expands a name structure for the row of a path (the name-structure expander).
    std::function<QString(const QString& path, const QString& structure)> expand;
};

// The ID3 tag editor: shows the ID3v1 record and the ID3v2 tag of each file of the set
// side by side with its MPEG data and saves what the user changed (mode 1); defines a tag
// template (mode 2) and runs it over the files, one by one or all at once (mode 0).
class frmID3Data final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmID3Data)

public:
    // The text of a tag field, whichever kind of box it is.
    static QString fieldText(const QWidget* field);
    frmID3Data();
    ~frmID3Data() override;

    int intMode = 1;

    // Takes the file set; the main window calls it after setting intMode, before showing.
    void setFiles(ID3EditorFiles files);

    void setupMode();
    void showFileData();
    bool checkID3Changes(bool ask);
    void cmdUpdateClick();
    void cmdFileNextClick();
    void cmdFileBackClick();
    int fileIndex() const { return m_lngFileIndex; }
    bool boolUnloaded() const { return m_boolUnloaded; }
    QString helpContext() const;

protected:
    void formLoad() override;
    void formActivate() override;
    void formUnload() override;
    void keyPressEvent(QKeyEvent* event) override;
    void formQueryUnload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // The fields of one tag: index 1 the ID3v1 frame, 2 the ID3v2 frame.
    struct TagFields {
        QGroupBox* frame = nullptr;
        QCheckBox* check = nullptr;
        QLineEdit* track = nullptr;
        QLineEdit* artist = nullptr;
        QLineEdit* title = nullptr;
        QLineEdit* album = nullptr;
        QLineEdit* year = nullptr;
        QComboBox* genre = nullptr;
        QWidget* comment = nullptr;
        QLineEdit* composer = nullptr;
        QLineEdit* copyright = nullptr;
        QLineEdit* lyricist = nullptr;
        QLineEdit* orgAlbum = nullptr;
        QLineEdit* orgArtist = nullptr;
        QPushButton* copy = nullptr;
        std::vector<QWidget*> labels;
        std::vector<QPushButton*> selectButtons;
    };

    // frmID3Data_layout.cpp
    void buildControls();
    QGroupBox* buildTagFrame(int index);
    QGroupBox* buildFileFrame();
    QGroupBox* buildInfoFrame();
    QLayout* buildButtons();
    void buildPopupMenu();
    QLineEdit* addField(QGridLayout* grid, int row, int index, const char* name, const char* label);
    void addSelectButton(QGridLayout* grid, int row, QWidget* field);
    void wireControls();

    // frmID3Data.cpp
    void collectFiles();
    void fillGenreLists();
    void applyLimits();
    void loadTag(int index);
    void tagBoxClicked(int index);
    void copyData(int index);
    bool tagChanged(int index) const;
    std::vector<std::pair<QWidget*, ID3Element>> v2Fields() const;
    std::vector<std::pair<QWidget*, QString>> fileValues(int index) const;
    int fileGenre(int index) const;
    void showUnlistedGenre();
    void writeTag(int index);
    void cmdRefreshClick();
    void closeWindow();
    QString fileInfoText() const;
    void showSaveError(const QString& path, const QString& message);
    void tellWrittenOverLeft(const QString& path, bool saved);

    // frmID3Data_template.cpp
    TemplateMarkers markers() const;
    void setSelectedField(const QString& text);
    void setTemplateColor(QWidget* field);
    void showFieldMenu(int button);
    void openNamePartPicker();
    void cmdApplyClick();
    void cmdSettingsClick();
    void runAutomatically();
    void applyTemplate(bool restore, int index);
    void resolveField(QWidget* field, const QString& original);
    std::vector<QWidget*> templateFields(int index) const;
    QWidget* fieldOfButton(int button) const;

    std::array<TagFields, 3> m_tags;
    QGroupBox* m_frameCurrentFile = nullptr;
    QLineEdit* m_txtFile = nullptr;
    QPushButton* m_cmdFileBack = nullptr;
    QPushButton* m_cmdFileNext = nullptr;
    QGroupBox* m_frameAdditionalInfo = nullptr;
    QPlainTextEdit* m_txtAdditionalInfo = nullptr;
    QPushButton* m_cmdUpdate = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
    QPushButton* m_cmdSettings = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
    std::array<QRadioButton*, 3> m_optPrompt {};
    QLabel* m_lblCopyright1 = nullptr;
    QTimer* m_timer = nullptr;
    QMenu* m_mnuPopup1 = nullptr;

    ID3EditorFiles m_files;
    int m_lngFileIndex = 0;
    std::unique_ptr<clsMP3Infos> m_objMP3;
    bool m_boolSkipSetup = false;
    bool m_boolUnloaded = false;
    bool m_isMP3 = false;
    bool m_running = false;
    int m_selectButton = 0;
    QStringList m_runErrors;
};

// Opens the editor modally over `owner` in mode 1 (edit) or 2 (template) on the files.
void showID3Editor(int mode, ID3EditorFiles files, QWidget* owner);

} // namespace kalvo
