#include "app/update_check.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "app/AppState.h"
#include "app/settings_store.h"

namespace kalvo {

namespace {

const QString InfoSection = QStringLiteral("UpdateInfo");

// Waits for the started process in an event loop that paints but takes no input, so that
// no second command starts while it runs. False when it could not be started.
bool waitForProcess(QProcess& process)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            loop.quit();
    });
    process.start();
    if (process.state() == QProcess::NotRunning)
        return false;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.error() != QProcess::FailedToStart;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"::1")
        return true;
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
    const QString available = readIniString(InfoSection, QStringLiteral("UpdateAvailable"), path);
    if (available.compare(u"no", Qt::CaseInsensitive) == 0)
        info.answer = UpdateAnswer::NoUpdate;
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

bool downloadFile(const QString& address, const QString& target, qint64 size, const QString& progressText)
{
    if (QFileInfo::exists(target))
        QFile::remove(target);
    for (const QString& value : {address, target, progressText}) {
        if (value.contains(u'"'))
            return false;
    }
    if (!isFetchAllowed(QUrl(address, QUrl::StrictMode)))
        return false;
    QProcess updater;
    updater.setProgram(fetchProgramPath());
    updater.setArguments({QStringLiteral("/noping"), QStringLiteral("/URL=") + address,
        QStringLiteral("/file=") + target, QStringLiteral("/size=") + QString::number(size),
        QStringLiteral("/progresstext=") + progressText});
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    waitForProcess(updater);
    return QFileInfo(target).isFile();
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
    gpgv.setArguments({QStringLiteral("--homedir"), home.path(), QStringLiteral("--keyring"),
        QFileInfo(keyring).absoluteFilePath(), QStringLiteral("--"), signature, file});
    gpgv.setProcessChannelMode(QProcess::MergedChannels);
    if (!waitForProcess(gpgv))
        return false;
    return gpgv.exitStatus() == QProcess::NormalExit && gpgv.exitCode() == 0;
}

bool startInstaller(const QString& path)
{
    QFile installer(path);
    if (!installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner))
        return false;
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

} // namespace kalvo
