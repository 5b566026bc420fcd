/*
 * Holds the separate steps of an update, which the caller has to put in order: build the query
 * address, fetch the answer, read it, fetch the installer and its signature, verify, start. Both
 * outside programs, the fetch program and gpgv, run through one waiting routine that keeps an
 * event loop going. The results pass from step to step as files in the data folder. startInstaller
 * does not look at the signature itself, so the caller must have verified the file before calling
 * it.
 */
#include "app/update_check.h"

#include <optional>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include "app/AppState.h"
#include "app/settings_store.h"

namespace kalvo {

namespace {

const QString InfoSection = QStringLiteral("UpdateInfo");

// How the fetch program says that the answer was too large, or that its time ran out.
constexpr int ExitTooLarge = 2;
constexpr int ExitTimedOut = 3;
// Time past the fetch program's own deadline in which it can still exit with its own code. With
// the 60-second limit for the answer, it is ended from here after 65 seconds.
constexpr int DeadlineGraceMs = 5000;

void removeIfThere(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// Waits for the started process in an event loop that paints; unless `flags` say otherwise
// it takes no input, so that no second command starts while it runs. False when it could
// not be started.
bool waitForProcess(
    QProcess& process, QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        // Other errors, such as a failed read or write, do not mean that the process has ended, so
        // the loop goes on until finished arrives.
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            loop.quit();
    });
    process.start();
    // A start that fails at once has already sent its error, and a quit before exec is lost.
    // Without this test the loop would then wait for ever.
    if (process.state() == QProcess::NotRunning)
        return false;
    loop.exec(flags);
    // A process that crashed or was killed still gives true here; callers must look at the exit
    // status themselves.
    return process.error() != QProcess::FailedToStart;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"::1")
        return true;
    // The first part must be exactly 127 and the other three numbers from 0 to 255, so a domain
    // name that merely begins with 127 does not pass.
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.front() != u"127")
        return false;
    for (const QString& part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || value < 0 || value > 255)
            return false;
    }
    return true;
}

// The prefix goes in front of the whole key: "Opt" reads "OptUpdateURL", an empty prefix
// "UpdateURL".
UpdateOffer readOffer(const QString& path, const QString& prefix)
{
    auto read = [&](const char* key) {
        return readIniString(InfoSection, prefix + QString::fromLatin1(key), path);
    };
    return {read("UpdateURL"), read("UpdateName"), read("UpdateInfo"), read("UpdateSize")};
}

} // namespace

QString updateVersionDigits(int major, int minor, int build)
{
    // The widths are minimums. Minor 2 becomes "02" and build 15 "0015", but build 12345 keeps its
    // five digits and makes the result longer.
    return QStringLiteral("%1%2%3").arg(major).arg(minor, 2, 10, QChar(u'0')).arg(build, 4, 10, QChar(u'0'));
}

QUrl updateQueryAddress(const QString& baseAddress, const QString& productName, const QString& versionDigits,
    const QString& language)
{
    QString base = baseAddress;
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl address(base + QStringLiteral("/downloads/autoupdate/autoupdate.php"));
    // Every value fully encoded: a "&", "#", "+" or blank in a language's name stays part
    // of that value.
    auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // The three values must go in with a single arg() call. A blank is encoded as "%20", which a
    // chained second call would take for a placeholder. Strict mode keeps the encoding as it was
    // made.
    address.setQuery(QStringLiteral("AppName=%1&AppVersion=%2&lng=%3")
                         .arg(encoded(productName), encoded(versionDigits), encoded(language)),
        QUrl::StrictMode);
    return address;
}

bool isFetchAllowed(const QUrl& address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(address.host()));
}

UpdateInfo readUpdateInfo(const QString& path)
{
    UpdateInfo info;
    // The limit is 65536 bytes; a single byte more leaves the answer at NoAnswer, and nothing is
    // parsed.
    if (QFileInfo(path).size() > UpdateInfoLimits.maxBytes)
        return info;
    const QString available = readIniString(InfoSection, QStringLiteral("UpdateAvailable"), path);
    if (available.compare(u"no", Qt::CaseInsensitive) == 0)
        info.answer = UpdateAnswer::NoUpdate;
    // The "no" case returns here as well, with its answer already set and both offers empty.
    if (available.compare(u"yes", Qt::CaseInsensitive) != 0)
        return info;
    info.answer = UpdateAnswer::UpdateAvailable;
    info.update = readOffer(path, QString());
    info.optional = readOffer(path, QStringLiteral("Opt"));
    return info;
}

QString fetchProgramPath()
{
    return appState().strAppPath + QStringLiteral("ZQ-AutoUpdate");
}

