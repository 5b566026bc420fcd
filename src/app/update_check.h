#pragma once

#include <QString>
#include <QUrl>

namespace kalvo {

// The update check's logic without its window: the query to the update server, the
// answer that the fetch program leaves in the data folder, the fetch itself and the
// signature check of a downloaded installer.

// What the update server answered ([UpdateInfo] UpdateAvailable).
enum class UpdateAnswer { NoAnswer, NoUpdate, UpdateAvailable };

// One download the server offers: its address, the caption of its button, its description
// and its size as the server wrote it.
struct UpdateOffer final {
    QString url;
    QString name;
    QString info;
    QString size;
};

struct UpdateInfo final {
    UpdateAnswer answer = UpdateAnswer::NoAnswer;
    UpdateOffer update;
    UpdateOffer optional;
};

// Major version, two-digit minor version and four-digit build run together: 3, 2 and 15
// give "3020015".
QString updateVersionDigits(int major, int minor, int build);

// The update server's query for this program: the base address (scheme and host) with the
// server's path and the product name, version digits and language as query values, each
// value percent-encoded so that no character of it can change the request.
QUrl updateQueryAddress(const QString& baseAddress, const QString& productName, const QString& versionDigits,
    const QString& language);

// Only https is fetched; plain http only from the machine itself (a loopback host).
bool isFetchAllowed(const QUrl& address);

// Reads the fetch program's copy of the server's answer. The offers are read only when an
// update is available; "yes" and "no" are compared without regard to case, anything else
// (a missing file too) is no answer.
UpdateInfo readUpdateInfo(const QString& path);

// The project's fetch program in the program folder, the answer and the installer (with its
// detached signature beside it) in the data folder.
QString fetchProgramPath();
QString updateInfoPath();
QString installerPath();
QString installerSignaturePath();

// Fetches the address into the target file through the fetch program and waits for it in
// an event loop that keeps the windows painted but takes no input. A target left from
// before is deleted first. True when the target exists afterwards, which the fetch program
// makes sure only of a complete download. An address that may not be fetched, or a value
// holding a double quote, runs nothing and counts as a failed fetch.
bool downloadFile(const QString& address, const QString& target, qint64 size, const QString& progressText);

// True when the file's detached OpenPGP signature verifies with gpgv against the key
// ring, and only against it: the user's own keys never count.
bool verifyDetachedSignature(const QString& file, const QString& signature, const QString& keyring);

// An installer smaller than this is no installer.
inline constexpr qint64 MinimumInstallerSize = 101;

// Makes the verified installer executable and starts it on its own, with the data folder
// as its working folder. False when it could not be started.
bool startInstaller(const QString& path);

} // namespace kalvo
