/*
 * Maps typed getters and setters onto sections and keys of the INI file that the application state
 * names. The getters keep no copy: they read the file at each call and settle what a missing or
 * unsuitable value becomes, either a default or no value, which leaves the choice to the caller.
 * The setters write at once, return the result of the write and do not check the range that the
 * matching getter accepts. loadProgramOptions copies a group of these settings into the
 * application state and storeProgramOptions writes the same fields back, so an option added to one
 * belongs in the other too.
 */
#include "app/settings_catalogue.h"

#include "app/AppState.h"
#include "app/product.h"
#include "app/settings_save.h"
#include "app/settings_store.h"

namespace kalvo::Settings {

namespace {

// Section names.
const auto Main = QStringLiteral("Main");
// The constant and the section differ in name: General stands for [Settings], while [Main] is a
// section of its own.
const auto General = QStringLiteral("Settings");
const auto Dialogs = QStringLiteral("Dialogs");
const auto Open = QStringLiteral("FrmOpen");
const auto Assistant = QStringLiteral("Assistant");
const auto ImagePreview = QStringLiteral("frmImgPreview");

// Refers to the path in the application state itself, so a changed path takes effect at the next
// read or write.
const QString& file()
{
    return appState().strSettingsFile;
}

QString readText(const QString& section, const QString& key)
{
    return readIniString(section, key, file());
}

int readNumber(const QString& section, const QString& key)
{
    return readIniLong(section, key, file());
}

// The default travels with the number to checkValueToBool, so each option states its own default
// at the place where it is read.
bool readFlag(const QString& section, const QString& key, bool defaultValue)
{
    return checkValueToBool(readNumber(section, key), defaultValue);
}

// A missing value reads as -1 and so falls below any minimum of 0 or more; with a negative minimum
// it could no longer be told from a stored number.
std::optional<int> readIfAtLeast(const QString& section, const QString& key, int minimum)
{
    const int value = readNumber(section, key);
    return value >= minimum ? std::optional(value) : std::nullopt;
}

Result<void> write(const QString& section, const QString& key, const QString& value)
{
    return writeIniValue(section, key, value, file());
}

Result<void> write(const QString& section, const QString& key, int value)
{
    return writeIniValue(section, key, std::int64_t(value), file());
}

// Uses the counterpart of the conversion in readFlag, so flags are written in the form in which
// they are read.
Result<void> writeFlag(const QString& section, const QString& key, bool on)
{
    return write(section, key, boolToCheckValue(on));
}

// Writes one value after the other and stops at the first failure.
template<typename... Writes> Result<void> writeAll(Writes&&... writes)
{
    Result<void> result;
    // The fold over && runs from left to right and short-circuits, so no later write is called
    // once one has failed. This is why callers pass lambdas: finished results would mean that
    // every write had already happened. Values written before the failure are not taken back.
    static_cast<void>(((result = writes()).ok() && ...));
    return result;
}

} // namespace

QString settingsVersion()
{
    return readText(Main, QStringLiteral("Version"));
}

Result<void> setSettingsVersion(const QString& version)
{
    return write(Main, QStringLiteral("Version"), version);
}

// A stored width of 0 or more wins, so 0 is a real width and not a missing one. Otherwise the
// column number decides: column 3 without a usable "Col3" gives 3600, and column 5 without "Col5"
// gives no value.
std::optional<int> columnWidth(int column)
{
    if (const int width = readNumber(Main, QStringLiteral("Col") + QString::number(column)); width >= 0)
        return width;
    if (column >= 1 && column <= 2)
        return 3000;
    if (column >= 3 && column <= 4)
        return 3600;
    return std::nullopt;
}

Result<void> setColumnWidth(int column, int twips)
{
    return write(Main, QStringLiteral("Col") + QString::number(column), twips);
}

// Accepts 0 and 2 alone; a stored 1 gives no value, just like a missing entry. The setter does not
// filter, so a 1 passed to it is written but not read back.
std::optional<int> windowState()
{
    const int state = readNumber(Main, QStringLiteral("ws"));
    return state == 0 || state == 2 ? std::optional(state) : std::nullopt;
}

Result<void> setWindowState(int state)
{
    return write(Main, QStringLiteral("ws"), state);
}

// Only -1 counts as missing, so other negative positions survive, such as those on a monitor to
// the left of the primary one.
std::optional<int> windowLeft()
{
    const int left = readNumber(Main, QStringLiteral("x"));
    return left != -1 ? std::optional(left) : std::nullopt;
}

std::optional<int> windowTop()
{
    const int top = readNumber(Main, QStringLiteral("y"));
    return top != -1 ? std::optional(top) : std::nullopt;
}

// The minimum is the first accepted width: a stored 10000 gives no value, 10001 is returned.
std::optional<int> windowWidth()
{
    return readIfAtLeast(Main, QStringLiteral("w"), 10001);
}

std::optional<int> windowHeight()
{
    return readIfAtLeast(Main, QStringLiteral("h"), 7001);
}

// The four values are written one by one in the order x, y, w, h. If "y" fails, the new "x" stays
// in the file beside the old top, width and height.
Result<void> setWindowGeometry(int left, int top, int width, int height)
{
    return writeAll([&] { return write(Main, QStringLiteral("x"), left); },
        [&] { return write(Main, QStringLiteral("y"), top); },
        [&] { return write(Main, QStringLiteral("w"), width); },
        [&] { return write(Main, QStringLiteral("h"), height); });
}

bool saveSettingsOption()
{
    return readFlag(General, QStringLiteral("savset"), false);
}

Result<void> setSaveSettingsOption(bool on)
{
    return writeFlag(General, QStringLiteral("savset"), on);
}

bool protocolRenamesOption()
{
    return readFlag(General, QStringLiteral("protren"), false);
}

Result<void> setProtocolRenamesOption(bool on)
{
    return writeFlag(General, QStringLiteral("protren"), on);
}

// The number becomes part of the key, so question 2 is read from "secquest2". The number is not
// checked here; loading and storing the options use 1 to 3.
bool securityQuestion(int number)
{
    return readFlag(General, QStringLiteral("secquest") + QString::number(number), false);
}

Result<void> setSecurityQuestion(int number, bool on)
{
    return writeFlag(General, QStringLiteral("secquest") + QString::number(number), on);
}

bool expertMode()
{
    return readFlag(General, QStringLiteral("ExpertMode"), false);
}

Result<void> setExpertMode(bool on)
{
    return writeFlag(General, QStringLiteral("ExpertMode"), on);
}

bool checkExistence()
{
    return readFlag(General, QStringLiteral("CheckExistence"), false);
}

Result<void> setCheckExistence(bool on)
{
    return writeFlag(General, QStringLiteral("CheckExistence"), on);
}

// The default is on here, as it is for showAssistant, so a settings file without the key leaves
// the option enabled.
bool loadExifDates()
{
    return readFlag(General, QStringLiteral("LoadEXIFDates"), true);
}

Result<void> setLoadExifDates(bool on)
{
    return writeFlag(General, QStringLiteral("LoadEXIFDates"), on);
}

// Only a stored 2 gives 2. A missing value or any other number gives 1, so callers need to handle
// just two styles.
int renameStyle()
{
    return readNumber(General, QStringLiteral("RenameStyle")) == 2 ? 2 : 1;
}

Result<void> setRenameStyle(int style)
{
    return write(General, QStringLiteral("RenameStyle"), style);
}

// Compared with 0 instead of going through readFlag: a stored 0 hides the splash, while a missing
// value, which reads as -1, shows it.
bool showSplash()
{
    return readNumber(General, QStringLiteral("splash")) != 0;
}

Result<void> setShowSplash(bool on)
{
    return writeFlag(General, QStringLiteral("splash"), on);
}

// The reverse of the splash test: only a stored 1 shows the toolbar, so a missing value hides it.
bool showMainToolbar()
{
    return readNumber(General, QStringLiteral("btnbarMain")) == 1;
}

Result<void> setShowMainToolbar(bool on)
{
    return writeFlag(General, QStringLiteral("btnbarMain"), on);
}

bool showScriptToolbar()
{
    return readNumber(General, QStringLiteral("btnbarScript")) == 1;
}

Result<void> setShowScriptToolbar(bool on)
{
    return writeFlag(General, QStringLiteral("btnbarScript"), on);
}

// A stored 0 is a valid key. There is no upper limit here, so a caller that uses the number as an
// index has to check it.
std::optional<int> previewSortKey()
{
    return readIfAtLeast(General, QStringLiteral("PreviewSortKey"), 0);
}

Result<void> setPreviewSortKey(int key)
{
    return write(General, QStringLiteral("PreviewSortKey"), key);
}

std::optional<int> previewSortOrder()
{
    return readIfAtLeast(General, QStringLiteral("PreviewSortOrder"), 0);
}

Result<void> setPreviewSortOrder(int order)
{
    return write(General, QStringLiteral("PreviewSortOrder"), order);
}

// An empty or missing text means Details, but an unknown one gives no value, so the caller can
// tell the two cases apart. The comparison respects case: "icons" is unknown.
std::optional<ViewStyle> previewStyle()
{
    const QString style = readText(General, QStringLiteral("PreviewStyle"));
    if (style.isEmpty() || style == u"Details")
        return ViewStyle::Details;
    if (style == u"DetailsIcons")
        return ViewStyle::DetailsIcons;
    if (style == u"Icons")
        return ViewStyle::Icons;
    return std::nullopt;
}

Result<void> setPreviewStyle(ViewStyle style)
{
    // Any style other than the two tested below is stored as "Details". The names must stay equal
    // to those that previewStyle compares with, or a saved style would not be recognised.
    QString name = QStringLiteral("Details");
    if (style == ViewStyle::DetailsIcons)
        name = QStringLiteral("DetailsIcons");
    else if (style == ViewStyle::Icons)
        name = QStringLiteral("Icons");
    return write(General, QStringLiteral("PreviewStyle"), name);
}

bool previewGridLines()
{
    return readFlag(General, QStringLiteral("PreviewGridLines"), false);
}

Result<void> setPreviewGridLines(bool on)
{
    return writeFlag(General, QStringLiteral("PreviewGridLines"), on);
}

std::optional<int> previewImageSize()
{
    return readIfAtLeast(General, QStringLiteral("PreviewImageSize"), 0);
}

Result<void> setPreviewImageSize(int pixels)
{
    return write(General, QStringLiteral("PreviewImageSize"), pixels);
}

QString letters()
{
    const QString value = readText(General, QStringLiteral("letters"));
    // Trimming serves only the test for a blank value; a value with any letters is returned with
    // its own blanks intact.
    if (value.trimmed().isEmpty())
        return QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß");
    return value;
}

QString lastPath()
{
    return readText(General, QStringLiteral("lastpath"));
}

Result<void> setLastPath(const QString& folder)
{
    return write(General, QStringLiteral("lastpath"), folder);
}

// Returned as read, so the caller must expect -1 for a missing value as well as an index that no
// longer fits its filter list.
int lastFilter()
{
    return readNumber(General, QStringLiteral("lastfilter"));
}

Result<void> setLastFilter(int index)
{
    return write(General, QStringLiteral("lastfilter"), index);
}

// selectLanguageFile compares this name without regard to case, whereas languageEntryToSelect
// wants an exact match, so the display name should be stored unchanged.
QString languageName()
{
    return readText(General, QStringLiteral("lng"));
}

Result<void> setLanguageName(const QString& name)
{
    return write(General, QStringLiteral("lng"), name);
}

QString updateServer()
{
    const QString value = readText(General, QStringLiteral("updateserver"));
    return value.isEmpty() ? MakerWebAddress.toString() : value;
}

QString updateKeyring()
{
    const QString value = readText(General, QStringLiteral("updatekeyring"));
    const QString file = value.isEmpty() ? QStringLiteral("update-keyring.gpg") : value;
    // The name is joined without a separator, so strAppPath has to end in "/": "/opt/app/" with no
    // stored value gives "/opt/app/update-keyring.gpg". A stored absolute path is used as it is.
    return file.startsWith(u'/') ? file : appState().strAppPath + file;
}

int dialogBackColor()
{
    // A negative number is a reference to a system colour, which must survive; only a value
    // that is no number counts as missing.
    const int colour = readNumber(Dialogs, QStringLiteral("BackColor"));
    return colour != -1 ? colour : 8438015;
}

Result<void> setDialogBackColor(int rgb)
{
    return write(Dialogs, QStringLiteral("BackColor"), rgb);
}

int dialogForeColor()
{
    const int colour = readNumber(Dialogs, QStringLiteral("ForeColor"));
    // As with the background, other negative numbers pass through and only -1 falls back to the
    // default.
    return colour != -1 ? colour : 0;
}

Result<void> setDialogForeColor(int rgb)
{
    return write(Dialogs, QStringLiteral("ForeColor"), rgb);
}

bool openAllFiles()
{
    return readFlag(Open, QStringLiteral("chkAll"), false);
}

Result<void> setOpenAllFiles(bool on)
{
    return writeFlag(Open, QStringLiteral("chkAll"), on);
}

bool openSubfolders()
{
    return readFlag(Open, QStringLiteral("chkSub"), false);
}

Result<void> setOpenSubfolders(bool on)
{
    return writeFlag(Open, QStringLiteral("chkSub"), on);
}

int openDialogStyle()
{
    return readNumber(Open, QStringLiteral("DialogueStyle")) == 2 ? 2 : 1;
}

Result<void> setOpenDialogStyle(int style)
{
    return write(Open, QStringLiteral("DialogueStyle"), style);
}

bool showHiddenFiles()
{
    return readFlag(Open, QStringLiteral("ShowHiddenFiles"), false);
}

Result<void> setShowHiddenFiles(bool on)
{
    return writeFlag(Open, QStringLiteral("ShowHiddenFiles"), on);
}

bool showAssistant()
{
    return readFlag(Assistant, QStringLiteral("Visible"), true);
}

Result<void> setShowAssistant(bool on)
{
    return writeFlag(Assistant, QStringLiteral("Visible"), on);
}

// Unlike windowLeft, this hands on the -1 of a missing value, so the caller has to deal with it;
// the same holds for assistantTop.
int assistantLeft()
{
    return readNumber(Assistant, QStringLiteral("Left"));
}

int assistantTop()
{
    return readNumber(Assistant, QStringLiteral("Top"));
}

Result<void> setAssistantPosition(int left, int top)
{
    return writeAll([&] { return write(Assistant, QStringLiteral("Left"), left); },
        [&] { return write(Assistant, QStringLiteral("Top"), top); });
}

// Each field is read on its own, so a file that holds only "x" gives a placement with the other
// fields empty. Negative numbers leave a field empty too.
ImagePreviewPlacement imagePreviewPlacement()
{
    ImagePreviewPlacement placement;
    placement.x = readIfAtLeast(ImagePreview, QStringLiteral("x"), 0);
    placement.y = readIfAtLeast(ImagePreview, QStringLiteral("y"), 0);
    placement.w = readIfAtLeast(ImagePreview, QStringLiteral("w"), 0);
    placement.h = readIfAtLeast(ImagePreview, QStringLiteral("h"), 0);
    placement.zoom = readIfAtLeast(ImagePreview, QStringLiteral("Zoom"), 0);
    placement.scrollH = readIfAtLeast(ImagePreview, QStringLiteral("scrollH"), 0);
    placement.scrollV = readIfAtLeast(ImagePreview, QStringLiteral("scrollV"), 0);
    return placement;
}

Result<void> setImagePreviewPlacement(const ImagePreviewPlacement& placement)
{
    const std::pair<QString, std::optional<int>> values[] = {
        {QStringLiteral("x"), placement.x},
        {QStringLiteral("y"), placement.y},
        {QStringLiteral("w"), placement.w},
        {QStringLiteral("h"), placement.h},
        {QStringLiteral("Zoom"), placement.zoom},
        {QStringLiteral("scrollH"), placement.scrollH},
        {QStringLiteral("scrollV"), placement.scrollV},
    };
    for (const auto& [key, value] : values) {
        // An empty field leaves its key untouched instead of erasing it: with only zoom set,
        // "Zoom" changes and the old position and size remain.
        if (!value)
            continue;
        // The first failure ends the loop and is returned; keys written before it keep their new
        // values.
        if (auto written = write(ImagePreview, key, *value); !written)
            return written;
    }
    return {};
}

// Overwrites these fields with what the file holds now, so changes not yet stored by
// storeProgramOptions are lost.
void loadProgramOptions()
{
    AppState& state = appState();
    state.boolSaveSettings = saveSettingsOption();
    state.boolProtocolRen = protocolRenamesOption();
    // The array is indexed by question number, so element 0 is not touched here or when storing.
    for (int i = 1; i <= 3; ++i)
        state.arrSecQuest[static_cast<std::size_t>(i)] = securityQuestion(i);
    state.boolExpertMode = expertMode();
    state.lngDlgBackColor = dialogBackColor();
    state.lngDlgForeColor = dialogForeColor();
    state.boolCheckExistence = checkExistence();
    state.boolLoadEXIFDates = loadExifDates();
    state.boolShowHiddenFiles = showHiddenFiles();
}

Result<void> storeProgramOptions()
{
    const AppState& state = appState();
    // Unlike writeAll, this attempts every write even after one has failed, because each setter
    // runs before its result is handed to the collector. One failed key therefore does not keep
    // the later options from being written.
    SettingsSave save;
    save.add(setSaveSettingsOption(state.boolSaveSettings));
    save.add(setProtocolRenamesOption(state.boolProtocolRen));
    for (int i = 1; i <= 3; ++i)
        save.add(setSecurityQuestion(i, state.arrSecQuest[static_cast<std::size_t>(i)]));
    save.add(setExpertMode(state.boolExpertMode));
    save.add(setDialogBackColor(state.lngDlgBackColor));
    save.add(setDialogForeColor(state.lngDlgForeColor));
    save.add(setCheckExistence(state.boolCheckExistence));
    save.add(setLoadExifDates(state.boolLoadEXIFDates));
    save.add(setShowHiddenFiles(state.boolShowHiddenFiles));
    return save.outcome();
}

} // namespace kalvo::Settings
