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

// Whether a draft may stand under a temporary name where the file system has no unnamed
// files: a kill leaves such a name behind.
enum class TemporaryName { Allowed, Refused };

// An information file written completely before it takes a name, so that no kill or full
// disk ever leaves an empty or partial one under a name of the trash: the text goes to an
// unnamed file of the info folder (a temporary name where the file system has no unnamed
// files), which is then linked to its final name without replacing anything. What was not
// claimed is gone with the draft.
class TrashInfoDraft final {
public:
    TrashInfoDraft() = default;
    ~TrashInfoDraft();
    TrashInfoDraft(TrashInfoDraft&& other) noexcept;
    TrashInfoDraft& operator=(TrashInfoDraft&& other) noexcept;
    TrashInfoDraft(const TrashInfoDraft&) = delete;
    TrashInfoDraft& operator=(const TrashInfoDraft&) = delete;

    bool isWritten() const { return m_fd >= 0; }
    // Writes `text` in the info folder open as `infoFd`, which must stay open until the
    // draft is claimed or dropped: 0, the errno value when no draft could be made there, or
    // NotWritten.
    int write(int infoFd, const QByteArray& text, TemporaryName temporary = TemporaryName::Allowed);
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

// The information files of a large batch, written ahead on a few threads while earlier
// entries move: making and writing a file is the dearest step of trashing one. What is
// written ahead is an unnamed draft, which vanishes with the process; it takes its name only
// on the thread that moves its entry, right before the move, so that a kill leaves at most
// the information of the one entry being moved, and every entry gets the name a one-by-one
// run gives it. Where the file system has no unnamed files nothing is written ahead, as a
// temporary name would outlive a kill.
class TrashInfoDrafts final {
public:
    // `paths` are the absolute paths of the batch's entries by their index; a draft is
    // written only for an entry on `device`, the home trash's file system.
    TrashInfoDrafts(int infoFd, dev_t device, const QStringList& paths);
    ~TrashInfoDrafts();
    TrashInfoDrafts(const TrashInfoDrafts&) = delete;
    TrashInfoDrafts& operator=(const TrashInfoDrafts&) = delete;

    // Hands over the draft written ahead for entry `index`, waiting while a thread writes
    // it; false when there is none. Entries must be asked in increasing order.
    bool takeDraft(int index, TrashInfoDraft& draft);
    // Stops writing drafts and drops those not taken.
    void stop();

    // Worth the threads only for a batch of this many entries or more.
    static constexpr int MinimumBatch = 64;

private:
    enum State : int { Open, Busy, Ready, Absent, Taken };

    void work();
    bool write(int index);

    int m_infoFd = -1;
    dev_t m_device = 0;
    const QStringList m_paths;
    std::unique_ptr<std::atomic<int>[]> m_states;
    std::vector<TrashInfoDraft> m_drafts;
    std::atomic<int> m_next {0};
    std::atomic<int> m_consumed {0};
    std::atomic<bool> m_stopping {false};
    std::vector<std::thread> m_threads;
};

} // namespace kalvo::detail
