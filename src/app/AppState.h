#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QStringList>

#include "core/KeyedCollection.h"

namespace kalvo {

// The program-wide state of the application frame: folders, options and the tables built
// at start-up. One instance lives for the run; tests reset it between cases.
struct AppState final {
    // Folders, each with a trailing "/", and the settings file.
    QString strAppPath;
    QString strDataPath;
    QString strSettingsFile;
    // The active language file.
    QString strLngFile;
    // Major version, ".", two-digit minor version.
    QString strVersion;

    bool boolAppInit = false;
    bool boolSaveSettings = false;
    bool boolProtocolRen = false;
    // Index 1 to 3: ask before undoing, before taking changes, before rejecting changes.
    std::array<bool, 4> arrSecQuest {};
    bool boolExpertMode = false;
    bool boolShowHiddenFiles = false;
    bool boolCheckExistence = false;
    bool boolLoadEXIFDates = true;
    std::int32_t lngDlgBackColor = 8438015;
    std::int32_t lngDlgForeColor = 0;

    // Tables built at start-up.
    QString strLetters;
    QString strUpperLetters;
    QString strDigits;
    QStringList arrCharSets;
    // 0 dates, 1 times, 2 times with AM/PM, 3 date and time, 4 the user's own formats.
    std::array<KeyedCollection, 5> arrDTFormats;
    // Index = genre number, 0 to 148.
    QStringList arrGenres;
};

AppState& appState();
void resetAppState();

} // namespace kalvo
