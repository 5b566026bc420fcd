#pragma once

#include <QList>
#include <QString>

#include "app/settings_catalogue.h"

namespace kalvo {

// The check rules of the Power open dialog's masks after the user changed entry `changed`
// (zero-based): the first entry excludes every other, and when none is left checked the
// first one is checked again.
void applyMaskRules(QList<Settings::PowerFilter>& masks, int changed);

// The file pattern of the checked masks, ";"-separated; "*.*" when none is checked.
QString maskPattern(const QList<Settings::PowerFilter>& masks);

// A typed mask without the characters that cannot stand in a name pattern: double quotes,
// "/", ":", "<", ">", "\" and "|" ("*" and "?" stay).
QString cleanMaskText(const QString& text);

// One entry of the drive list: the root folder, the window's "/" and home folder and the
// mounted volumes, pseudo file systems left out.
struct PowerDrive final {
    // Ends in "/".
    QString root;
    QString text;
    // 1 removable, 2 fixed, 3 network, 4 optical.
    int type = 2;
};
QList<PowerDrive> powerDrives();

} // namespace kalvo
