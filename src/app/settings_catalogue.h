#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Result.h"

// Every section and key of the settings file "settings.zqp" (appState().strSettingsFile),
// read with the value that stands for a missing one and written in the stored form, so
// that no other code spells a section or key of that file. Dialog sections written by
// saveControlValues are not here: their keys are the dialogs' control names.
//
// Readers return the default of their key when it is missing or empty. Where a missing
// value leaves the program's state unchanged, the reader returns std::nullopt instead;
// the few values whose -1 the caller uses as it stands are documented as such.
namespace kalvo::Settings {

// [Main]

// Version mark of the settings layout; "" when missing.
QString settingsVersion();
Result<void> setSettingsVersion(const QString& version);

// Width in twips of column 1 to 8 of the main list, 0 for a hidden column. Missing (or
// negative): 3000 for columns 1 and 2, 3600 for the two name columns 3 and 4, and nullopt
// for the date columns 5 to 7 and the size column 8, which keep the width the window gives
// them (a whole date in its font).
std::optional<int> columnWidth(int column);
Result<void> setColumnWidth(int column, int twips);

// Main window state: 0 normal or 2 maximised; nullopt for a missing value and for 1
// (minimised), which is ignored.
std::optional<int> windowState();
Result<void> setWindowState(int state);

// Main window left, top, width and height in twips, for a window in its normal state.
// Left and top are nullopt when missing; checking them against the screen is the
// window's task. Width is taken only above 10000 and height only above 7000.
std::optional<int> windowLeft();
std::optional<int> windowTop();
std::optional<int> windowWidth();
std::optional<int> windowHeight();
Result<void> setWindowGeometry(int left, int top, int width, int height);

// [Settings]

bool saveSettingsOption(); // "savset", off when missing
Result<void> setSaveSettingsOption(bool on);
bool protocolRenamesOption(); // "protren", off
Result<void> setProtocolRenamesOption(bool on);
// "secquest1" to "secquest3": ask before undoing, taking changes, rejecting changes; off.
bool securityQuestion(int number);
Result<void> setSecurityQuestion(int number, bool on);
bool expertMode(); // off
Result<void> setExpertMode(bool on);
bool checkExistence(); // off
Result<void> setCheckExistence(bool on);
bool loadExifDates(); // on
Result<void> setLoadExifDates(bool on);

// How changes are taken: 2 copies under the new names, anything else (missing too) is 1,
// renaming in place.
int renameStyle();
Result<void> setRenameStyle(int style);

// Every value but 0, a missing one included, shows the splash window.
bool showSplash();
Result<void> setShowSplash(bool on);
// Only a stored 1 shows a toolbar.
bool showMainToolbar();
Result<void> setShowMainToolbar(bool on);
bool showScriptToolbar();
Result<void> setShowScriptToolbar(bool on);

// Sort column (zero-based) and order (0 ascending, 1 descending) of the main list;
// nullopt unless 0 or more.
std::optional<int> previewSortKey();
Result<void> setPreviewSortKey(int key);
std::optional<int> previewSortOrder();
Result<void> setPreviewSortOrder(int order);

enum class ViewStyle { Details, DetailsIcons, Icons };
// Missing: Details; an unknown text: nullopt, the view stays as designed.
std::optional<ViewStyle> previewStyle();
Result<void> setPreviewStyle(ViewStyle style);
bool previewGridLines(); // off
Result<void> setPreviewGridLines(bool on);
// Thumbnail size in pixels; nullopt when missing (the first size entry is taken).
std::optional<int> previewImageSize();
Result<void> setPreviewImageSize(int pixels);

// Letters of the letter classes; blanks only count as missing. Never written.
QString letters();

// Start folder of both open dialogs (ending in "/"); "" when missing.
QString lastPath();
Result<void> setLastPath(const QString& folder);
// One-based index of the filter last chosen in the standard open dialog; -1 when missing,
// handed to the dialog as it stands.
int lastFilter();
Result<void> setLastFilter(int index);
// "lngname" of the active language file; "" when missing.
QString languageName();
Result<void> setLanguageName(const QString& name);
// Scheme and host of the update server, "https://zq-software.example" when missing.
QString updateServer();
// The key ring against which a downloaded installer's signature is checked: a path, or a
// file name in the program folder; "update-keyring.gpg" when missing.
QString updateKeyring();

// [Dialogs]

// RGB, or a desktop colour reference (a negative number with the colour index in the low
// byte).
int dialogBackColor(); // 8438015 when missing
Result<void> setDialogBackColor(int rgb);
int dialogForeColor(); // the same; 0 when missing
Result<void> setDialogForeColor(int rgb);

// [FrmOpen]

bool openAllFiles(); // "chkAll", unchecked
Result<void> setOpenAllFiles(bool on);
bool openSubfolders(); // "chkSub", unchecked
Result<void> setOpenSubfolders(bool on);
// 2 the Power open dialog, anything else (missing too) 1, the standard open dialog.
int openDialogStyle();
Result<void> setOpenDialogStyle(int style);
bool showHiddenFiles(); // off
Result<void> setShowHiddenFiles(bool on);

// [Assistant]

bool showAssistant(); // missing: shown
Result<void> setShowAssistant(bool on);
// Position of the assistant window in twips; -1 when missing, which the window's placement
// rule treats like any other value.
int assistantLeft();
int assistantTop();
Result<void> setAssistantPosition(int left, int top);

// Numbered lists "f1", "f2", ...: read up to the first gap; written as the whole list
// followed by an empty value under the next number, so that a shorter list ends where it
// should. Empty entries are not written, since they would end the list early.

// [Filter]: "description|patterns"; reading stops at an empty value or one without "|".
QStringList openFilters();
Result<void> setOpenFilters(const QStringList& filters);

// [PowerFilter]: "1" (checked) or "0" followed by the mask text.
struct PowerFilter final {
    bool checked = false;
    QString mask;
    bool operator==(const PowerFilter&) const = default;
};
QList<PowerFilter> powerFilters();
Result<void> setPowerFilters(const QList<PowerFilter>& filters);

// [DTFormats]: the user's own date and time formats.
QStringList dateTimeFormats();
Result<void> setDateTimeFormats(const QStringList& formats);

// [frmImgPreview]: each value is taken when 0 or more, else nullopt; only the values
// present are written.
struct ImagePreviewPlacement final {
    std::optional<int> x, y, w, h;
    std::optional<int> zoom;
    std::optional<int> scrollH, scrollV;
    bool operator==(const ImagePreviewPlacement&) const = default;
};
ImagePreviewPlacement imagePreviewPlacement();
Result<void> setImagePreviewPlacement(const ImagePreviewPlacement& placement);

// The list-export sections, one per kind of export window; the window also keeps its
// control values there.
enum class ExportKind { FileList, Mp3List, ExifList };
QString exportSection(ExportKind kind);
// Path of the last export file; "Kalvo_Output.csv" when missing.
QString exportLastPath(ExportKind kind);
Result<void> setExportLastPath(ExportKind kind, const QString& path);
// Keys of the export's elements in their order; empty when missing.
QStringList exportElementOrder(ExportKind kind);
Result<void> setExportElementOrder(ExportKind kind, const QStringList& keys);
// One character per element in that order, "1" checked, "0" not; "" when missing.
QString exportElementChecked(ExportKind kind);
Result<void> setExportElementChecked(ExportKind kind, const QList<bool>& checked);

// Puts the stored program options (history, remembered dialog values, questions, expert mode,
// dialog colours, existence check, EXIF dates, hidden files) into the program's state, so
// that a window shown before the main window (the first start's language question) shows
// and writes back what is stored.
void loadProgramOptions();
// Stores those options of the program's state in the settings: what the first start's
// language question was given must reach the main window, which reads them when it starts.
// Every option is written; the first failure is returned.
Result<void> storeProgramOptions();

} // namespace kalvo::Settings
