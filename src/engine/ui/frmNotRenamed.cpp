/*
 * Shows the failures of a rename run as a numbered list and, on request, takes the rows that were
 * renamed out of the main list. showNotRenamed drives it: it loads the window, hands over the
 * store and the report through fill, runs the window modally and returns how far the store's row
 * count dropped. The keys of the renamed rows wait in a hidden list widget until OK is pressed.
 * Cancel and closing the window leave both the store and the saved option as they were.
 */
#include "engine/ui/frmNotRenamed.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/control_values.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/translate_window.h"
#include "engine/rename_report.h"
#include "engine/rename_run.h"
#include "filelist/FileListStore.h"
#include "platform/ui/plain_tooltip.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Loading and saving must name the same section, or the remembered option is not found again.
const QString SettingsSection = QStringLiteral("frmNotRenamed");

QString messagesText(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

} // namespace

frmNotRenamed::frmNotRenamed()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmNotRenamed"))
{
    setModal(true);
    buildControls();
    // fitToMessages later replaces the width only; this height stays in force.
    setFixedSize(twipsToPixels(9600), twipsToPixels(4800));
}

void frmNotRenamed::buildControls()
{
    m_lstNotRenamed = addControl(new QTreeWidget(this), "lstNotRenamed");
    m_lstNotRenamed->setColumnCount(2);
    m_lstNotRenamed->setHeaderHidden(true);
    m_lstNotRenamed->setRootIsDecorated(false);
    // The messages wrap within the list instead of running off to its right.
    m_lstNotRenamed->header()->setStretchLastSection(true);
    m_lstNotRenamed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstNotRenamed->setWordWrap(true);
    m_lstNotRenamed->setColumnWidth(0, twipsToPixels(500));

    // Never shown or put in a layout: it only carries the keys from fill to acceptChoice.
    m_lstRenamed = addControl(new QListWidget(this), "lstRenamed");
    m_lstRenamed->hide();

    auto* lblSelAction = addControl(new QLabel(this), "lblSelAction");
    auto* frame1 = addControl(new QFrame(this), "Frame1");
    // Both options have frame1 as their parent, which makes Qt treat them as one exclusive pair.
    // With no stored choice, this default lets OK leave the main list alone.
    auto* optNoAction = addControl(new QRadioButton(frame1), "optNoAction");
    optNoAction->setChecked(true);
    m_optRemoveRenamed = addControl(new QRadioButton(frame1), "optRemoveRenamed");
    auto* options = new QVBoxLayout(frame1);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(optNoAction);
    options->addWidget(m_optRemoveRenamed);

    auto* cmdOK = addControl(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    connect(cmdOK, &QPushButton::clicked, this, [this] { acceptChoice(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });

    auto* choice = new QHBoxLayout;
    choice->addWidget(lblSelAction, 0, Qt::AlignTop);
    choice->addWidget(frame1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lstNotRenamed, 1);
    layout->addLayout(choice);
    layout->addLayout(buttons);
}

void frmNotRenamed::formLoad()
{
    setLanguage(*this);
    loadControlValues(*this, SettingsSection, ValuesPlace::Settings);
    setStandardButtons(*this);
}

void frmNotRenamed::fill(FileListStore& store, const RenameReport& report)
{
    m_store = &store;
    // A second call replaces the former rows instead of adding to them, and the numbers start
    // again at 1.
    m_lstNotRenamed->clear();
    m_lstRenamed->clear();
    int number = 0;
    for (const RenameFailure& failure : report.failures) {
        auto* entry = new QTreeWidgetItem(m_lstNotRenamed);
        entry->setText(0, QString::number(++number));
        const QString message = notRenamedMessage(failure, messagesText);
        entry->setText(1, message);
        entry->setToolTip(1, plainToolTip(message));
    }
    m_lstRenamed->addItems(report.renamedKeys);
    // Measures the texts just added, so it has to come after the loop.
    fitToMessages();
}

// Widens the window so that the longest message reads on one line, as far as the screen
// allows; what is longer still wraps.
void frmNotRenamed::fitToMessages()
{
    const QFontMetrics metrics = m_lstNotRenamed->fontMetrics();
    int longest = 0;
    for (int i = 0; i < m_lstNotRenamed->topLevelItemCount(); ++i)
        longest = qMax(longest, metrics.horizontalAdvance(m_lstNotRenamed->topLevelItem(i)->text(1)));
    // The list's frame, the number column, the item margins and the vertical scroll bar.
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * m_lstNotRenamed->frameWidth()
        + m_lstNotRenamed->columnWidth(0) + 4 * metrics.averageCharWidth()
        + m_lstNotRenamed->verticalScrollBar()->sizeHint().width();
    // Suppose the minimum is 640 pixels, the longest message 900 and the chrome 100. On a screen
    // 1920 wide the limit is 1728, so the window gets 1000 and the message fits its column of 900.
    // On a screen 1000 wide it is cut to 900, the column is 800 and the message wraps. On one 600
    // wide the limit of 540 loses to the minimum applied afterwards, and the window stays at 640.
    int wanted = qMax(twipsToPixels(9600), longest + chrome);
    if (const QScreen* shown = screen())
        wanted = qMin(wanted, shown->availableGeometry().width() * 9 / 10);
    const int width = qMax(wanted, twipsToPixels(9600));
    setFixedWidth(width);
    // Each row is as high as its message wrapped to the message column.
    const int column = width - chrome;
    for (int i = 0; i < m_lstNotRenamed->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = m_lstNotRenamed->topLevelItem(i);
        // The height of 1 << 20 is just room to wrap into; only the height of the returned
        // rectangle is used. Wrapping anywhere breaks even a long path without spaces.
        const QRect wrapped = metrics.boundingRect(
            QRect(0, 0, column, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, entry->text(1));
        entry->setSizeHint(1, QSize(column, wrapped.height() + metrics.descent()));
    }
}

void frmNotRenamed::acceptChoice()
{
    // m_store is null until fill has run.
    if (m_optRemoveRenamed->isChecked() && m_store) {
        QStringList keys;
        for (int i = 0; i < m_lstRenamed->count(); ++i)
            keys.push_back(m_lstRenamed->item(i)->text());
        removeRenamedRows(*m_store, keys);
    }
    // The choice is a convenience: a settings file that cannot be written costs the user
    // nothing but the remembered option, so it is not worth a message after a rename run.
    static_cast<void>(saveControlValues(*this, SettingsSection, ValuesPlace::Settings));
    unload();
}

void frmNotRenamed::reject()
{
    // QDialog sends Escape and the title bar's close button here; its own version would only hide
    // the window.
    unload();
}

int showNotRenamed(FileListStore& store, const RenameReport& report, QWidget* owner)
{
    if (!report.hasFailures())
        return 0;
    auto& window = FormLoader::load<frmNotRenamed>();
    // setParent without flags would turn the dialog into a child widget drawn inside the owner, so
    // its window flags are passed along.
    if (owner)
        window.setParent(owner, window.windowFlags());
    window.fill(store, report);
    // Taken before the window runs: 120 rows now and 115 after OK give 5, while Cancel gives 0.
    const int before = store.rowCount();
    // The window unloads itself when it closes; it is not touched after exec returns.
    window.exec();
    FormLoader::unload<frmNotRenamed>();
    return before - store.rowCount();
}

} // namespace kalvo
