/*
 * Lets the user edit the new name of one row of a FileListStore in a small modal dialog.
 * showEditMan hands over the store and a refresh callback, puts the row's one-based position in
 * the window's tag, and blocks in exec until the window closes. rowIndex turns that tag back into
 * a checked index, which formActivate uses to fill the box and acceptName to write the text back.
 * The store and tag must therefore be set before exec.
 */
#include "engine/ui/frmEditMan.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"
#include "core/text_helpers.h"
#include "filelist/FileListStore.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// A typed character that no file name may hold on the systems users exchange files with.
bool refusesTypedText(const QString& text)
{
    // Keys that produce no text, such as the arrows, must pass, so empty text is never refused.
    return !text.isEmpty() && removeInvalidChars(text) != text;
}

bool isBlank(const QString& text)
{
    // Empty text counts as blank too, since all_of is true for an empty range; a tab does not
    // count.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

} // namespace

frmEditMan::frmEditMan()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmEditMan"))
{
    setModal(true);
    buildControls();
    // The height comes from the layout, so buildControls has to run first.
    setFixedSize(twipsToPixels(7200), sizeHint().height());
}

void frmEditMan::buildControls()
{
    auto* lbl1 = addControl(new QLabel(this), "lbl1");
    setControlTag(lbl1, QStringLiteral("lblName|FrmOpen"));
    m_txtFileName = addControl(new QLineEdit(this), "txtFileName");
    m_txtFileName->installEventFilter(this);
    lbl1->setBuddy(m_txtFileName);

    auto* cmdOK = addControl(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // The buttons carry their pictures in the window itself, not through the dressing of
    // the standard buttons.
    cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(cmdOK, &QPushButton::clicked, this, [this] { acceptName(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addWidget(m_txtFileName);
    layout->addLayout(buttons);
}

void frmEditMan::setList(FileListStore& store, std::function<void()> refreshPreview)
{
    // The store is borrowed, not owned, and must outlive its use here.
    m_store = &store;
    m_refreshPreview = std::move(refreshPreview);
}

void frmEditMan::formLoad()
{
    setLanguage(*this);
}

int frmEditMan::rowIndex() const
{
    bool isNumber = false;
    const int position = tag().toInt(&isNumber);
    // With five rows, tag "5" gives index 4, while "0", "6" or a tag that is no number gives -1.
    if (!m_store || !isNumber || position < 1 || position > m_store->rowCount())
        return -1;
    return position - 1;
}

void frmEditMan::formActivate()
{
    const int index = rowIndex();
    m_txtFileName->setText(index < 0 ? QString() : m_store->row(index).newName());
    m_txtFileName->setFocus();
}

void frmEditMan::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // A dialog that opens selects the whole text of its focused box; here the caret stands
    // after the last character instead, so that typing adds to the name.
    if (visible) {
        m_txtFileName->deselect();
        m_txtFileName->setCursorPosition(int(m_txtFileName->text().size()));
    }
}

bool frmEditMan::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key press, so the line edit never receives the refused
    // character.
    if (watched == m_txtFileName && event->type() == QEvent::KeyPress
        && refusesTypedText(static_cast<QKeyEvent*>(event)->text()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmEditMan::acceptName()
{
    const int index = rowIndex();
    const QString name = m_txtFileName->text();
    // A blank name or a row that is no longer valid leaves the store unchanged, yet the window
    // still closes.
    if (index >= 0 && !isBlank(name)) {
        m_store->setText(index, SubItem::NewName, name);
        if (m_refreshPreview)
            m_refreshPreview();
    }
    unload();
}

void frmEditMan::reject()
{
    // Escape takes the same way out as Cancel, discarding the typed text.
    unload();
}

void showEditMan(FileListStore& store, int row, std::function<void()> refreshPreview, QWidget* owner)
{
    if (row < 0 || row >= store.rowCount())
        return;
    auto& window = FormLoader::load<frmEditMan>();
    // The flags are passed again because setParent without them would turn the dialog into a child
    // embedded in its owner.
    if (owner)
        window.setParent(owner, window.windowFlags());
    window.setList(store, std::move(refreshPreview));
    window.setTag(QString::number(row + 1));
    window.exec();
    FormLoader::unload<frmEditMan>();
}

} // namespace kalvo
