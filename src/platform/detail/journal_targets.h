#pragma once

#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include <QByteArray>

#include "platform/detail/rewrite_journal.h"

namespace kalvo::detail {

// The file a rewrite holds, open as `fd` with its rewrite lock taken, under the name `name`
// in the folder open as `folderFd`: it may be the file of a journal in another folder, where
// it has another name.
struct HeldTarget final {
    int folderFd = -1;
    QByteArray name;
    int fd = -1;
    // It carries the mark of the journal being settled. A copy of a part-written file, and a
    // file moved to another disk, carry the mark along under another identity: such a file
    // is the journal's only where its bytes prove it.
    bool marked = false;
    // Set once a journal finished it: what the rewrite read of it before is out of date.
    bool finished = false;
};

// Opens a file for reading without following a link or waiting for a device; -1 when it is
// no regular file or cannot be opened (errno tells which: 0 for not a regular file).
int openRegular(int folderFd, const char* name, struct stat& info);

// Whether the file open as `fd`, whose lock was just taken, still has the name: whoever held
// the lock may have removed it meanwhile, and another file may have taken the name since.
// `info` then describes the file.
bool stillNamed(int folderFd, const QByteArray& name, int fd, struct stat& info);

// Calls `visit` for the entries of the folder open as `folderFd` until it returns true;
// false when the folder could not be read to its end.
bool visitFolderEntries(int folderFd, const std::function<bool(const dirent&)>& visit);

// The files a journal whose writer is gone may have been made for, in the journal's folder
// and as a rewrite holds one, and what becomes of them. The journal's file is the one of
// its identity, reached through the held file, the journal's own link to it, its name or
// another name in the folder. Where no such file is left under a name of the user's, the
// file at its name (which a disk that makes up inode numbers gave a new one) and a held file
// that carries the journal's mark are the journal's where their bytes prove them its.
class JournalTargets final {
public:
    JournalTargets(int folderFd, int journalFd, const JournalRecord& record);
    ~JournalTargets();
    JournalTargets(const JournalTargets&) = delete;
    JournalTargets& operator=(const JournalTargets&) = delete;

    // Looks for the files; `held` may be null.
    void find(HeldTarget* held);
    // Writes the rest of the journal into every file found part-written that a user can still
    // reach; false when one of them cannot be written now, or when a read failed and the
    // journal may hold the only copy of a file's data.
    bool finish();
    // Whether the journal's work is done once finish() succeeded: its file was found (or is
    // the one behind a link the journal already took away); a journal that never held its
    // file and found it nowhere stays, since the file may live on under a name out of its
    // reach, and the journal holds the only copy of its overwritten bytes.
    bool done() const;
    // Takes the journal's mark, and a mark of a journal that is gone, off every file proven
    // the journal's; false when one stays. No other file's mark is touched.
    bool clearMarks(int journalFolderFd, const QByteArray& journalName);
    // Removes the journal's link to its file.
    void dropLink();

private:
    struct Candidate final {
        int fd = -1;
        int folderFd = -1;
        QByteArray name;
        Proof proof = Proof::Identity;
        bool isLink = false;
        bool isHeld = false;
    };

    bool hasIdentity(int fd, const struct stat& info) const;
    // Adds the file open as `fd` (kept from now on) under the proof it passes; false for none.
    bool consider(
        int fd, int folderFd, const QByteArray& name, Proof proof, bool isLink = false, bool isHeld = false);
    bool considerName(const QByteArray& name, Proof proof, bool isLink = false);
    void scan();
    const Candidate* identityCandidate() const;
    bool finishCandidate(const Candidate& candidate);

    int m_folderFd;
    int m_journalFd;
    const JournalRecord& m_record;
    dev_t m_journalDevice = 0;
    bool m_cannotTell = false;
    std::vector<int> m_opened;
    std::vector<Candidate> m_candidates;
    // The journal's file by its identity: whether it is part-written, and how many names of
    // the user's it has.
    bool m_partWritten = false;
    nlink_t m_userNames = 0;
    bool m_linkFound = false;
    bool m_finishedByBytes = false;
    HeldTarget* m_held = nullptr;
};

} // namespace kalvo::detail
