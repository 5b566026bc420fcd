/*
 * Builds the main window's toolbars and the pictures on their buttons. A button's key ties the
 * parts together: addButton stores it as a property, uses it as the first text and passes it to
 * buttonIcon, which takes a theme icon, else a drawn sign, else a picture of the widget style.
 * Drop-down buttons also get a menu, and their tag records the chosen item's key. Gaps and
 * embedded widgets sit in the same bars but are marked as placeholders. The main and script
 * toolbars are built together, with the main one first, and the left one by its own method.
 */
#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QWidgetAction>

#include "platform/ui/ControlRegistry.h"
#include "platform/ui/palette_ink.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// buttonIcon tries the theme name first, then the sign, then the fallback, so an entry with a sign
// never reaches its fallback. An empty theme name skips the first step.
struct ButtonPicture {
    const char* theme;
    QStyle::StandardPixmap fallback;
    // A sign drawn as the picture where the theme has none: the style's pictures hold
    // nothing that means "case", "extension" or "numbering".
    const char16_t* sign = nullptr;
    // Read only together with a sign, so entries without one leave it at 0.
    QRgb colour = 0;
};

// The shared colour of the rename signs, and only a starting point, since it passes through
// readableInk before drawing.
constexpr QRgb Ink = qRgb(0x20, 0x40, 0x80);

// The picture of each button key: a freedesktop icon name, and a picture shipped with the
// program where the desktop theme has none, so that every button shows what it does.
ButtonPicture pictureOf(const QString& key)
{
    // Built on the first call and kept from then on. The signs are string literals, so the
    // pointers in returned copies stay valid. One key gives one picture, so "DelList" looks the
    // same on both toolbars that have it.
    static const QHash<QString, ButtonPicture> pictures {
        {"OpenFile", {"document-open", QStyle::SP_DialogOpenButton}},
        {"DelList", {"list-remove", QStyle::SP_FileIcon, u"\u2212", qRgb(0xB0, 0x20, 0x20)}},
        {"TakeChanges", {"document-save", QStyle::SP_DialogApplyButton, u"\u2714", qRgb(0x10, 0x80, 0x20)}},
        {"RejectChanges", {"edit-clear", QStyle::SP_DialogCancelButton, u"\u2718", qRgb(0xC0, 0x20, 0x20)}},
        {"Undo", {"edit-undo", QStyle::SP_ArrowBack}},
        {"Rename01", {"", QStyle::SP_FileIcon, u"123", Ink}},
        {"Rename02", {"", QStyle::SP_FileIcon, u"#1", Ink}},
        {"Rename03", {"", QStyle::SP_FileIcon, u".ext", Ink}},
        {"Rename04", {"format-text-uppercase", QStyle::SP_FileIcon, u"Aa", Ink}},
        {"Rename05", {"", QStyle::SP_FileIcon, u"[a]", Ink}},
        {"Rename06", {"edit-find-replace", QStyle::SP_FileIcon, u"a\u2192b", Ink}},
        {"Rename07", {"", QStyle::SP_FileIcon, u"a+b", Ink}},
        {"Rename08", {"", QStyle::SP_FileIcon, u"\u21C4", Ink}},
        {"Rename09", {"x-office-calendar", QStyle::SP_FileIcon, u"31", Ink}},
        {"Rename10", {"", QStyle::SP_FileIcon, u"ab\u2026", Ink}},
        {"Rename99", {"", QStyle::SP_FileIcon, u"<N>", Ink}},
        {"ImgPreview", {"image-x-generic", QStyle::SP_DesktopIcon}},
        {"Options", {"preferences-system", QStyle::SP_ComputerIcon}},
        {"EditMan", {"document-edit", QStyle::SP_FileLinkIcon}},
        {"Properties", {"document-properties", QStyle::SP_MessageBoxInformation}},
        {"CancelAction", {"process-stop", QStyle::SP_BrowserStop}},
        {"StartRecordScript", {"media-record", QStyle::SP_MediaPlay}},
        {"StopRecordScript", {"media-playback-stop", QStyle::SP_MediaStop}},
        {"StartRunScript", {"system-run", QStyle::SP_MediaSeekForward}},
        {"RunSelectedScript", {"media-playback-start", QStyle::SP_MediaSkipForward}},
    };
    // An unknown key gets the style's plain file picture instead of an empty icon.
    return pictures.value(key, {"", QStyle::SP_FileIcon});
}

