/*
 * Works out the captions and control texts that depend on something other than the window's own
 * language section. A section name is put in lower case and looked up first among the windows
 * named after a main menu item, then among the special cases; a name found in neither gives an
 * empty rule. Only keys are stored, while the texts are read on each call, so a rule has to be
 * asked for again after a change of language.
 */
#include "app/window_rules.h"

#include <QHash>

#include "app/language.h"
#include "app/language_keys.h"
#include "app/main_window_texts.h"
#include "app/product.h"

namespace kalvo {

namespace {

// Whether the main window's apply scope is added in brackets after the menu caption.
enum class Scope { Without, With };

struct MenuRule {
    const char16_t* menu;
    Scope scope;
};

// Windows whose caption is the caption of the main window's menu item that opens them.
const QHash<QString, MenuRule>& menuRules()
{
    // Built once, on first use. The section names must be in lower case, as windowRule converts
    // the name before the lookup; an entry with a capital letter would not be found.
    static const QHash<QString, MenuRule> rules {
        {QStringLiteral("frmnumber"), {u"mnuRename01", Scope::With}},
        {QStringLiteral("frmrenumber"), {u"mnuRename02", Scope::Without}},
        {QStringLiteral("frmfileextension"), {u"mnuRename03", Scope::With}},
        {QStringLiteral("frmulcase"), {u"mnuRename04", Scope::With}},
        {QStringLiteral("frmprefixsuffix"), {u"mnuRename05", Scope::With}},
        {QStringLiteral("frmreplace"), {u"mnuRename06", Scope::With}},
        {QStringLiteral("frminsert"), {u"mnuRename07", Scope::With}},
        {QStringLiteral("frmmove"), {u"mnuRename08", Scope::Without}},
        {QStringLiteral("frmdatetime"), {u"mnuRename09", Scope::With}},
        {QStringLiteral("frmtrim"), {u"mnuRename10", Scope::With}},
        {QStringLiteral("frmnamestructure"), {u"mnuRenameStructure", Scope::With}},
        {QStringLiteral("frmnewnamesfromfile"), {u"mnuNewNamesFromFile", Scope::Without}},
        {QStringLiteral("frmfilelist"), {u"mnuFileList", Scope::With}},
        {QStringLiteral("frmmp3list"), {u"mnuMP3List", Scope::With}},
        {QStringLiteral("frmexiflist"), {u"mnuEXIFList", Scope::With}},
        {QStringLiteral("frmcopyfiles"), {u"mnuCopyFiles", Scope::With}},
        {QStringLiteral("frmmovefiles"), {u"mnuMoveFiles", Scope::With}},
        {QStringLiteral("frmfileattributes"), {u"mnuFileAttributes", Scope::With}},
        {QStringLiteral("frmfindduplications"), {u"mnuFindDuplications", Scope::With}},
        {QStringLiteral("frmsynchronize"), {u"mnuSyncFolders", Scope::Without}},
        {QStringLiteral("frmscript"), {u"mnuStartRunScript", Scope::Without}},
        {QStringLiteral("frmopen"), {u"mnuOpenFile", Scope::Without}},
        {QStringLiteral("frminfo"), {u"mnuInfo", Scope::Without}},
    };
    return rules;
}

QString menuCaption(const QString& menu)
{
    // A title bar shows an ampersand as it stands, so the access key marks are removed.
    return withoutAccessKeys(mainMenuCaption(menu));
}

QString text(const char16_t* section, const char16_t* key)
{
    return getLngText(QString::fromUtf16(section), QString::fromUtf16(key));
}

WindowRule id3DataRule()
{
    using Target = ControlTextRule::Target;
    WindowRule rule;
    // One text with placeholders serves both copy buttons: index 1 gets ID3v1 before ID3v2, index
    // 2 the reverse order.
    const QString copy = text(u"Buttons", u"cmdCopyID3Data");
    rule.controls.push_back({QStringLiteral("cmdCopyData"), 1, Target::ToolTip,
        fillPlaceholders(copy, QStringLiteral("ID3v1"), QStringLiteral("ID3v2"))});
    rule.controls.push_back({QStringLiteral("cmdCopyData"), 2, Target::ToolTip,
        fillPlaceholders(copy, QStringLiteral("ID3v2"), QStringLiteral("ID3v1"))});
    rule.controls.push_back({QStringLiteral("mnuCapitalizationMain"), -1, Target::Caption,
        menuCaption(QStringLiteral("mnuRename04"))});
    // The five menu items take their wording from the options of the frmULCASE section, so item 3
    // shows the text of "optOpt3" and both places read alike.
    for (int n = 1; n <= 5; ++n) {
        rule.controls.push_back({QStringLiteral("mnuCapitalization"), n, Target::Caption,
            getLngText(QStringLiteral("frmULCASE"), QStringLiteral("optOpt") + QString::number(n))});
    }
    return rule;
}

// Expects the section in lower case, since these comparisons respect case. Nothing is returned for
// a section without a special rule, which the caller turns into an empty one.
std::optional<WindowRule> specialRule(const QString& section)
{
    if (section == u"frmeditman")
        return WindowRule {withoutAccessKeys(text(u"frmMain", u"BtnBarLeftEditMan")), {}};
    if (section == u"frmoptions")
        return WindowRule {withoutAccessKeys(text(u"frmMain", u"MnuOptions")), {}};
    if (section == u"frmpos")
        return WindowRule {withoutAccessKeys(text(u"frmInsert", u"frmPosCap")), {}};
    // The text is borrowed from a check box label. Every colon in it is dropped, so "Offset:"
    // would give the title "Offset".
    if (section == u"frmoffset")
        return WindowRule {text(u"frmFileAttributes", u"chkOffset").remove(u':'), {}};
    if (section == u"frmhistory") {
        // Three parts make up this title: with the menu caption "&History" and the window caption
        // "Log", it is the product name followed by " - History -> Log".
        return WindowRule {ProductName.toString() + QStringLiteral(" - ")
                + menuCaption(QStringLiteral("mnuHistory")) + QStringLiteral(" -> ")
                + getLngText(QStringLiteral("frmHistory"), QStringLiteral("Caption")),
            {}};
    }
    if (section == u"frmnotrenamed") {
        // The colon is added even when the caption read is empty. The rule leaves the window title
        // alone and changes only this label.
        const QString label = text(u"frmSelAction", u"Caption") + u':';
        return WindowRule {
            std::nullopt, {{QStringLiteral("lblSelAction"), -1, ControlTextRule::Target::Caption, label}}};
    }
    if (section == u"frmid3data")
        return id3DataRule();
    return std::nullopt;
}

} // namespace

WindowRule windowRule(const QString& windowSection)
{
    const QString section = windowSection.toLower();
    const auto menuRule = menuRules().constFind(section);
    if (menuRule != menuRules().constEnd()) {
        QString caption = menuCaption(QString::fromUtf16(menuRule->menu));
        // A menu caption "Replace" with the scope text "selected files" becomes "Replace (selected
        // files)". The scope is the one in force at this call; a title already set does not follow
        // later changes.
        if (menuRule->scope == Scope::With)
            caption += QStringLiteral(" (") + mainApplyScopeText() + u')';
        return WindowRule {caption, {}};
    }
    // The empty rule has no caption and no controls, so applying it changes nothing.
    return specialRule(section).value_or(WindowRule {});
}

} // namespace kalvo
