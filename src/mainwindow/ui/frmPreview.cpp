/*
 * Shows one picture at a chosen zoom and scrolls it by moving a picture widget inside a frame that
 * clips it. The first activation, a zoom choice and a resize all lead to loadPreviewImage, which
 * reads a file when it is given one, takes the geometry from previewLayout and sets up the scroll
 * bars; a scroll bar itself only moves the widget. While m_blnOpening is set, resizes and zoom
 * choices do nothing, so restoring the stored placement lays nothing out early. Loading reads the
 * placement from the settings and unloading writes it back.
 */
#include "mainwindow/ui/frmPreview.h"

#include <tuple>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "app/main_window_texts.h"
#include "app/product.h"
#include "app/settings_catalogue.h"
#include "app/ui/control_helpers.h"
#include "mainwindow/preview_layout.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Used for width and height alike; at 15 twips to the pixel it is 200 pixels.
constexpr int MinimumEdgeTwips = 3000;

} // namespace

// Draws the picture stretched to its own size; only the part inside the display area is
// ever painted, so a large zoom costs no large copy.
class frmPreview::Canvas final : public QWidget {
public:
    Canvas(const QImage& picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(picture)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        // Only shrinking is smoothed: a picture 1000 pixels wide is filtered when drawn 500 wide,
        // but keeps hard pixel edges when drawn 2000 wide.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, width() < m_picture.width());
        painter.drawImage(rect(), m_picture);
    }

private:
    // Refers to the form's own image, so a newly loaded picture needs no handing over, only an
    // update() to be drawn.
    const QImage& m_picture;
};

frmPreview::frmPreview()
    : QWidget(nullptr,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmPreview"))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(twipsToPixels(5328), twipsToPixels(4236));
    setMinimumSize(twipsToPixels(MinimumEdgeTwips), twipsToPixels(MinimumEdgeTwips));
    buildControls();
}

void frmPreview::buildControls()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_zoomBar = addControl(new QWidget(this), QStringLiteral("pic1"), 0);
    m_zoomBar->setFixedHeight(twipsToPixels(375));
    auto* zoomRow = new QHBoxLayout(m_zoomBar);
    zoomRow->setContentsMargins(twipsToPixels(120), 0, 0, 0);
    auto* lblZoom = addControl(new QLabel(QStringLiteral("Zoom:"), m_zoomBar), QStringLiteral("lblZoom"));
    m_cmbZoom = addControl(new QComboBox(m_zoomBar), QStringLiteral("cmbZoom"));
    m_cmbZoom->setMinimumWidth(twipsToPixels(855));
    zoomRow->addWidget(lblZoom);
    zoomRow->addWidget(m_cmbZoom);
    zoomRow->addStretch(1);
    grid->addWidget(m_zoomBar, 0, 0, 1, 2);

    m_framePreview = addControl(new QWidget(this), QStringLiteral("framePreview"));
    grid->addWidget(m_framePreview, 1, 0);
    m_imgTemp = addControl(new QWidget(this), QStringLiteral("imgTemp"));
    m_imgTemp->hide();
    // The canvas is a child of the frame but belongs to no layout, so it can grow larger than the
    // frame and lie at negative positions.
    m_imgPreview = addControl(new Canvas(m_picture, m_framePreview), QStringLiteral("imgPreview"));
    m_imgPreview->resize(0, 0);

    m_scrollV = addControl(new QScrollBar(Qt::Vertical, this), QStringLiteral("scrollV"));
    m_scrollV->setFixedWidth(twipsToPixels(210));
    grid->addWidget(m_scrollV, 1, 1);
    m_scrollBar = addControl(new QWidget(this), QStringLiteral("pic1"), 1);
    m_scrollBar->setFixedHeight(twipsToPixels(210));
    auto* scrollRow = new QHBoxLayout(m_scrollBar);
    // The right margin equals the vertical bar's width, so the horizontal bar ends where the frame
    // does.
    scrollRow->setContentsMargins(0, 0, twipsToPixels(210), 0);
    m_scrollH = addControl(new QScrollBar(Qt::Horizontal, m_scrollBar), QStringLiteral("scrollH"));
    scrollRow->addWidget(m_scrollH);
    grid->addWidget(m_scrollBar, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    for (QScrollBar* bar : {m_scrollH, m_scrollV}) {
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setEnabled(false);
    }
    // activated comes only from a user's choice, so the setCurrentIndex call in formLoad does not
    // trigger it.
    connect(m_cmbZoom, &QComboBox::activated, this, [this] { cmbZoom_Click(); });
    connect(m_scrollH, &QScrollBar::valueChanged, this, [this] { scrollH_Change(); });
    connect(m_scrollV, &QScrollBar::valueChanged, this, [this] { scrollV_Change(); });
}

