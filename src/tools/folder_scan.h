#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QString>

#include "core/HashSlots.h"

namespace kalvo {

// What the folder comparison reads of a scanned file.
struct ScannedFile final {
    qint64 size = 0;
    // The last write in whole seconds since 1970-01-01 00:00 UTC, so that two stamps of
    // one instant compare equal whatever the file systems' precision or the local time.
    qint64 modified = 0;
};

// The files of one scan under their keys, in the order the scan found them. A key is the
// file's path relative to the scanned folder with "/" between folders; keys compare
// exactly, letter case included. A scan adds a hundred thousand keys and a comparison looks
// each one up in another collection, so the index is a flat table of positions, probed in
// line, that grows from the hashes kept beside the keys rather than hashing them again.
class FileCollection final {
public:
    // False, and nothing changes, when the key is taken already.
    bool add(const QString& key, const ScannedFile& file);
    // The position of the key, or -1.
    qsizetype indexOf(const QString& key) const;
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    qsizetype count() const { return qsizetype(m_entries.size()); }
    const QString& key(qsizetype position) const { return m_entries[std::size_t(position)].key; }
    const ScannedFile& file(qsizetype position) const { return m_entries[std::size_t(position)].file; }
    void clear();

private:
    struct Entry final {
        QString key;
        ScannedFile file;
    };
    std::vector<Entry> m_entries;
    // Each key's position in m_entries.
    HashSlots<qsizetype, -1> m_positions;
};

// True when the bare file name matches one pattern of the ";"-separated list by the
// wildcard rules of matchesLikePattern, without regard to case. The parts are taken as
// they stand, blanks included, so an empty part matches no name. "*.*" matches every name,
// also one without a dot, as in the open dialogs.
bool matchesFilter(const QString& fileName, const QString& patterns);

struct FolderScanHooks final {
    // Receives the progress text after the files of each folder that took any, and within a
    // large folder after every thousand or so; so the last text counts every file taken. May
    // be empty.
    std::function<void(const QString&)> status;
    // Called after each folder, so that the window can repaint and take events.
    std::function<void()> folderDone;
};

// Empties the collection, then fills it with the regular files of the folder that match
// the patterns, and with those of every folder below it when asked: breadth first, the
// root's own files first, each folder's entries by name. Links to folders are never
// followed, and no FIFO, device or socket is taken; a folder that cannot be read gives
// what it listed and the walk goes on. A missing root (or an empty text) gives nothing.
// Idle threads of the global pool may list folders and read stamps meanwhile; the collection and
// the hooks are only touched on the calling thread.
void createFileCollection(FileCollection& dictionary, const QString& rootFolder, bool includeSubFolders,
    const QString& patterns, const FolderScanHooks& hooks = {});

// A window lays out a progress text and takes its events at most this often, however many
// files go by meanwhile.
inline constexpr int ScanPaintMilliseconds = 40;

// The progress of a scan as a window shows it: the latest text goes to `show` at most every
// ScanPaintMilliseconds, `idle` is called when that time came without a new text, and
// finish() hands on the last text still waiting, the final count.
class PacedScanProgress final {
public:
    explicit PacedScanProgress(std::function<void(const QString&)> show, std::function<void()> idle = {});
    // Valid while this object lives.
    FolderScanHooks hooks();
    void finish();

private:
    void showWhenDue();

    std::function<void(const QString&)> m_show;
    std::function<void()> m_idle;
    QString m_latest;
    QElapsedTimer m_sinceShown;
};

} // namespace kalvo
