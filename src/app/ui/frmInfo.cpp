#include "app/ui/frmInfo.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/product.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/frmStart.h"
#include "app/ui/identity_widgets.h"
#include "app/ui/translate_window.h"
#include "platform/ui/shell_services.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// The colour is set in the label's own palette, where it takes precedence over the dark ink that
// paintGradient puts into the window's palette and the children inherit.
QLabel* colouredLabel(QWidget* parent, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Texts beside each other keep 200 twips between them.
constexpr int TextGap = twipsToPixels(200);

} // namespace

frmInfo::frmInfo()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmInfo"))
{
    // The size is fixed before anything is drawn, so the gradient painted in formLoad already
    // fits.
    setFixedSize(twipsToPixels(6372), twipsToPixels(4800));
    buildControls();
}

void frmInfo::buildControls()
{
    auto* picIcon = addControl(new QLabel(this), "picIcon");
    picIcon->setPixmap(
        QPixmap(programIconPath()).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_lblProductName = addControl(colouredLabel(this, identityFont(26.4, true), Qt::red), "lblProductName");
    m_lblVers = addControl(colouredLabel(this, identityFont(12, true), Qt::red), "lblVers");
    m_lblBuild = addControl(colouredLabel(this, identityFont(9, false), Qt::black), "lblBuild");
    auto* lblExpress = addControl(colouredLabel(this, identityFont(12, false), Qt::black), "lblExpress");
    setControlTag(lblExpress, QStringLiteral("lblExpress|FrmStart"));
    lblExpress->setWordWrap(true);
    m_lblCopy = addControl(colouredLabel(this, identityFont(11.4, true), Qt::blue), "lblCopy");
    auto* lblWebLink = addControl(colouredLabel(this, identityFont(10, false), Qt::black), "lblWebLink");
    m_label1 = addControl(colouredLabel(this, identityFont(14.4, true, true), Qt::blue), "Label1");
    m_label1->setText(MakerWebAddress.toString());
    m_label1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse events are routed through eventFilter, which
    // recognises the label by the m_label1 pointer.
    m_label1->installEventFilter(this);
    auto* cmdOk = addControl(new QPushButton(QStringLiteral("OK"), this), "cmdOk");
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, [this] { unload(); });

    // The three labels have different font sizes (26.4, 12 and 9); aligning them at the bottom
    // lets them read as one line, and the stretch keeps them to the left.
    auto* title = new QHBoxLayout;
    title->setSpacing(TextGap);
    title->addWidget(m_lblProductName, 0, Qt::AlignBottom);
    title->addWidget(m_lblVers, 0, Qt::AlignBottom);
    title->addWidget(m_lblBuild, 0, Qt::AlignBottom);
    title->addStretch();

    auto* texts = new QVBoxLayout;
    texts->addLayout(title);
    texts->addWidget(lblExpress);
    texts->addSpacing(8);
    texts->addWidget(m_lblCopy);
    texts->addStretch();
    texts->addWidget(lblWebLink);
    texts->addWidget(m_label1);

    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    // The stretch factor gives the texts all the width the icon leaves, which the wrapping
    // lblExpress needs.
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(identityLine(this, Qt::Horizontal, 1, Qt::white));
    // Spacing applies to the whole layout, not just to what is added afterwards, so the white and
    // the grey line also stand 6 pixels apart.
    layout->setSpacing(6);
    layout->addWidget(identityLine(this, Qt::Horizontal, 1, QColor(0x80, 0x80, 0x80)));
    layout->addLayout(buttons);
}

void frmInfo::formLoad()
{
    // Translating comes first, so that it cannot replace the product texts set below.
    setLanguage(*this);
    m_lblProductName->setText(ProductName.toString());
    m_lblVers->setText(versionLine());
    // Pads the build number with zeros to four digits: 57 becomes "(Build 0057)", while a longer
    // number is shown in full.
    m_lblBuild->setText(QStringLiteral("(Build %1)").arg(KALVO_VERSION_BUILD, 4, 10, QChar(u'0')));
    m_lblCopy->setText(LegalCopyright.toString());
    paintGradient(this, GradientBlue, GradientWhite);
}

bool frmInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling of this release, so the label does not get it as well.
    // Every other event goes on to QDialog.
    if (watched == m_label1 && event->type() == QEvent::MouseButtonRelease) {
        shellOpen(MakerWebAddress.toString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void showAboutWindow(QWidget* owner)
{
    auto& about = FormLoader::load<frmInfo>();
    // Passing the current flags keeps this a window of its own; setParent alone would clear them
    // and embed it in the owner.
    if (owner)
        about.setParent(owner, about.windowFlags());
    about.exec();
    FormLoader::unload<frmInfo>();
}

} // namespace kalvo
