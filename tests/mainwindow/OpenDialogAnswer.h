#pragma once

#include <functional>
#include <memory>

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "controls/ui/clsMdlCommonDialog.h"

namespace kalvo::test {

// Runs `action` on the next standard open dialog once its own loop runs.
inline void whenOpenDialog(std::function<void(QFileDialog&)> action)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection
        = QObject::connect(&commonDialog(), &clsMdlCommonDialog::DialogInitialized, [connection, action] {
              QObject::disconnect(*connection);
              QTimer::singleShot(0, [action] {
                  if (QFileDialog* dialog = commonDialog().liveDialog())
                      action(*dialog);
              });
          });
}

// Types the names into the dialog's name box and opens them.
inline void typeAndOpen(QFileDialog& dialog, const QString& text)
{
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(text);
    static_cast<QDialog&>(dialog).accept();
}

} // namespace kalvo::test
