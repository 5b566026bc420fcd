#pragma once

#include <cstdint>
#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

namespace kalvo {

// One entry of the standard open dialog's filter list.
struct OpenFilterItem final {
    // Shown text: "description (patterns)".
    QString text;
    // Patterns separated by ";".
    QString tag;
};

// The filters of the standard open dialog: "all files" first, then the stored [Filter]
// entries up to the first one that is empty or holds no "|".
QList<OpenFilterItem> buildOpenFilterItems(const QString& filterAllText, const QStringList& storedFilters);

// What the open dialog gives back: one part is a full path; several are a folder and the
// names chosen in it.
struct OpenResult final {
    QStringList parts;
    // One-based index of the chosen filter.
    int filterIndex = 1;
    // The folder the dialog showed when it was confirmed.
    QString folder;
};

// The chosen paths of a result, in order.
QStringList openResultPaths(const OpenResult& result);

// The folder whose files the "all files" option takes: the returned path cut before the
// marker text, when the marker is not empty and occurs in it (without regard to case);
// otherwise the folder the dialog showed, never the root by accident. Ends in "/".
QString allFilesFolder(const QString& firstPart, const QString& marker, const QString& dialogFolder);

// How a folder walk of the open dialogs proceeds.
struct OpenWalk final {
    // ";"-separated patterns a file name must match.
    QString patterns;
    bool showHiddenFiles = false;
    bool withSubfolders = false;
    // Sub-folders are walked in the reverse of the listing order (the standard dialog)
    // or by name (the Power dialog).
    bool reverseSubfolders = true;
    // Whether the files of the first folder are taken too.
    bool includeFirstFolder = true;
    // Hidden (dot) folders are walked unless this is set.
    bool skipHiddenFolders = false;
    // Stays on the volume of the first folder (a drive chosen in the Power dialog).
    bool stayOnVolume = false;
    // Takes one file; false stops the walk.
    std::function<bool(const QString& path)> addFile;
    // Takes the matching files of one folder at once, in their order, in place of addFile
    // (so their facts can be read ahead); false stops the walk.
    std::function<bool(const QString& folder, const QStringList& names)> addFiles;
    // Polled per folder and after every matching file; true stops the walk.
    std::function<bool()> cancelled;
    // Called as each folder is reached, before it is read: a walk through folders that
    // hold nothing it takes still lets the caller yield to the window system.
    std::function<void()> folderReached;
    // The device a folder lies on, for stayOnVolume; when empty, the file system's.
    std::function<std::uint64_t(const QString& folder)> deviceOf;
};

// Walks the folder (with its sub-folders, depth first, when asked), passing every regular
// file whose name matches and that is not hidden unless hidden files are shown. Links to
// folders are not followed and pseudo file systems are not entered. False when stopped.
bool walkOpenFolder(const QString& folder, const OpenWalk& walk);

// What the Power open dialog's Open chose: the files, then the folder trees whose files the
// main window takes through a walk, which "CancelAction" can stop.
struct PowerOpenChoice final {
    struct Tree final {
        QString folder;
        // Whether the files of the folder itself are taken (a chosen folder or drive) or
        // only those of its sub-folders (the sub-folders option).
        bool includeFirstFolder = true;
        // A chosen drive: the walk stays on its volume.
        bool stayOnVolume = false;
    };
    QStringList files;
    QList<Tree> trees;
    // The masks' file pattern, ";"-separated.
    QString patterns;
    // The folder the dialog showed, ending in "/"; "" for the drives.
    QString folder;
};

// The walk of one tree of a Power open choice: depth first with sub-folders by name,
// hidden files and folders only when shown. addFile and the hooks are left to the caller.
OpenWalk powerTreeWalk(
    const PowerOpenChoice& choice, const PowerOpenChoice::Tree& tree, bool showHiddenFiles);

} // namespace kalvo
