/*
 * Shows the properties of one path as a form of read-only lines. The constructor does all the
 * work: it reads the path through a single QFileInfo, turns each value into text with the helpers
 * above it and passes it to addLine(), which builds the row. The values are not refreshed while
 * the dialog is open.
 */
#include "platform/ui/FilePropertiesDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/shell_texts.h"

namespace kalvo {

namespace {

QString timeText(const QDateTime& time)
{
    // An invalid time is normal here: some file systems record no creation time, and the row then
    // shows the "unknown" text.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                          : shellText(QStringLiteral("PropUnknown"));
}

QString kindText(const QFileInfo& info)
{
    // The link test must come first, because isDir() follows links and would report a link to a
    // folder as a plain folder.
    if (info.isSymLink())
        return shellText(QStringLiteral("TypeLink"), {info.symLinkTarget()});
    return shellText(info.isDir() ? QStringLiteral("TypeFolder") : QStringLiteral("TypeFile"));
}

// The permission bits as "ls" shows them, owner, group and others.
QString permissionText(QFile::Permissions permissions)
{
    // The order of this table is the order of the letters. Owner with all rights, group with read
    // and execute and others with none gives "rwxr-x---".
    const std::pair<QFile::Permission, char> bits[] = {{QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'},
        {QFile::ExeOwner, 'x'}, {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'}};
    QString text;
    for (const auto& [bit, letter] : bits)
        text += permissions.testFlag(bit) ? QChar::fromLatin1(letter) : u'-';
    return text;
}

} // namespace

FilePropertiesDialog::FilePropertiesDialog(const QString& path, QWidget* parent)
    : QDialog(parent)
{
    const QFileInfo info(path);
    setObjectName(QStringLiteral("frmFileProperties"));
    setWindowTitle(shellText(QStringLiteral("PropCaption"), {info.fileName()}));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    addLine(form, QStringLiteral("PropName"), info.fileName());
    addLine(form, QStringLiteral("PropFolder"), QDir::toNativeSeparators(info.absolutePath()));
    addLine(form, QStringLiteral("PropType"), kindText(info));
    // Folders get no size row. A link to a folder gets none either, since isDir() looks at its
    // target.
    if (!info.isDir())
        addLine(form, QStringLiteral("PropSize"),
            shellText(QStringLiteral("SizeBytes"), {QLocale().toString(info.size())}));
    addLine(form, QStringLiteral("PropCreated"), timeText(info.birthTime()));
    addLine(form, QStringLiteral("PropModified"), timeText(info.lastModified()));
    addLine(form, QStringLiteral("PropAccessed"), timeText(info.lastRead()));
    addLine(form, QStringLiteral("PropPermissions"), permissionText(info.permissions()));
    addLine(form, QStringLiteral("PropOwner"), info.owner() + u':' + info.group());

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(buttonText(QStringLiteral("cmdOK")), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("cmdOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void FilePropertiesDialog::addLine(QFormLayout* form, const QString& key, const QString& value)
{
    auto* label = new QLabel(value, this);
    // Drops the four letters "Prop" to form the object name, so "PropOwner" becomes "lblOwner".
    // Every key passed in must therefore begin with a prefix of that length.
    label->setObjectName(QStringLiteral("lbl") + key.mid(4));
    // Names, folders and link targets are shown as they are written.
    label->setTextFormat(Qt::PlainText);
    // Lets the user select a value with the mouse and copy it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(shellText(key), label);
}

} // namespace kalvo
