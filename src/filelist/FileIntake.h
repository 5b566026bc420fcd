#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

namespace kalvo {

class FileListStore;

// What the adding of files needs of the window. Every hook may be left empty.
struct IntakeHooks final {
    // Lets the window system process pending events (the moment a click on "CancelAction"
    // is taken); called on every hundredth call of addFileToList.
    std::function<void()> yieldToEvents;
    // Shows the added-files counter: the count, a blank and status text 2.
    std::function<void(int count)> showAddedCount;
    // The EXIF date taken of a JPEG file as text, "" when it has none.
    std::function<QString(const QString& path)> exifDate;
    // The window's refreshPreview; when empty the rows are refreshed in the detail view.
    std::function<void()> refreshPreview;
};

// Takes files into the main list: single paths, folder trees, list files and dropped
// paths. The cancel request is appState().intCancelAction.
class FileIntake final {
public:
    explicit FileIntake(FileListStore& store, IntakeHooks hooks = {});

    void setHooks(IntakeHooks hooks) { m_hooks = std::move(hooks); }

    // Adds the file as a row, or the tree of a folder; a missing path or one already listed
    // is skipped without a word.
    void addFileToList(const QString& path);
    // Adds every regular file of the folder, then walks its sub-folders in the same way. A
    // symbolic link to a folder is never followed, and FIFOs, devices and sockets are left
    // alone, so a link cycle or a pipe named like a picture cannot hang the walk.
    void addFolderToList(const QString& folderPath);
    // Adds the entries of a ".m3u", ".pls" or plain list, then refreshes the preview.
    // Relative entries are taken from the list file's folder. A cancel request stops after
    // the entry being added; the rows added so far stay.
    void openListFile(const QString& listFilePath);
    // Adds dropped or opened paths in order, stopping on a cancel request (which is reset).
    // True when it was cancelled. The caller refreshes the preview.
    bool addPathsToList(const QStringList& paths);

    // Calls of addFileToList since the program started.
    std::uint64_t callCount() const { return m_calls; }

private:
    bool takeCancelRequest();
    void refreshPreview();
    void addRow(const QString& absolutePath);

    FileListStore& m_store;
    IntakeHooks m_hooks;
    std::uint64_t m_calls = 0;
};

// The entries of a list file, in file order: ".m3u" drops lines beginning "#EXT", ".pls"
// keeps the values of "File" lines, any other kind keeps every line (kinds and prefixes
// without regard to case). Entries are as written, relative ones not yet resolved.
QStringList listFileEntries(const QString& listFilePath, const QStringList& lines);

} // namespace kalvo
