#pragma once

#include <optional>
#include <span>

#include <QByteArray>
#include <QString>

#include "platform/file_metadata.h"

namespace kalvo {

// How many leading bytes a batch read takes of a file that wants them.
constexpr qsizetype FileHeadBytes = 4096;

// One file of a folder in a batch read: the name goes in, the facts come out.
struct FolderFileRead final {
    // The name inside the folder, in the file system's encoding.
    QByteArray name;
    // Take the leading bytes too, when the file turns out to be a regular one.
    bool wantHead = false;

    // The stamps, as readFileStamps gives them; nullopt for anything but a regular file.
    std::optional<FileStamps> stamps;
    // Whether the head was read; when not, the caller may still read it the usual way. A
    // file that statx shows empty has an empty head, read without opening the file.
    bool headRead = false;
    // The first FileHeadBytes bytes, fewer when the file ends first. They lie in a buffer
    // of the reading thread, valid until its next batch read: a buffer for each head would
    // cost more than reading it.
    QByteArrayView head;
};

// Reads the stamps of files of one folder with one statx each, relative to the folder, and
// the heads of the regular ones that want them through the kernel's submission queue
// (io_uring): a few system calls for the whole batch instead of an open, a read and a close
// for each file, which is most of the cost of reading a few bytes of many files in the
// page cache. Links are followed as readFileStamps follows them; only what the statx shows
// to be a regular file is opened, without blocking. A head the queue could not read (an
// old kernel, a sandbox that forbids the queue, a file that cannot be opened) is left
// unread for the caller to read the usual way. False, with nothing filled in, when the
// folder cannot be opened. Each thread keeps one queue for its batches.
bool readFolderFiles(const QString& folder, std::span<FolderFileRead> files);

} // namespace kalvo
