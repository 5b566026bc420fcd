#pragma once

#include <QString>

namespace kalvo {

// What other windows read of the main window's texts: the current caption of one of its
// menu items and the current text of its apply-scope box. The main window registers itself
// when it loads; until then every text is empty.
class MainWindowTexts {
public:
    virtual ~MainWindowTexts() = default;
    // The caption of the menu item as it stands, "&" markers included.
    virtual QString menuCaption(const QString& menuName) const = 0;
    virtual QString applyScopeText() const = 0;
};

// The registered provider (not owned); nullptr unregisters it.
void setMainWindowTexts(const MainWindowTexts* provider);
QString mainMenuCaption(const QString& menuName);
QString mainApplyScopeText();

} // namespace kalvo