void frmPreview::formLoad()
{
    QString caption = ProductName.toString() + u' ' + mainMenuCaption(QStringLiteral("mnuImgPreview"));
    setWindowTitle(caption.remove(u'&'));
    // Must be set before the stored size is applied, because resize() can lead to Form_Resize.
    m_blnOpening = true;
    const Settings::ImagePreviewPlacement stored = Settings::imagePreviewPlacement();
    // A coordinate missing from the settings keeps its present value; the size below works the
    // same way.
    if (stored.x || stored.y)
        moveFrameTo(
            QPoint(stored.x ? twipsToPixels(*stored.x) : x(), stored.y ? twipsToPixels(*stored.y) : y()));
    if (stored.w || stored.h)
        resize(stored.w ? twipsToPixels(*stored.w) : width(), stored.h ? twipsToPixels(*stored.h) : height());
    fillList(m_cmbZoom, previewZoomItems().join(u'|'), 1);
    // An index beyond the end of the list is ignored and the selection stays as fillList left it.
    if (stored.zoom && *stored.zoom < m_cmbZoom->count())
        m_cmbZoom->setCurrentIndex(*stored.zoom);
    // The scroll bars take their stored values once the first picture gives them a range.
    m_scrollH->setProperty("storedValue", stored.scrollH.value_or(0));
    m_scrollV->setProperty("storedValue", stored.scrollV.value_or(0));
}

void frmPreview::formActivate()
{
    if (!isFirstActivation())
        return;
    if (m_blnOpening && m_hooks.selectedKey) {
        const QString key = m_hooks.selectedKey();
        if (!key.isEmpty())
            loadPreviewImage(key);
    }
    // Cleared even when no row is selected or the file could not be read, so later resizes and
    // zoom choices take effect.
    m_blnOpening = false;
}

void frmPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmPreview::Form_Resize()
{
    if (!m_blnOpening)
        loadPreviewImage(QStringLiteral("%NO%"));
}

void frmPreview::cmbZoom_Click()
{
    if (!m_blnOpening)
        loadPreviewImage(QStringLiteral("%NO%"));
}

void frmPreview::loadPreviewImage(const QString& strImgFile)
{
    if (strImgFile != u"%NO%") {
        QImageReader reader(strImgFile);
        reader.setAutoTransform(true);
        // Reading into a local image means that a failed read returns with the shown picture, its
        // geometry and the scroll bars untouched.
        QImage loaded;
        if (!reader.read(&loaded) || loaded.isNull())
            return;
        m_picture = std::move(loaded);
        m_imgTemp->resize(m_picture.size());
    }
    // The display area is laid out by the window's layout before the picture is placed.
    if (layout())
        layout()->activate();
    const std::optional<PreviewLayout> placed
        = previewLayout(m_picture.size(), QRect(QPoint(0, 0), m_framePreview->size()),
            m_cmbZoom->currentText(), m_scrollH->value(), m_scrollV->value());
    if (!placed)
        return;
    m_imgPreview->setGeometry(placed->picture);
    for (auto [bar, enabled, maximum] :
        {std::tuple {m_scrollV, placed->verticalScroll, placed->verticalMaximum},
            std::tuple {m_scrollH, placed->horizontalScroll, placed->horizontalMaximum}}) {
        const QVariant stored = bar->property("storedValue");
        // Changing the maximum can clamp the value and emit valueChanged while only one bar is set
        // up; the handlers are called after the loop instead.
        QSignalBlocker quiet(bar);
        bar->setEnabled(enabled);
        // The maximum has to come before the value: with a stored value of 250 and a new maximum
        // of 400, a bar still at Qt's default maximum of 99 would cut 250 to 99.
        if (enabled)
            bar->setMaximum(maximum);
        // A stored value is used once and then removed. While its bar is disabled it stays
        // pending, until a picture or zoom needs that bar.
        if (stored.isValid() && enabled) {
            bar->setValue(stored.toInt());
            bar->setProperty("storedValue", QVariant());
        }
    }
    // The geometry set above was worked out from the earlier bar values, so a clamped or restored
    // value reaches the canvas only through these calls.
    if (placed->verticalScroll)
        scrollV_Change();
    if (placed->horizontalScroll)
        scrollH_Change();
    // A new picture of the same size leaves the geometry unchanged, which by itself would cause no
    // repaint.
    m_imgPreview->update();
}

void frmPreview::scrollV_Change()
{
    // A value of 120 puts the canvas's top edge at -120, hiding its first 120 pixel rows. With the
    // bar disabled, the position from previewLayout stands.
    if (m_scrollV->isEnabled())
        m_imgPreview->move(m_imgPreview->x(), -m_scrollV->value());
}

void frmPreview::scrollH_Change()
{
    if (m_scrollH->isEnabled())
        m_imgPreview->move(-m_scrollH->value(), m_imgPreview->y());
}

void frmPreview::formUnload()
{
    Settings::ImagePreviewPlacement placement;
    const QPoint place = framePlace();
    placement.x = pixelsToTwips(place.x());
    placement.y = pixelsToTwips(place.y());
    placement.w = pixelsToTwips(width());
    placement.h = pixelsToTwips(height());
    placement.zoom = m_cmbZoom->currentIndex();
    placement.scrollH = m_scrollH->value();
    placement.scrollV = m_scrollV->value();
    // A settings file that refuses the values does not keep the window open.
    static_cast<void>(Settings::setImagePreviewPlacement(placement));
    // Called last, once the placement has been handed to the settings.
    if (m_hooks.closed)
        m_hooks.closed();
}

} // namespace kalvo
