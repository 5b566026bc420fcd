#pragma once

#include <cstddef>
#include <functional>

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include "platform/Result.h"

class QIODevice;

namespace kalvo {

// True for a regular file (after following a link to one); FIFOs, sockets and devices
// are not files, so nothing ever opens them by mistake.
bool fileExists(const QString& path);
// True for a folder (after following a link to one).
bool folderExists(const QString& path);
// True only where the system says that nothing is at the path (or at a link's target): a
// path it refuses to look at, in a folder the user may not enter, may name something.
bool pathIsMissing(const QString& path);
// Creates the folder and every missing folder above it.
Result<void> createFolder(const QString& path);

// Replaces the file by what `write` puts into the device, atomically: the data go to a
// uniquely named temporary file in the same folder that is renamed over the original
// only when `write` returns true and everything was written. On any failure the old
// file stays as it was and no temporary file remains.
Result<void> replaceFile(const QString& path, const std::function<bool(QIODevice&)>& write);
Result<void> replaceFileContents(const QString& path, const QByteArray& contents);

// Reads `count` bytes at `offset` of the open file, going on after a short read; a file
// that ends first fails as an input error.
Result<QByteArray> readAt(int fd, qint64 offset, qint64 count, const QString& path);
// As readAt, but a file that ends first gives the bytes it holds: fewer, which tell its end.
Result<QByteArray> readUpTo(int fd, qint64 offset, qint64 count, const QString& path);
// The whole of the regular file at `path`, read to its end, which a file that the system makes
// up as it is read (under /proc) tells by no size; the system's reason where any of it cannot
// be read. A FIFO or a device in its place is refused, not waited on.
Result<QByteArray> readWholeFile(const QString& path);
// Writes all of `bytes` at `offset` of the open file, going on after a short write; a write
// that makes no progress fails as a full disk.
Result<void> writeAt(int fd, QByteArrayView bytes, qint64 offset, const QString& path);

// Renames `from` to `to` without ever replacing an existing `to`: a target that exists
// fails with ErrorCode::TargetExists and both files stay untouched.
Result<void> renameNoReplace(const QString& from, const QString& to);
// The same within one folder open as `folderFd` (or AT_FDCWD), for names relative to it:
// 0 on success, else the errno value; EEXIST concerns `to`, every other value `from`.
// A run over thousands of files of one folder so resolves no folder path per file.
int renameNoReplaceAt(int folderFd, const char* from, const char* to);
// The same between two folders, `from` relative to the first and `to` to the second.
int renameNoReplaceAt(int fromFolderFd, const char* from, int toFolderFd, const char* to);

// The bytes of a file name or path as the file system takes them, NUL-terminated, written
// into `buffer` and valid while it lives unchanged. A caller that keeps the buffer between
// calls encodes thousands of names without allocating; a name of characters below U+0800
// needs no codec.
const char* encodeFileName(QStringView name, QByteArray& buffer);
// Appends a name read from the file system (a folder entry) to `text`, decoded as the
// rest of the program decodes file names.
void appendFileName(QString& text, const char* name, std::size_t length);

// What a folder is, whatever path reached it: its device and inode. Zero for a folder
// whose identity was never taken.
struct FolderIdentity final {
    quint64 device = 0;
    quint64 inode = 0;

    bool isKnown() const { return inode != 0; }
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};
inline size_t qHash(const FolderIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.device, identity.inode);
}
// The identity of the folder at `path` (after following links), or an unknown one.
FolderIdentity folderIdentity(const QString& path);
// The identity of the folder open as `folderFd`, or an unknown one.
FolderIdentity folderIdentityOf(int folderFd);

// The untranslated words before a reason told in the system's own words, so that a report
// that adds them itself can tell such a reason from ours.
inline constexpr QStringView SystemTextPrefix = u"System text: ";

// The Error for the errno value of a failed call on `path`: a common reason (read-only disk,
// no permission, full disk or quota, missing, existing, name too long, busy, input/output)
// in the active language, any other as SystemTextPrefix and the system's description.
Error errorFromErrno(int errnum, const QString& path);
// The Error of a file operation on `path` that names a folder, a pipe, a device or a socket.
Error notRegularFileError(const QString& path);
// The same for an item a batch copies, moves or deletes, in the batch's words.
Error notRegularItemError(const QString& path);

} // namespace kalvo
