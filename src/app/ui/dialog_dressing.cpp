#include "app/ui/dialog_dressing.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include "app/AppState.h"
#include "app/language.h"
#include "platform/ui/Form.h"
#include "platform/ui/windows_colors.h"

namespace kalvo {

namespace {

struct StandardButton {
    const char16_t* name;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
    const char16_t* toolTipKey;
};

constexpr StandardButton StandardButtons[] = {
    {u"cmdOK", "dialog-ok", QStyle::SP_DialogOkButton, u"cmdOKToolTip"},
    {u"cmdApply", "dialog-ok-apply", QStyle::SP_DialogApplyButton, u"cmdApplyToolTip"},
    {u"cmdBack", "go-previous", QStyle::SP_ArrowBack, u"cmdBackToolTip"},
    {u"cmdCancel", "dialog-cancel", QStyle::SP_DialogCancelButton, u"cmdCancelToolTip"},
    {u"cmdHelp", "help-contents", QStyle::SP_DialogHelpButton, u"cmdHelpToolTip"},
    {u"cmdNext", "go-next", QStyle::SP_ArrowForward, u"cmdNextToolTip"},
    {u"cmdSelFormat", "edit-select", QStyle::SP_FileDialogDetailedView, u"cmdSelFormat"},
};

} // namespace

void setStandardButtons(Form& form)
{
    QStyle* style = form.formWindow()->style();
    for (const StandardButton& standard : StandardButtons) {
        auto* button = form.controls().get<QAbstractButton>(QStringView(standard.name));
        if (!button)
            continue;
        button->setIcon(QIcon::fromTheme(
            QString::fromLatin1(standard.themeIcon), style->standardIcon(standard.fallback)));
        button->setToolTip(getLngText(QStringLiteral("Buttons"), QString::fromUtf16(standard.toolTipKey)));
    }
}

namespace {

void colourWidget(QWidget* widget, const QColor& back, const QColor* fore)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, back);
    if (fore) {
        palette.setColor(QPalette::WindowText, *fore);
        palette.setColor(QPalette::Text, *fore);
        palette.setColor(QPalette::ButtonText, *fore);
    }
    widget->setPalette(palette);
    // Buttons fill with their button colour by default: check boxes and option buttons
    // would sit on grey boxes inside the coloured dialog.
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

} // namespace

void setDialogColors(Form& form, std::int32_t backColor, std::int32_t foreColor)
{
    const QColor back = colorFromWindows(backColor == -1 ? appState().lngDlgBackColor : backColor);
    const QColor fore = colorFromWindows(foreColor == -1 ? appState().lngDlgForeColor : foreColor);
    colourWidget(form.formWindow(), back, nullptr);
    for (const ControlEntry& entry : form.controls().entries()) {
        const bool plain = entry.kind == ControlKind::Frame || entry.kind == ControlKind::CheckBox
            || entry.kind == ControlKind::Label || entry.kind == ControlKind::OptionButton;
        if (auto* widget = qobject_cast<QWidget*>(entry.object); plain && widget)
            colourWidget(widget, back, &fore);
    }
}

namespace {

// Rounds to the nearest value and a half to the even one (std::nearbyint in the default
// rounding mode), so that blends landing exactly between two values do not all lean upwards.
int channel(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

QRgb blend(const QColor& from, const QColor& to, double f)
{
    return qRgb(channel((to.red() - from.red()) * f + from.red()),
        channel((to.green() - from.green()) * f + from.green()),
        channel((to.blue() - from.blue()) * f + from.blue()));
}

} // namespace

QImage gradientImage(const QSize& size, std::int32_t color1, std::int32_t color2)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const QColor first = colorFromWindows(color1);
    const QColor second = colorFromWindows(color2);
    const double width = std::max(1, size.width() - 1);
    const double height = std::max(1, size.height() - 1);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // s runs from 0 in the top-left corner over 1 on the diagonal to 2 in the
            // bottom-right corner.
            const double s = x / width + y / height;
            line[x] = s <= 1.0 ? blend(first, second, s) : blend(first, second, 2.0 - s);
        }
    }
    return image;
}

namespace {

// The gradient is light in every desktop theme, so what is written straight on it (labels,
// the texts of check boxes, option buttons and frames) takes the dark ink of the light
// theme too: a dark theme's light text would vanish on it. Controls that fill their own
// background (buttons, text and list boxes) keep the theme's colours.
const QColor GradientInk(Qt::black);
const QColor GradientDisabledInk(190, 190, 190);

void applyGradient(QWidget* form, std::int32_t color1, std::int32_t color2)
{
    QPalette palette = form->palette();
    palette.setBrush(
        QPalette::Window, QBrush(QPixmap::fromImage(gradientImage(form->size(), color1, color2))));
    palette.setColor(QPalette::Active, QPalette::WindowText, GradientInk);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, GradientInk);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, GradientDisabledInk);
    form->setPalette(palette);
    form->setAutoFillBackground(true);
}

// Renews the gradient when the window is resized, so that the corners stay right.
class GradientKeeper final : public QObject {
public:
    GradientKeeper(QWidget* form, std::int32_t color1, std::int32_t color2)
        : QObject(form)
        , m_color1(color1)
        , m_color2(color2)
    {
        setObjectName(QStringLiteral("kalvoGradientKeeper"));
    }

    void setColors(std::int32_t color1, std::int32_t color2)
    {
        m_color1 = color1;
        m_color2 = color2;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            applyGradient(static_cast<QWidget*>(watched), m_color1, m_color2);
        return false;
    }

private:
    std::int32_t m_color1;
    std::int32_t m_color2;
};

} // namespace

void paintGradient(QWidget* form, std::int32_t color1, std::int32_t color2)
{
    auto* keeper = static_cast<GradientKeeper*>(
        form->findChild<QObject*>(QStringLiteral("kalvoGradientKeeper"), Qt::FindDirectChildrenOnly));
    if (keeper) {
        keeper->setColors(color1, color2);
    } else {
        keeper = new GradientKeeper(form, color1, color2);
        form->installEventFilter(keeper);
    }
    applyGradient(form, color1, color2);
}

} // namespace kalvo
