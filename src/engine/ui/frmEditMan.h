#pragma once

#include <functional>

#include <QDialog>

#include "platform/ui/Form.h"

class QLineEdit;

namespace kalvo {

class FileListStore;

// Edits the new name of one row by hand. The Tag holds the row's 1-based position in the
// list; OK writes the text as the row's new name (a blank text changes nothing) and lets
// the main window refresh the preview.
class frmEditMan final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmEditMan)

public:
    frmEditMan();

    // The list the Tag points into (it must outlive the window) and the main window's
    // preview refresh, called after the new name was written.
    void setList(FileListStore& store, std::function<void()> refreshPreview);
    void setVisible(bool visible) override;

protected:
    void formLoad() override;
    void formActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void acceptName();
    // The 0-based index the Tag names, or -1 when it names no row.
    int rowIndex() const;

    QLineEdit* m_txtFileName = nullptr;
    FileListStore* m_store = nullptr;
    std::function<void()> m_refreshPreview;
};

// Shows the manual edit modally over `owner` (may be null) for the row at `row` (0-based);
// a row that does not exist opens nothing.
void showEditMan(FileListStore& store, int row, std::function<void()> refreshPreview, QWidget* owner);

} // namespace kalvo
