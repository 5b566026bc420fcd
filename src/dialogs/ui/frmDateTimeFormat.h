#pragma once

#include <optional>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/Result.h"
#include "platform/ui/Form.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;

namespace kalvo {

class NameTextBox;

// A format chosen in the picker: the type (the index of its format list) and the pattern.
struct DateTimeFormatChoice final {
    int type = 0;
    QString format;
};

// Opens the picker modally over parent with `current` preselected where it is in a list; returns the
// chosen format pattern, or std::nullopt when the user cancelled.
std::optional<QString> pickDateTimeFormat(QWidget* parent, const QString& current);
// The same for a caller that keeps the type too: the picker shows `typeNames` (the caller's
// own list of the five types) with `current.type` chosen.
std::optional<DateTimeFormatChoice> pickDateTimeFormat(
    QWidget* parent, const QStringList& typeNames, const DateTimeFormatChoice& current);
// The same for a dialog that holds the type in a list of the five types and the pattern in a
// text box: the picker opens on both and OK sets both; Cancel leaves them as they were.
void pickDateTimeFormatInto(QWidget* parent, QComboBox& types, QLineEdit& format);

// The date and time format picker: the five format lists, each entry shown as the present
// moment in its format, and the user's own list with a page to add and edit its entries.
// Changes to the user's list are kept at once, whether the picker then ends with OK or not.
class frmDateTimeFormat final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDateTimeFormat)

public:
    // The picker over no parent, the date list chosen.
    frmDateTimeFormat();
    frmDateTimeFormat(QWidget* parent, const QStringList& typeNames, DateTimeFormatChoice current);

    // The anchor of the picker's topic in the help file.
    QString helpContext() const { return formName(); }

    // The type and pattern chosen in the list; nothing is chosen in an empty list.
    std::optional<DateTimeFormatChoice> choice() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class EditMode { None, Add, Edit };

    void buildOverview();
    void buildEditPage();
    void buildLayout();
    void connectControls();

    void typeChanged();
    void formatSelected();
    void formatTextChanged();
    void addFormat();
    void editFormat();
    void deleteFormat();
    void storeEdit();
    void showOverview();
    void reportUnstored(const Error& error);

    int selectedPosition() const;

    DateTimeFormatChoice m_parentChoice;
    EditMode m_editMode = EditMode::None;

    QStackedLayout* m_pages = nullptr;
    QFrame* m_frameOverview = nullptr;
    QFrame* m_frameEdit = nullptr;
    QFrame* m_frameBtnBar = nullptr;
    QComboBox* m_cmbType = nullptr;
    QListWidget* m_lstFormat = nullptr;
    QPushButton* m_cmdFormatAdd = nullptr;
    QPushButton* m_cmdFormatEdit = nullptr;
    QPushButton* m_cmdFormatDel = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    NameTextBox* m_txtFormat = nullptr;
    QLabel* m_lblPreview = nullptr;
    QPushButton* m_cmdFormatOK = nullptr;
    QPushButton* m_cmdFormatCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};

} // namespace kalvo
