#include "app/ui/frmStart.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/product.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/identity_widgets.h"
#include "app/ui/translate_window.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// The colour is set through a copy of the label's palette, so it holds for the text alone and
// leaves the other colours as they are.
QLabel* identityLabel(QWidget* parent, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

QString versionLine()
{
    return QStringLiteral("Version ") + appState().strVersion;
}

frmStart::frmStart()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Form(this, QStringLiteral("frmStart"))
{
    setFixedSize(twipsToPixels(5196), twipsToPixels(5592));
    buildControls();
}

void frmStart::buildControls()
{
    auto* frame = new QGridLayout;
    frame->setSpacing(0);
    const QColor grey(0xC0, 0xC0, 0xC0);
    // Black above and to the left, grey below and to the right make the frame look sunken. The
    // lines fill the border cells of a grid of three by three, and the texts go into the middle
    // cell.
    frame->addWidget(identityLine(this, Qt::Horizontal, 2, Qt::black), 0, 0, 1, 3);
    frame->addWidget(identityLine(this, Qt::Vertical, 2, Qt::black), 1, 0);
    frame->addWidget(identityLine(this, Qt::Vertical, 2, grey), 1, 2);
    frame->addWidget(identityLine(this, Qt::Horizontal, 2, grey), 2, 0, 1, 3);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(12, 16, 12, 16);
    m_lblProductName = addControl(identityLabel(this, identityFont(30, true), Qt::red), "lblProductName");
    auto* lblExpress = addControl(identityLabel(this, identityFont(10.8, false), Qt::black), "lblExpress");
    m_lblVers = addControl(identityLabel(this, identityFont(12, true), Qt::red), "lblVers");
    m_lblCopy = addControl(identityLabel(this, identityFont(9, true), Qt::blue), "lblCopy");
    texts->addWidget(m_lblProductName);
    texts->addWidget(lblExpress);
    texts->addStretch();
    texts->addWidget(m_lblVers);
    texts->addWidget(m_lblCopy);
    frame->addLayout(texts, 1, 1);

    m_cmdOK = addControl(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    m_cmdOK->setDefault(true);
    // Stays hidden until formLoad has filled in the texts.
    m_cmdOK->setVisible(false);
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { unload(); });

    m_zeit1 = new QTimer(this);
    m_zeit1->setObjectName(QStringLiteral("Zeit1"));
    // One shot is enough, since the timer's only task is to unload the window. As a child of the
    // window it goes when the window does.
    m_zeit1->setSingleShot(true);
    connect(m_zeit1, &QTimer::timeout, this, [this] { unload(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(frame, 1);
    layout->addWidget(m_cmdOK, 0, Qt::AlignHCenter);
}

void frmStart::formLoad()
{
    setLanguage(*this);
    m_lblProductName->setText(ProductName.toString());
    m_lblVers->setText(versionLine());
    m_lblCopy->setText(LegalCopyright.toString());
    // In milliseconds, so the splash closes by itself after five seconds.
    m_zeit1->setInterval(5000);
    m_zeit1->start();
    m_cmdOK->setVisible(true);
    paintGradient(this, GradientBlue, GradientWhite);
}

void showSplashWindow(QWidget* owner)
{
    auto& splash = FormLoader::load<frmStart>();
    // Passing the flags on keeps the splash a window of its own; setParent without them would
    // place it inside the owner.
    if (owner)
        splash.setParent(owner, splash.windowFlags());
    // Not modal: the main window goes on loading the files of the command line while the
    // splash shows; its timer or OK unloads it.
    splash.show();
}

} // namespace kalvo