QString updateInfoPath()
{
    return appState().strDataPath + QStringLiteral("updateinfo.txt");
}

QString installerPath()
{
    return appState().strDataPath + QStringLiteral("update.exe");
}

QString installerSignaturePath()
{
    return installerPath() + QStringLiteral(".sig");
}

FetchOutcome downloadFile(const QString& address, const QString& target, qint64 size,
    const QString& progressText, const FetchLimits& limits, FetchCancel* cancel)
{
    const QString part = target + QStringLiteral(".part");
    // Deleted before the checks below, so even a refused fetch leaves no older file that could
    // pass for a new one.
    removeIfThere(target);
    removeIfThere(part);
    for (const QString& value : {address, target, progressText}) {
        if (value.contains(u'"'))
            return FetchOutcome::Failed;
    }
    if (!isFetchAllowed(QUrl(address, QUrl::StrictMode)))
        return FetchOutcome::Failed;
    QProcess updater;
    updater.setProgram(fetchProgramPath());
    updater.setArguments(
        {QStringLiteral("/noping"), QStringLiteral("/URL=") + address, QStringLiteral("/file=") + target,
            QStringLiteral("/size=") + QString::number(size), QStringLiteral("/progresstext=") + progressText,
            QStringLiteral("/maxsize=") + QString::number(limits.maxBytes),
            QStringLiteral("/timeout=") + QString::number(limits.deadlineMs)});
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The fetch program keeps its own deadline; this one, a little later, ends a fetch
    // program that does not.
    std::optional<FetchOutcome> ended;
    // The first reason to end wins: a cancel after the timeout does not replace it. If the process
    // has already finished, its own result stands. The outcome is recorded before the kill because
    // the wait returns once the process is gone, and the code after it reads the outcome.
    auto end = [&](FetchOutcome outcome) {
        if (ended || updater.state() == QProcess::NotRunning)
            return;
        ended = outcome;
        updater.kill();
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &updater, [&] { end(FetchOutcome::TimedOut); });
    if (limits.deadlineMs > 0)
        deadline.start(limits.deadlineMs + DeadlineGraceMs);
    // The cancel object can outlive this call. With the process as context the connection ends
    // when the process is destroyed, so a later cancel cannot reach these local variables.
    if (cancel)
        QObject::connect(
            cancel, &FetchCancel::cancelRequested, &updater, [&] { end(FetchOutcome::Cancelled); });
    const bool ran
        = waitForProcess(updater, cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (ended || !ran) {
        // A fetch program ended from outside leaves its partial file, or a download that
        // nobody wants any more.
        removeIfThere(part);
        removeIfThere(target);
        return ended.value_or(FetchOutcome::Failed);
    }
    // The exit code has a meaning only after a normal exit, so the status is tested with it.
    if (updater.exitStatus() == QProcess::NormalExit && updater.exitCode() == ExitTooLarge)
        return FetchOutcome::TooLarge;
    if (updater.exitStatus() == QProcess::NormalExit && updater.exitCode() == ExitTimedOut)
        return FetchOutcome::TimedOut;
    return QFileInfo(target).isFile() ? FetchOutcome::Fetched : FetchOutcome::Failed;
}

bool verifyDetachedSignature(const QString& file, const QString& signature, const QString& keyring)
{
    if (!QFileInfo(keyring).isFile() || !QFileInfo(signature).isFile() || !QFileInfo(file).isFile())
        return false;
    // An empty home of its own, so that no key of the user's key rings is trusted.
    QTemporaryDir home;
    if (!home.isValid())
        return false;
    QProcess gpgv;
    gpgv.setProgram(QStringLiteral("gpgv"));
    // The key ring path is absolute because gpgv looks for a name without a slash in its home
    // folder. The "--" keeps a path that begins with a dash from being read as an option, and the
    // signature has to come before the file it signs.
    gpgv.setArguments({QStringLiteral("--homedir"), home.path(), QStringLiteral("--keyring"),
        QFileInfo(keyring).absoluteFilePath(), QStringLiteral("--"), signature, file});
    gpgv.setProcessChannelMode(QProcess::MergedChannels);
    // Where gpgv is not installed the start fails, and the file counts as not verified.
    if (!waitForProcess(gpgv))
        return false;
    return gpgv.exitStatus() == QProcess::NormalExit && gpgv.exitCode() == 0;
}

bool startInstaller(const QString& path)
{
    QFile installer(path);
    // Adds the owner's execute right to those already set. A missing file fails here and is never
    // started.
    if (!installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner))
        return false;
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

} // namespace kalvo
