#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "filelist/detail/plain_collation.h"
#include "filelist/file_facts.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"

namespace kalvo {

class FileListStore;

// What the adding of files needs of the window. Every hook may be left empty.
struct IntakeHooks final {
    // Lets the window system process pending events (the moment a click on "CancelAction"
    // is taken); called on every hundredth call of addFileToList or passFolder.
    std::function<void()> yieldToEvents;
    // Shows the added-files counter: the count, a blank and status text 2.
    std::function<void(int count)> showAddedCount;
    // The EXIF date taken of a JPEG file as text, "" when it has none; when empty, the
    // program's EXIF reader.
    std::function<QString(const QString& path)> exifDate;
    // The window's refreshPreview; when empty the rows are refreshed in the detail view.
    std::function<void()> refreshPreview;
    // Tells the user something about the adding: the key of a message of the language
    // file's "Messages" section and the texts for its %1, %2, ...
    std::function<void(const QString& messageKey, const QStringList& arguments)> showMessage;
    // While a list file is read: how many of its entries are done; a list of missing
    // files adds nothing, and the user still sees it move. Called for every entry.
    std::function<void(qsizetype done, qsizetype total)> showListProgress;
    // Whether the user asked to stop the adding in progress ("CancelAction"); polled after
    // every entry of a list and every dropped path. The caller keeps one request per run, so
    // a cancel never reaches the next adding.
    std::function<bool()> cancelled;
};

// Takes files into the main list: single paths, folder trees, list files and dropped
// paths.
class FileIntake final {
public:
    explicit FileIntake(FileListStore& store, IntakeHooks hooks = {});

    void setHooks(IntakeHooks hooks) { m_hooks = std::move(hooks); }

    // Adds the file as a row, or the tree of a folder; a missing path or one already listed
    // is skipped without a word.
    void addFileToList(const QString& path);
    // Adds every regular file of the folder, then walks its sub-folders in the same way, both
    // in the order the name column sorts them (FileListStore::sortNames). A
    // symbolic link to a folder is never followed, and FIFOs, devices and sockets are left
    // alone, so a link cycle or a pipe named like a picture cannot hang the walk. Names that
    // are not valid UTF-8 cannot be held as text and renamed back safely: they are skipped,
    // and the user is told how many ("MsgNamesSkipped").
    void addFolderToList(const QString& folderPath);
    // Adds the named files of one folder in the order the name column sorts them, as
    // addFileToList would one by one, reading their facts ahead on other threads; for walks
    // that choose the files of each folder themselves.
    void addFilesOfFolder(const QString& folderPath, const QStringList& names);
    // Adds the entries of a ".m3u", ".pls" or plain list, then refreshes the preview.
    // Relative entries are taken from the list file's folder. A file that is not a list
    // (binary data, a line longer than any path) is refused with "MsgNotAList", one that is
    // there but cannot be read (a folder, no permission, a failed read) with
    // "MsgListUnreadable" and the system's reason; a missing one adds nothing without a word.
    // A cancel request stops after the entry being added; the rows added so far stay.
    void openListFile(const QString& listFilePath);
    // Adds dropped or opened paths in order, stopping on a cancel request. True when it was
    // cancelled. The caller refreshes the preview.
    bool addPathsToList(const QStringList& paths);
    // Counts a folder that a caller's walk passes, as a call of addFileToList counts: a walk
    // through folders that hold nothing to add still yields to the window system, where a
    // click on "CancelAction" is taken.
    void passFolder();

    // Calls of addFileToList and passFolder since the program started.
    std::uint64_t callCount() const { return m_calls; }

private:
    void countCall();
    bool cancelRequested() const;
    void refreshPreview();
    void tell(const QString& messageKey, const QStringList& arguments);
    // What was read of one file of a folder being added, ahead of its row.
    struct ReadAhead final {
        // The folder and the name, joined by the reading thread, and the list's hash of it.
        QString path;
        std::size_t keyHash = 0;
        // False where the joined path had to be cleaned, so that it is no longer the
        // folder's text followed by the name.
        bool inFolder = true;
        bool jpeg = false;
        // Nothing when it is no regular file (any more).
        std::optional<FileFacts> facts;
        // Read when the EXIF date column is on and the name is a JPEG's.
        std::optional<QString> exifDate;
    };

    // The files of one part of a folder, read on other threads while the part before it is
    // added.
    struct PartReading;

    void addRow(const QString& absolutePath, const FileFacts& facts, const ReadAhead* ahead);
    void addReadFile(const QString& folder, ReadAhead& file);
    void addReadRow(const QString& folder, ReadAhead& file);
    // The row of a key not yet listed under `folder` (the listed spelling, which the key
    // begins with), its hash made already; the tail both ways of adding share.
    void appendFileRow(QString key, const QString& folder, std::size_t hash, const FileFacts& facts,
        bool jpeg, const ReadAhead* ahead);
    const QString& listedFolder(QStringView folderText);
    QString exifDateOf(const QString& key, const ReadAhead* ahead);
    // Reads the part of `names` beginning at `from` ahead.
    std::unique_ptr<PartReading> startReading(
        const QString& folder, const QStringList& names, qsizetype from);
    // Reads the facts of the files of a folder (an absolute path ending in "/") with the
    // given names in one batch, or one by one where a batch cannot be had.
    static void readAhead(const QString& folder, const QStringList& names, qsizetype from,
        std::span<ReadAhead> files, bool dates);
    static void readAhead(ReadAhead& file, bool dates);
    // The files of one folder (an absolute path ending in "/"), read ahead part by part;
    // the first part may have been read with the folder.
    void addNamesOf(const QString& folder, const QStringList& names, std::vector<ReadAhead> firstPart = {});
    // Whether the EXIF dates are read with the other facts, ahead of adding.
    bool readsDatesAhead() const;

    // A folder's entries, in the order of the name column where that can be had without the
    // list, and the facts of its first files, read on an idle thread while the walk adds the
    // rows before them.
    struct FolderReading;
    std::unique_ptr<FolderReading> startFolderReading(const QString& parent, const QString& name);
    static void readFolder(FolderReading& reading, const std::optional<PlainCollation>& order, bool dates);
    // Adds the files of a folder read, then walks its sub-folders.
    void walkFolder(FolderReading& reading);
    // Notes the rows listed before a walk begins; the outermost call of a walk counts.
    void beginWalk();

    // The folder of the last row added, the spelling it is listed under and its identity:
    // rows of one folder follow each other, so a folder is looked at once.
    QString m_lastFolder;
    QString m_lastListedFolder;
    FolderIdentity m_lastIdentity;
    // The first spelling seen of every folder, so that a file reached through a link to its
    // folder is listed under the path it already has.
    QHash<FolderIdentity, QString> m_spellings;

    FileListStore& m_store;
    IntakeHooks m_hooks;
    std::uint64_t m_calls = 0;
    // Folder walks in progress, and the names they skipped.
    int m_walkDepth = 0;
    int m_skippedNames = 0;
    // Whether the list held rows when the walk in progress began. A walk meets every path
    // once, so only then can a file it reads be listed before its turn; a second spelling of
    // a folder, or a path met twice all the same, is refused when its row is added.
    bool m_listedBeforeWalk = true;
};

// The entries of a list file, in file order: ".m3u" drops lines beginning "#EXT", ".pls"
// keeps the values of "File" lines, any other kind keeps every line (kinds and prefixes
// without regard to case). Entries are as written, relative ones not yet resolved.
QStringList listFileEntries(const QString& listFilePath, const QStringList& lines);

} // namespace kalvo
