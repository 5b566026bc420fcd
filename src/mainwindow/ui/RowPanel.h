#pragma once

#include <array>

#include <QWidget>

class QLabel;
class QToolBar;

namespace kalvo {

class FileRow;
class Form;

// The panel under the main list: the left toolbar beside the folder, current name and new
// name of the row shown. It registers itself ("PctStatus") and its labels ("lbl1", "lbl2",
// indexes 1 to 3) with the window, whose language texts and tests find them by name.
class RowPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowPanel)

public:
    RowPanel(Form& form, QToolBar* leftBar, QWidget* parent);

    // Shows the row's folder, current name and new name; nullptr shows none.
    void showRow(const FileRow* row);
    // Whether a row is shown, as its folder label tells.
    bool isRowShown() const;
    // The caption in front of value `index` (0 folder, 1 current name, 2 new name).
    void setCaption(int index, const QString& text);

private:
    std::array<QLabel*, 3> m_captions {};
    std::array<QLabel*, 3> m_values {};
};

} // namespace kalvo
