#pragma once

#include <array>

#include <QDialog>

#include "platform/DateValue.h"
#include "platform/ui/Form.h"
#include "tools/file_attributes.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace kalvo {

class FileListRows;

// Sets, clears or leaves the read-only, hidden and archive attributes and replaces any of
// the three time stamps of every listed file in the apply scope, each by a fixed date or by
// one of the file's own times or its EXIF date, shifted by an offset. The choices of the
// calendar and the offset picker come back through their signals. It keeps no settings.
class frmFileAttributes final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFileAttributes)

public:
    frmFileAttributes();

    // The rows OK applies to; they must outlive the window.
    void setRows(FileListRows* rows) { m_rows = rows; }

    // The moment the dialog was loaded, and the fixed dates of the rows 1 (creation),
    // 2 (last write) and 3 (last access).
    DateValue dateCal;
    DateValue dateCreated;
    DateValue dateModified;
    DateValue dateLastAccess;

    // The calendar's choice for row n (1 to 3): the fixed date and its text.
    void setFixedDate(int row, DateValue date);
    // The offset picker's choice for row n (1 to 3).
    void setOffsetText(int row, const QString& offset);

protected:
    void formLoad() override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildControls();
    QWidget* buildAttributes();
    QWidget* buildDateRow(int n);
    void fillDateSourceCombos();
    void chkDate_Click(int n);
    void chkOffset_Click(int n);
    void cmbDate_Click(int n);
    void cmdDateSel_Click(int n);
    void cmdOffsetSel_Click(int n);
    void cmdOK_Click();
    TimeSetting timeSetting(int n);
    DateValue& fixedDate(int n);

    std::array<AttributeMode, 3> m_modes {AttributeMode::Leave, AttributeMode::Leave, AttributeMode::Leave};
    std::array<QFrame*, 4> m_frameDate {};
    std::array<QCheckBox*, 4> m_chkDate {};
    std::array<QComboBox*, 4> m_cmbDate {};
    std::array<QLabel*, 4> m_lblDate {};
    std::array<QToolButton*, 4> m_cmdDateSel {};
    std::array<QFrame*, 4> m_frameOffset {};
    std::array<QCheckBox*, 4> m_chkOffset {};
    std::array<QLabel*, 4> m_lblOffset {};
    std::array<QToolButton*, 4> m_cmdOffsetSel {};
    FileListRows* m_rows = nullptr;
};

// Opens the dialog modally over `owner` for these rows; returns when it is closed.
void showFileAttributes(FileListRows& rows, QWidget* owner);

} // namespace kalvo
