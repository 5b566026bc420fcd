#pragma once

#include <QDialog>

#include "dialogs/stored_structures.h"
#include "filelist/FileListStore.h"
#include "platform/ui/Form.h"

class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalvo {

namespace detail {
class StructurePartList;
class StructureTextBox;
} // namespace detail

// The name-structure editor: a list of named structures kept in "structures.zqp", an edit
// page that builds a structure by typing or by dragging placeholders into it, a preview on
// a sample row, and Apply, which stores the list and applies the selected structure to the
// rows of the apply scope. It keeps no dialog settings and is never part of a script.
class frmNameStructure final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmNameStructure)

public:
    frmNameStructure();

    // The anchor of the editor's topic in the help file.
    QString helpContext() const { return formName(); }

protected:
    void formLoad() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class EditMode { None, Add, Edit };

    void buildListPage();
    void buildEditPage();
    void buildButtons();
    void connectListPage();
    void connectEditPage();

    void initStructureDialog();
    void fillStructureList(const QList<StoredStructure>& entries);
    void fillPartLists();
    void refreshSelection();
    void runPreview();
    void showEditPage(bool edit);
    void updateEditOK();

    void addStructure();
    void editStructure();
    void deleteStructure();
    void storeEdit();
    void cancelEdit();
    bool checkStructureSyntax(const QString& structure);
    void applyStructure();
    void pressOK();
    void storeList();
    void showHelp();

    FileListStore& store();
    QTreeWidgetItem* selectedEntry() const;
    QList<StoredStructure> listEntries() const;

    // Not visible to the user between the pages; only the list page shows these.
    QStackedLayout* m_pages = nullptr;
    QFrame* m_frameMain = nullptr;
    QFrame* m_frameEdit = nullptr;
    QTreeWidget* m_lstStructures = nullptr;
    QPushButton* m_cmdStructureAdd = nullptr;
    QPushButton* m_cmdStructureEdit = nullptr;
    QPushButton* m_cmdStructureDel = nullptr;
    QLineEdit* m_txtFileName = nullptr;
    QScrollBar* m_vScroll1 = nullptr;
    QLineEdit* m_txtResult = nullptr;
    QLineEdit* m_txtName = nullptr;
    detail::StructureTextBox* m_txtStructure = nullptr;
    detail::StructurePartList* m_lstElements = nullptr;
    detail::StructurePartList* m_lstFunctions = nullptr;
    QPushButton* m_cmdStructureOK = nullptr;
    QPushButton* m_cmdStructureCancel = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;

    bool m_loading = false;
    EditMode m_editMode = EditMode::None;
    // How the file was found at load: a file that could not be read is never overwritten.
    StructuresFileState m_fileState = StructuresFileState::Missing;
    QString m_fileProblem;
    // The list to work on when no main window is there.
    FileListStore m_noRows;
};

} // namespace kalvo
