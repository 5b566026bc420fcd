#pragma once

#include <atomic>
#include <memory>
#include <sys/types.h>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The information files of the freedesktop.org trash ("[Trash Info]", the standard's section
// "Contents of a trash directory").
namespace kalvo::detail {

// The information of an entry trashed from `path` now: absolute for the home trash,
// relative to the top folder for a volume's trash.
QByteArray trashInfoText(const QString& path);

enum class InfoClaim { Made, NameTaken, Failed };

// An information file written completely before it takes a name, so that no kill or full
// disk ever leaves an empty or partial one under a name of the trash: the text goes to an
// unnamed file of the info folder (a temporary name where the file system has no unnamed
// files), which is then linked to its final name without replacing anything. What was not
// claimed is gone with the draft.
class TrashInfoDraft final {
public:
    TrashInfoDraft() = default;
    ~TrashInfoDraft();
    TrashInfoDraft(const TrashInfoDraft&) = delete;
    TrashInfoDraft& operator=(const TrashInfoDraft&) = delete;

    bool isWritten() const { return m_fd >= 0; }
    // Writes `text` in the info folder open as `infoFd`: 0, the errno value when no draft
    // could be made there, or NotWritten.
    int write(int infoFd, const QByteArray& text);
    static constexpr int NotWritten = -1;
    // Gives the written text the name `infoName`. A name that exists already is NameTaken
    // and stays untouched; the draft may then try another. On Failed, `error` holds the
    // errno value.
    InfoClaim claim(const QByteArray& infoName, int& error);
    // Drops what was not claimed.
    void discard();

private:
    int m_infoFd = -1;
    int m_fd = -1;
    // The draft's temporary name, where it has one.
    QByteArray m_tempName;
};

// Writes `text` and claims `infoName` for it in one go; `error` as `write` or `claim` set it.
InfoClaim claimTrashInfo(int infoFd, const QByteArray& infoName, const QByteArray& text, int& error);

// The information files of a large batch, made ahead on a few threads while earlier entries
// move, so that creating files (the dearest step) overlaps the renames. Each entry gets the
// name a one-by-one run would give it: only an entry whose first-choice name no other entry
// of the batch can claim (no equal name, and not "name.N" of another entry's name) is made
// ahead, and only when the entry is on the trash's file system. No claim runs further than
// a bounded number of entries ahead, and every claim not taken over is removed again, so a
// cancelled or failed batch leaves no information without its entry.
class TrashInfoClaims final {
public:
    // `paths` are the absolute paths of the batch's entries by their index.
    TrashInfoClaims(int infoFd, dev_t device, const QStringList& paths);
    ~TrashInfoClaims();
    TrashInfoClaims(const TrashInfoClaims&) = delete;
    TrashInfoClaims& operator=(const TrashInfoClaims&) = delete;

    // Whether the first-choice information file of entry `index` was made for it; it is then
    // the caller's, to use or to remove. Waits while a thread is making it. Entries must be
    // asked in increasing order.
    bool takeClaim(int index);
    // Stops making claims and removes those not taken over: the trash is then as a
    // one-by-one run would have left it.
    void stop();

    // Worth the threads only for a batch of this many entries or more.
    static constexpr int MinimumBatch = 64;

private:
    enum State : int { Open, Busy, Made, NotMade, Taken };

    void work();
    bool claim(int index);

    int m_infoFd = -1;
    dev_t m_device = 0;
    const QStringList m_paths;
    std::vector<char> m_eligible;
    std::unique_ptr<std::atomic<int>[]> m_states;
    std::vector<QByteArray> m_infoNames;
    std::atomic<int> m_next {0};
    std::atomic<int> m_consumed {0};
    std::atomic<bool> m_stopping {false};
    std::vector<std::thread> m_threads;
};

} // namespace kalvo::detail