// A sign in bold, as large as fits the picture, drawn each time it is shown: its ink is the
// designed colour made readable on the toolbar in the palette of the moment, so the picture
// follows a change of the desktop's theme.
class DrawnSign final : public QIconEngine {
public:
    DrawnSign(QString sign, QRgb colour)
        : m_sign(std::move(sign))
        , m_colour(colour)
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Painting goes through pixmap(), so a disabled button gets the same treatment on either
        // route.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The picture is a square on the shorter side. The minimum of 1 avoids an empty pixmap, on
        // which a painter cannot start.
        const int side = std::max(1, std::min(size.width(), size.height()));
        QPixmap picture(side, side);
        // A new pixmap has undefined content, so it is cleared before anything is drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(side);
        const int width = QFontMetrics(font).horizontalAdvance(m_sign);
        // Too wide a sign is scaled down in proportion: with a side of 32 and a measured width of
        // 64 the font becomes 32 * 32 / 64 = 16 pixels high. The lower limit is a quarter of the
        // side, 4 pixels for a side of 16, so a very long sign may still be wider than the
        // picture.
        if (width > side)
            font.setPixelSize(std::max(8 * side / DesignSide, side * side / width));
        painter.setFont(font);
        const QPalette palette = QApplication::palette();
        // The ink is chosen against both the window and the button colour of the current palette.
        painter.setPen(readableInk(
            QColor(m_colour), {palette.color(QPalette::Window), palette.color(QPalette::Button)}));
        painter.drawText(picture.rect(), Qt::AlignCenter, m_sign);
        // Painting ends before the picture is handed to the style or returned.
        painter.end();
        // The style derives the disabled, active and selected looks from the finished normal
        // picture.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = palette;
            return qApp->style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Reports the square that pixmap() draws, so a wide request is not answered with a wide
        // size.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    // The sign and colour are the engine's whole state, so a new engine made from them is a full
    // copy, owned by the caller.
    QIconEngine* clone() const override { return new DrawnSign(m_sign, m_colour); }

private:
    // The picture size the smallest font is measured against: 8 pixels at a side of 32, less in
    // proportion for smaller pictures.
    static constexpr int DesignSide = 32;
    QString m_sign;
    QRgb m_colour;
};

QIcon buttonIcon(const QString& key)
{
    const ButtonPicture picture = pictureOf(key);
    const QString theme = QString::fromLatin1(picture.theme);
    // The theme is asked first whether it has the icon; otherwise an empty icon could be returned
    // and the sign would never get its turn.
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    // The QIcon takes ownership of the engine.
    if (picture.sign)
        return QIcon(new DrawnSign(QString::fromUtf16(picture.sign), picture.colour));
    return qApp->style()->standardIcon(picture.fallback);
}

} // namespace

QAction* frmMain::addButton(QToolBar* bar, const QString& key, int style)
{
    // The bar owns the action, and the key serves as its text until a caption is set.
    auto* button = new QAction(buttonIcon(key), key, bar);
    button->setProperty("key", key);
    button->setProperty("buttonStyle", style);
    if (static_cast<ToolButtonStyle>(style) == ToolButtonStyle::Check)
        button->setCheckable(true);
    // The menu starts empty and is filled by addDropDownItems. The window is its parent, because
    // setMenu() does not take ownership.
    if (static_cast<ToolButtonStyle>(style) == ToolButtonStyle::DropDown)
        button->setMenu(new QMenu(this));
    bar->addAction(button);
    return button;
}

void frmMain::addGap(QToolBar* bar, int twips)
{
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(twipsToPixels(twips));
    // The bar wraps the empty widget in an action of its own. The placeholder mark tells it apart
    // from a real button.
    QAction* placeholder = bar->addWidget(gap);
    placeholder->setProperty("buttonStyle", static_cast<int>(ToolButtonStyle::Placeholder));
}

void frmMain::addDropDownItems(QAction* button, const QStringList& keys)
{
    // The button must have been made with the DropDown style, otherwise it has no menu to add to.
    // Each item shows its key as text at first, and its "key" property is what setDropDownToolTip
    // compares with the button's tag.
    for (const QString& key : keys) {
        QAction* item = button->menu()->addAction(key);
        item->setProperty("key", key);
    }
    // The button's Tag holds the key of the item chosen last; the first at design.
    setControlTag(button, keys.value(0));
}

