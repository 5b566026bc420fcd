#pragma once

#include <QFileInfo>
#include <QString>
#include <QWidget>

#include "app/AppState.h"

namespace test {

// For a look by eye: when KALVO_GRAB_DIR names a folder, a picture of the window is saved
// there under `name` and the name of the language file in use.
inline void grabWindow(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
    if (!folder.isEmpty())
        window->grab().save(
            QStringLiteral("%1/%2-%3.png")
                .arg(folder, QString::fromLatin1(name), QFileInfo(kalvo::appState().strLngFile).baseName()));
}

} // namespace test
