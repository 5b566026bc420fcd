#include "engine/new_name_check.h"

#include <climits>
#include <optional>
#include <unistd.h>

#include <QFile>

#include "platform/language_lookup.h"

namespace kalvo {

namespace {

long nameLimit(const QString& folder)
{
    // A run checks every row of a folder in turn; asking the file system once per folder
    // keeps a system call off every row.
    thread_local QString lastFolder;
    thread_local long lastLimit = NAME_MAX;
    // The rows of a folder share one folder text, so the comparison mostly ends at the pointers.
    const bool same = folder.size() == lastFolder.size()
        && (folder.constData() == lastFolder.constData() || folder == lastFolder);
    if (folder.isEmpty() || !same) {
        const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
        lastFolder = folder;
        lastLimit = limit > 0 ? limit : NAME_MAX;
    }
    return lastLimit;
}

struct Refusal final {
    const char* key;
    QString why;
};

// Why a name cannot be a file name in the folder; nothing when it can.
std::optional<Refusal> refusal(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return Refusal {"MsgNameEmpty",
            platformMessage(QStringLiteral("NewNameEmpty"), QStringLiteral("The new name is empty"))};
    if (name.size() <= 2 && (name == u"." || name == u".."))
        return Refusal {"MsgNameDots",
            platformMessage(QStringLiteral("NewNameDots"), QStringLiteral("The new name names a folder"))};
    // One pass finds a separator and tells an ASCII name, as long in bytes as in
    // characters, from one that needs encoding: a run checks every row's name. Characters
    // past ASCII and below U+0800 take two bytes; only a wider one needs the codec. The
    // pass has no branch, so that the compiler can take several characters at a time.
    const char16_t* in = QStringView(name).utf16();
    char16_t high = 0;
    qsizetype separators = 0;
    qsizetype twoByte = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        high |= in[i];
        separators += (in[i] == u'/') | (in[i] == u'\0');
        twoByte += in[i] >= 0x80;
    }
    const bool separator = separators != 0;
    // Characters below U+0800 leave the upper bits of their union clear.
    const bool wide = high >= 0x800;
    if (separator)
        return Refusal {"MsgNameSlash",
            platformMessage(QStringLiteral("NewNameSlash"),
                QStringLiteral("The new name holds a path separator or a NUL character"))};
    const bool ascii = high < 0x80;
    // Half a surrogate pair (half an emoji typed or pasted) has no bytes on disk: the file
    // would get a replacement character and no longer match its row.
    if (!ascii && !QStringView(name).isValidUtf16())
        return Refusal {"MsgNameNotText",
            platformMessage(
                QStringLiteral("NewNameNotText"), QStringLiteral("The new name is not valid text"))};
    const qsizetype bytes = wide ? QFile::encodeName(name).size() : name.size() + twoByte;
    if (bytes > nameLimit(folder))
        return Refusal {"MsgNameTooLong",
            platformMessage(QStringLiteral("NewNameTooLong"),
                QStringLiteral("The new name is longer than the file system allows"))};
    return std::nullopt;
}

} // namespace

Result<void> checkNewName(const QString& folder, const QString& name)
{
    if (const auto refused = refusal(folder, name))
        return Error {ErrorCode::PathAccess, folder + name, refused->why};
    return {};
}

QString newNameRefusalKey(const QString& folder, const QString& name)
{
    const auto refused = refusal(folder, name);
    return refused ? QString::fromLatin1(refused->key) : QString();
}

} // namespace kalvo
