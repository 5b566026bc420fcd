#pragma once

#include <QObject>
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
// (a missing file, or one larger than any answer, too) is no answer.
UpdateInfo readUpdateInfo(const QString& path);

// The project's fetch program in the program folder, the answer and the installer (with its
// detached signature beside it) in the data folder.
QString fetchProgramPath();
QString updateInfoPath();
QString installerPath();
QString installerSignaturePath();

// The bounds of one fetch: at most `maxBytes` (0: no bound), over within `deadlineMs` however
// slowly the server sends.
struct FetchLimits final {
    qint64 maxBytes = 0;
    int deadlineMs = 0;
};

// The server's answer is a few lines of text, and so is a signature.
inline constexpr FetchLimits UpdateInfoLimits {64 * 1024, 60 * 1000};
inline constexpr FetchLimits SignatureLimits {64 * 1024, 60 * 1000};
// No installer of this program comes near this size; a larger one is refused, not stored.
inline constexpr qint64 MaxInstallerMiB = 256;
inline constexpr FetchLimits InstallerLimits {MaxInstallerMiB * 1024 * 1024, 30 * 60 * 1000};

enum class FetchOutcome { Fetched, Failed, TooLarge, TimedOut, Cancelled };

// Lets a window end a running fetch: the fetch program is stopped and its partial file
// removed.
class FetchCancel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FetchCancel)

public:
    FetchCancel() = default;
    void cancel() { emit cancelRequested(); }

signals:
    void cancelRequested();
};

// Fetches the address into the target file through the fetch program and waits for it in
// an event loop that keeps the windows painted; it takes the user's input only when a
// `cancel` is given (the window that offers the cancel is modal), else none. A target left
// from before is deleted first. The target exists afterwards only after a complete download
// within the limits; the fetch program is ended when it overruns the deadline. An address
// that may not be fetched, or a value holding a double quote, runs nothing and fails.
FetchOutcome downloadFile(const QString& address, const QString& target, qint64 size,
    const QString& progressText, const FetchLimits& limits, FetchCancel* cancel = nullptr);

// True when the file's detached OpenPGP signature verifies with gpgv against the key
// ring, and only against it: the user's own keys never count.
bool verifyDetachedSignature(const QString& file, const QString& signature, const QString& keyring);

// An installer smaller than this is no installer.
inline constexpr qint64 MinimumInstallerSize = 101;

// Makes the verified installer executable and starts it on its own, with the data folder
// as its working folder. False when it could not be started.
bool startInstaller(const QString& path);

} // namespace kalvo
