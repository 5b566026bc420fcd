#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

#include "platform/ui/Form.h"

class QComboBox;
class QLabel;
class QScrollBar;

namespace kalvo {

// The image preview: a tool window above the others that shows the picture of the main
// list's selected row at a chosen zoom, with scroll bars for what does not fit. It keeps
// its place, size, zoom and scroll values in the settings file.
class frmPreview final : public QWidget, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmPreview)

public:
    frmPreview();

    // How the window meets the main list: the selected row's path ("" for none), and what
    // happens once the window has closed (its menu entry and button are released).
    struct Hooks {
        std::function<QString()> selectedKey;
        std::function<void()> closed;
    };
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Shows the picture of the file; "%NO%" lays the current picture out again. A file
    // that is no readable picture leaves the previous one in place.
    void loadPreviewImage(const QString& strImgFile);

    const QImage& picture() const { return m_picture; }

protected:
    void formLoad() override;
    void formActivate() override;
    void formUnload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;

    void buildControls();
    void Form_Resize();
    void cmbZoom_Click();
    void scrollH_Change();
    void scrollV_Change();

    Hooks m_hooks;
    QImage m_picture;
    QWidget* m_zoomBar = nullptr;
    QComboBox* m_cmbZoom = nullptr;
    QWidget* m_scrollBar = nullptr;
    QScrollBar* m_scrollH = nullptr;
    QScrollBar* m_scrollV = nullptr;
    QWidget* m_framePreview = nullptr;
    QWidget* m_imgTemp = nullptr;
    Canvas* m_imgPreview = nullptr;
    bool m_blnOpening = true;
};

} // namespace kalvo
