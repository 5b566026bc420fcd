#pragma once

#include <QDialog>

class QFormLayout;

namespace kalvo {

// A file's properties at a glance: name, folder, kind, size, times, permissions, owner.
class FilePropertiesDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilePropertiesDialog)

public:
    FilePropertiesDialog(const QString& path, QWidget* parent = nullptr);

private:
    void addLine(QFormLayout* form, const QString& key, const QString& value);
};

} // namespace kalvo
