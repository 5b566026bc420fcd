/*
 * Checks for updates in two passes of one window: showUpdateCheck first opens it to ask the server
 * and, if an update is offered, loads it again to show the offers and download one. The tag and
 * the result pointers must be set before exec, because the first activation chooses the mode from
 * the tag. While m_working is set the window refuses to close, and Cancel stops the running fetch
 * instead. An installer path is handed back only after the size and signature checks have passed.
 */
#include "app/ui/frmAutoUpdate.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/language.h"
#include "app/product.h"
#include "app/settings_catalogue.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/translate_window.h"
#include "platform/Prompt.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

namespace {

QString message(const char* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromLatin1(key));
}

void tellUser(const QString& text)
{
    prompts().ask(PromptRequest {text, message("msgCapAttention"), PromptButtons::Ok, PromptIcon::Warning});
}

// Hidden at first: each mode shows just the labels it places in its layout, and the others must
// not appear in the window's corner.
QLabel* wrappingLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setVisible(false);
    return label;
}

// The window's height for its fixed width, its word-wrapped labels included.
int heightFor(QVBoxLayout* layout, int width)
{
    // Activating makes the layout recalculate before its size is read. The height of wrapped text
    // depends on the width, which the plain size hint does not take into account.
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

void removeIfThere(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// Tells why a fetch ended without its file, where that was the limits or the user; false
// for any other failure, which the caller words itself.
bool tellFetchOutcome(FetchOutcome outcome)
{
    switch (outcome) {
    case FetchOutcome::TooLarge:
        tellUser(message("msgUpdateTooLarge").arg(MaxInstallerMiB));
        return true;
    case FetchOutcome::TimedOut:
        tellUser(message("msgUpdateTimedOut"));
        return true;
    case FetchOutcome::Cancelled:
        tellUser(message("msgUpdateCancelled"));
        return true;
    // Fetched also returns false: cmdUpdate_Click relies on this to give its own message when both
    // files arrived but the signature did not verify.
    case FetchOutcome::Fetched:
    case FetchOutcome::Failed:
        break;
    }
    return false;
}

} // namespace

frmAutoUpdate::frmAutoUpdate()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmAutoUpdate"))
{
    buildControls();
}

// Creates the controls of both modes, but no layout: the tag that decides the mode is not yet set
// during construction.
void frmAutoUpdate::buildControls()
{
    m_lblProgress1 = addControl(wrappingLabel(this), "lblProgress1");
    m_lblProgress2 = addControl(wrappingLabel(this), "lblProgress2");
    m_cmdUpdate = addControl(new QPushButton(this), "cmdUpdate");
    m_lblUpdateInfo = addControl(wrappingLabel(this), "lblUpdateInfo");
    m_cmdOptUpdate = addControl(new QPushButton(this), "cmdOptUpdate");
    m_lblOptUpdateInfo = addControl(wrappingLabel(this), "lblOptUpdateInfo");
    // The offers' descriptions are the update server's words, shown as they came.
    for (QLabel* info : {m_lblUpdateInfo, m_lblOptUpdateInfo})
        info->setTextFormat(Qt::PlainText);
    m_cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    for (QPushButton* button : {m_cmdUpdate, m_cmdOptUpdate, m_cmdCancel}) {
        button->setVisible(false);
        // Push buttons in a QDialog are auto-default otherwise, and Enter could then start the
        // download.
        button->setAutoDefault(false);
    }
    connect(m_cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    // What the second download should do is left to a later version: it only shows.
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Has to be fixed before a mode measures its height, which is calculated for this width.
    setFixedWidth(twipsToPixels(6000));
}

void frmAutoUpdate::setOffers(const UpdateInfo& info)
{
    // The button is the only store for the address and the size; cmdUpdate_Click reads both back
    // from it. Call this before exec, since showResultsMode leaves out a button without a caption.
    auto offer = [](QPushButton* button, QLabel* label, const UpdateOffer& offer) {
        button->setText(offer.name);
        button->setToolTip(offer.url);
        setControlTag(button, offer.size);
        label->setText(offer.info);
    };
    offer(m_cmdUpdate, m_lblUpdateInfo, info.update);
    offer(m_cmdOptUpdate, m_lblOptUpdateInfo, info.optional);
}

void frmAutoUpdate::formActivate()
{
    // Later activations, such as returning from a message, must not build a second layout or start
    // another check.
    if (!isFirstActivation())
        return;
    const QString mode = tag().toLower();
    if (mode == u"check4updates")
        showCheckMode();
    else if (mode == u"showresults")
        showResultsMode();
}

void frmAutoUpdate::formQueryUnload(bool& cancel)
{
    // The window stays while the server is asked or a download runs.
    cancel = m_working;
}

void frmAutoUpdate::reject()
{
    // Esc reaches a QDialog here, so the rule of formQueryUnload is applied again: the window must
    // outlive the fetch that uses its members.
    if (!m_working)
        QDialog::reject();
}

void frmAutoUpdate::showCheckMode()
{
    setLanguage(*this, QStringLiteral("frmAutoUpdate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        twipsToPixels(240), twipsToPixels(240), twipsToPixels(240), twipsToPixels(600));
    layout->setSpacing(twipsToPixels(200));
    setStandardButtons(*this);
    layout->addWidget(m_lblProgress1);
    layout->addWidget(m_lblProgress2);
    // A server that answers slowly or not at all must not hold the user: the check can be
    // cancelled.
    layout->addWidget(m_cmdCancel, 0, Qt::AlignRight);
    // Hidden widgets take no room in a layout, so they are shown before the height is measured.
    // The gradient follows because it is drawn for the size the window then has.
    m_lblProgress1->show();
    m_lblProgress2->show();
    m_cmdCancel->show();
    setFixedHeight(heightFor(layout, width()));
    paintGradient(this, GradientBlue, GradientWhite);
    // Asked once the window is painted, so that the user sees what is waited for.
    m_working = true;
    // As m_working is already set, closing is refused in the gap before the check starts, and
    // Cancel only marks m_fetchCancel.
    QTimer::singleShot(0, this, [this] { checkForUpdates(); });
}

void frmAutoUpdate::showResultsMode()
{
    setLanguage(*this, QStringLiteral("frmAutoUpdateResults"));
    setStandardButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        twipsToPixels(240), twipsToPixels(240), twipsToPixels(240), twipsToPixels(600));
    // The gaps are added one by one instead, so that an omitted offer leaves none behind.
    layout->setSpacing(0);
    layout->addWidget(m_lblProgress1);
    layout->addSpacing(twipsToPixels(300));
    // An offer without a caption is left out; its description only with a text.
    auto addOffer = [layout](QPushButton* button, QLabel* label) {
        if (button->text().isEmpty())
            return;
        layout->addWidget(button, 0, Qt::AlignLeft);
        button->show();
        layout->addSpacing(twipsToPixels(100));
        if (label->text().isEmpty()) {
            // Makes 100 + 200 = 300 twips below the button, the same gap that follows a
            // description.
            layout->addSpacing(twipsToPixels(200));
            return;
        }
        layout->addWidget(label);
        label->show();
        layout->addSpacing(twipsToPixels(300));
    };
    addOffer(m_cmdUpdate, m_lblUpdateInfo);
    addOffer(m_cmdOptUpdate, m_lblOptUpdateInfo);
    layout->addWidget(m_lblProgress2);
    layout->addSpacing(twipsToPixels(300));
    layout->addWidget(m_cmdCancel, 0, Qt::AlignRight);
    m_lblProgress1->show();
    m_lblProgress2->show();
    m_cmdCancel->show();
    setFixedHeight(heightFor(layout, width()));
    paintGradient(this, GradientBlue, GradientWhite);
}

void frmAutoUpdate::checkForUpdates()
{
    const QUrl query = updateQueryAddress(Settings::updateServer(), ProductName.toString(),
        updateVersionDigits(KALVO_VERSION_MAJOR, KALVO_VERSION_MINOR, KALVO_VERSION_BUILD),
        Settings::languageName());
    const FetchOutcome outcome = downloadFile(
        query.toString(QUrl::FullyEncoded), updateInfoPath(), 0, QString(), UpdateInfoLimits, &m_fetchCancel);
    // Read whatever the outcome was; showUpdateCheck turns to the outcome only when the answer is
    // neither an offer nor "no update".
    if (m_answer)
        *m_answer = readUpdateInfo(updateInfoPath());
    if (m_outcome)
        *m_outcome = outcome;
    // Must be cleared before unload, which formQueryUnload would otherwise refuse.
    m_working = false;
    unload();
}

void frmAutoUpdate::cmdUpdate_Click()
{
    const QString address = m_cmdUpdate->toolTip();
    // A tag that is no number becomes 0, the size the other fetches pass too.
    const qint64 size = controlTag(m_cmdUpdate).toLongLong();
    const QString progress = message("msgDownloadUpdate");
    m_working = true;
    // The window still takes clicks during the fetch, as Cancel needs them; a second click here
    // would start a download inside the first.
    m_cmdUpdate->setEnabled(false);
    FetchOutcome outcome
        = downloadFile(address, installerPath(), size, progress, InstallerLimits, &m_fetchCancel);
    const bool fetched
        = outcome == FetchOutcome::Fetched && QFileInfo(installerPath()).size() >= MinimumInstallerSize;
    // The detached signature lies beside the installer on the server, under its address
    // followed by ".sig".
    if (fetched)
        outcome = downloadFile(address + QStringLiteral(".sig"), installerSignaturePath(), 0, progress,
            SignatureLimits, &m_fetchCancel);
    // Evaluated from left to right, so the signature is checked only once both files have arrived
    // completely.
    const bool verified = fetched && outcome == FetchOutcome::Fetched
        && verifyDetachedSignature(installerPath(), installerSignaturePath(), Settings::updateKeyring());
    m_cmdUpdate->setEnabled(true);
    m_working = false;
    if (!verified) {
        // What could not be verified is not kept where it could be started later.
        removeIfThere(installerPath());
        removeIfThere(installerSignaturePath());
        // A signature file that could not be fetched gets the same message as one that does not
        // verify; limits, timeouts and cancelling have their own. The window stays open with the
        // button enabled, and the caller's path stays empty.
        if (!tellFetchOutcome(outcome) && fetched)
            tellUser(message("msgUpdateNotVerified"));
        return;
    }
    if (m_installer)
        *m_installer = installerPath();
    unload();
}

void frmAutoUpdate::cmdCancel_Click()
{
    // Cancelling does not close the window itself: in check mode checkForUpdates unloads it once
    // downloadFile returns, in results mode it stays open.
    if (m_working)
        m_fetchCancel.cancel();
    else
        unload();
}

QString showUpdateCheck(QWidget* owner)
{
    auto place = [owner](frmAutoUpdate& window) {
        // setParent without flags would reset them and turn the window into a child widget inside
        // the owner.
        if (owner)
            window.setParent(owner, window.windowFlags());
    };
    UpdateInfo answer;
    // Stands if the window ends without having asked, which then counts as no connection.
    FetchOutcome outcome = FetchOutcome::Failed;
    {
        auto& check = FormLoader::load<frmAutoUpdate>();
        place(check);
        check.setTag(QStringLiteral("Check4Updates"));
        // Both targets are locals of this function, so they can still be read after the window is
        // unloaded.
        check.setAnswerTarget(&answer, &outcome);
        check.exec();
        FormLoader::unload<frmAutoUpdate>();
    }
    QString installer;
    if (answer.answer == UpdateAnswer::UpdateAvailable) {
        auto& results = FormLoader::load<frmAutoUpdate>();
        place(results);
        results.setTag(QStringLiteral("ShowResults"));
        results.setOffers(answer);
        results.setInstallerTarget(&installer);
        results.exec();
        FormLoader::unload<frmAutoUpdate>();
    } else if (answer.answer == UpdateAnswer::NoUpdate) {
        tellUser(message("msgNoUpdates"));
    } else if (!tellFetchOutcome(outcome)) {
        // Reached for a failed fetch, and also for a fetched file that gave neither of the two
        // answers above.
        tellUser(message("msgNoConnection"));
    }
    removeIfThere(updateInfoPath());
    return installer;
}

} // namespace kalvo