void frmMain::buildMainToolbar()
{
    m_btnBarMain = new QToolBar(this);
    addControl(m_btnBarMain, QStringLiteral("BtnBarMain"));
    m_btnBarMain->setMovable(false);
    // Small pictures, so that every button and the apply scope fit the window's minimum width.
    m_btnBarMain->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_btnBarMain);
    constexpr int DropDown = static_cast<int>(ToolButtonStyle::DropDown);
    // The digit ending each item key is the style number that saveAlwaysSettings reads from the
    // tag.
    addDropDownItems(
        addButton(m_btnBarMain, QStringLiteral("OpenFile"), DropDown), {"OpenFile1", "OpenFile2"});
    addDropDownItems(addButton(m_btnBarMain, QStringLiteral("DelList"), DropDown),
        {"DelList1", "DelList2", "DelList3", "DelList4", "DelList5"});
    addGap(m_btnBarMain, 170);
    addDropDownItems(
        addButton(m_btnBarMain, QStringLiteral("TakeChanges"), DropDown), {"TakeChanges1", "TakeChanges2"});
    addButton(m_btnBarMain, QStringLiteral("RejectChanges"));
    addButton(m_btnBarMain, QStringLiteral("Undo"));
    addGap(m_btnBarMain, 170);
    // The order in this list is the order on screen, so "Rename09" stands between "Rename02" and
    // "Rename03".
    for (const char* key : {"Rename01", "Rename02", "Rename09", "Rename03", "Rename04", "Rename05",
             "Rename06", "Rename07", "Rename08", "Rename10"})
        addButton(m_btnBarMain, QString::fromLatin1(key));
    addGap(m_btnBarMain, 170);
    addButton(m_btnBarMain, QStringLiteral("Rename99"));
    addGap(m_btnBarMain, 30);
    m_lstApplyTo = new QComboBox(m_btnBarMain);
    addControl(m_lstApplyTo, QStringLiteral("lstApplyTo"));
    m_lstApplyTo->setMinimumWidth(twipsToPixels(2055));
    // The scope list starts empty and disabled; setLngalt fills in its texts.
    m_lstApplyTo->setEnabled(false);
    QAction* room = m_btnBarMain->addWidget(m_lstApplyTo);
    room->setProperty("buttonStyle", static_cast<int>(ToolButtonStyle::Placeholder));
    addGap(m_btnBarMain, 200);
    // Checkable because the button mirrors the preview's menu entry; showImagePreview sets its
    // state.
    addButton(m_btnBarMain, QStringLiteral("ImgPreview"), static_cast<int>(ToolButtonStyle::Check));
    addButton(m_btnBarMain, QStringLiteral("Options"));
}

void frmMain::buildScriptToolbar()
{
    // The break puts this bar on a line of its own below the main one, which must therefore have
    // been added before.
    addToolBarBreak(Qt::TopToolBarArea);
    m_btnbarScript = new QToolBar(this);
    addControl(m_btnbarScript, QStringLiteral("btnbarScript"));
    m_btnbarScript->setMovable(false);
    m_btnbarScript->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_btnbarScript);
    addGap(m_btnbarScript, 15);
    addButton(m_btnbarScript, QStringLiteral("StartRecordScript"));
    // Recording has not begun when the bar is built, so there is nothing to stop.
    addButton(m_btnbarScript, QStringLiteral("StopRecordScript"))->setEnabled(false);
    addGap(m_btnbarScript, 170);
    addButton(m_btnbarScript, QStringLiteral("StartRunScript"));
    auto* frame = new QWidget(m_btnbarScript);
    addControl(frame, QStringLiteral("frameSelectedScript"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(twipsToPixels(800), 0, twipsToPixels(600), 0);
    m_lblSelectedScript = new QLabel(frame);
    addControl(m_lblSelectedScript, QStringLiteral("lblSelectedScript"));
    // It shows the name a script was saved under, as it was typed.
    m_lblSelectedScript->setTextFormat(Qt::PlainText);
    m_lblSelectedScript->setFrameShape(QFrame::Panel);
    m_lblSelectedScript->setFrameShadow(QFrame::Sunken);
    m_lblSelectedScript->setFixedWidth(twipsToPixels(3615));
    // A label does not fill its background by default. With filling on and the Base role it looks
    // like an entry field.
    m_lblSelectedScript->setAutoFillBackground(true);
    m_lblSelectedScript->setBackgroundRole(QPalette::Base);
    layout->addWidget(m_lblSelectedScript);
    QAction* room = m_btnbarScript->addWidget(frame);
    room->setProperty("buttonStyle", static_cast<int>(ToolButtonStyle::Placeholder));
    QAction* run = addButton(
        m_btnbarScript, QStringLiteral("RunSelectedScript"), static_cast<int>(ToolButtonStyle::DropDown));
    // No items are added here and no script is chosen yet, so the tag starts empty.
    setControlTag(run, QString());
}

void frmMain::buildLeftToolbar()
{
    m_btnBarLeft = new QToolBar(this);
    addControl(m_btnBarLeft, QStringLiteral("btnBarLeft"));
    // The bar is not given to a toolbar area here, so its direction is set by hand.
    m_btnBarLeft->setOrientation(Qt::Vertical);
    m_btnBarLeft->setIconSize(QSize(16, 16));
    // All four buttons start disabled, and their place in the list is their place on the bar.
    for (const char* key : {"EditMan", "DelList", "Properties", "CancelAction"})
        addButton(m_btnBarLeft, QString::fromLatin1(key))->setEnabled(false);
}

void frmMain::buildToolbars()
{
    // The main toolbar comes first because the script toolbar starts with a line break after it.
    buildMainToolbar();
    buildScriptToolbar();
    // Both toolbars are hidden at design; the stored settings show them.
    m_btnBarMain->setVisible(false);
    m_btnbarScript->setVisible(false);
}

} // namespace kalvo
