#include "platform/detail/journal_claim.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include <QRandomGenerator>

#include "platform/FileDescriptor.h"
#include "platform/detail/clean_folders.h"
#include "platform/detail/rewrite_journal.h"
#include "platform/detail/stale_rewrites.h"
#include "platform/detail/unnamed_file.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// How long a claim waits for another writer of the file: a tag write takes a few
// milliseconds, one that moves the audio of a long file some seconds.
constexpr auto RivalPatience = std::chrono::seconds(2);
constexpr auto RivalPoll = std::chrono::milliseconds(10);

Error rivalError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path, QStringLiteral("Another program is writing this file")};
}

// A new journal, locked before anyone can see it: unnamed where the file system makes
// unnamed files, else under a private name that no look takes for a journal's.
struct Draft final {
    int fd = -1;
    QByteArray privateName;
};

void dropDraft(int folderFd, const Draft& draft)
{
    if (!draft.privateName.isEmpty())
        ::unlinkat(folderFd, draft.privateName.constData(), 0);
    ::close(draft.fd);
}

Result<Draft> lockDraft(int folderFd, const Draft& draft, const QString& path)
{
    if (::flock(draft.fd, LOCK_EX | LOCK_NB) == 0)
        return draft;
    const int error = errno;
    dropDraft(folderFd, draft);
    return errorFromErrno(error, path);
}

Result<Draft> makeDraft(int folderFd, const QString& path)
{
    if (const auto unnamed = createUnnamedFile(folderFd, ".", path)) {
        if (!*unnamed)
            return unnamed->error();
        return lockDraft(folderFd, Draft {unnamed->value(), {}}, path);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name
            = ".kalvo-draft-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return lockDraft(folderFd, Draft {fd, name}, path);
        if (errno != EEXIST)
            return errorFromErrno(errno, path);
    }
    return errorFromErrno(EEXIST, path);
}

// Gives the draft the journal's name, which it never takes from another: 0 or the errno
// value, EEXIST while another journal has it.
int nameDraft(int folderFd, const Draft& draft, const QByteArray& name)
{
    if (draft.privateName.isEmpty())
        return nameUnnamedFile(draft.fd, folderFd, name.constData());
    return renameNoReplaceAt(folderFd, draft.privateName.constData(), name.constData());
}

} // namespace

Result<Claim> claimJournal(int folderFd, quint64 inode, const QString& path, RivalWait wait)
{
    const QByteArray name = journalNameOf(inode);
    const auto draft = makeDraft(folderFd, path);
    if (!draft)
        return draft.error();
    const auto giveUp = std::chrono::steady_clock::now() + RivalPatience;
    auto fail = [&](const Error& error) {
        dropDraft(folderFd, *draft);
        return error;
    };
    for (;;) {
        const int named = nameDraft(folderFd, *draft, name);
        if (named == 0) {
            noteOwnJournal(folderFd, name);
            return Claim {draft->fd, name};
        }
        if (named != EEXIST)
            return fail(errorFromErrno(named, path));
        if (wait == RivalWait::None || std::chrono::steady_clock::now() > giveUp)
            return fail(rivalError(path));
        const LockedJournal found = lockJournal(folderFd, name);
        const FileDescriptor held(found.fd);
        quint64 settledInode = 0;
        switch (found.state) {
        case LockedJournal::State::Gone:
            break;
        case LockedJournal::State::Held:
            std::this_thread::sleep_for(RivalPoll);
            break;
        case LockedJournal::State::Untouchable:
            return fail(unfinishedWriteError(path));
        case LockedJournal::State::Taken:
            if (!settleJournal(folderFd, held.get(), name, settledInode))
                return fail(unfinishedWriteError(path));
            break;
        }
    }
}

Error unfinishedWriteError(const QString& path)
{
    return Error {ErrorCode::PathAccess, path,
        QStringLiteral("An interrupted write of this file could not be finished")};
}

void dropClaim(int folderFd, Claim& claim)
{
    ::unlinkat(folderFd, claim.name.constData(), 0);
    leaveClaim(claim);
}

void leaveClaim(Claim& claim)
{
    ::close(claim.fd);
    claim.fd = -1;
}

} // namespace kalvo::detail
