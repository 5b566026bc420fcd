/*
 * Keeps DOS-style attributes in two stores: read-only follows from the permission bits, while
 * hidden and archive sit in a hexadecimal word in a user extended attribute. A leading dot in the
 * name also counts as hidden. applyFileAttributes hands each row in scope to changeFileAttributes,
 * which works out both new values before writing, then writes the word first and the permissions
 * last. getFileAttributes merges the same sources for reading.
 */
#include "tools/file_attributes.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <QFileInfo>

#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"
#include "tools/FileListRows.h"

namespace kalvo {

namespace {

const QByteArray DosAttributeName = QByteArrayLiteral("DOSATTRIB");
constexpr unsigned AnyWrite = 0222;
constexpr unsigned OwnerWrite = 0200;

// The attribute word kept in the extended attribute, as far as it can be used.
struct DosWord {
    // Nothing when the file carries no word yet.
    std::optional<quint32> word;
    // Set when the word cannot be read or written here.
    std::optional<Error> unusable;
};

std::optional<quint32> parseDosWord(QByteArray value)
{
    // Some writers count the terminating NUL in.
    if (value.endsWith('\0'))
        value.chop(1);
    // One to eight digits after "0x" fit into 32 bits: "0x20" gives 32, a bare "0x" is refused.
    if (!value.startsWith("0x") || value.size() < 3 || value.size() > 10)
        return std::nullopt;
    bool ok = false;
    const quint32 word = value.mid(2).toUInt(&ok, 16);
    // toUInt alone would also take blanks, a sign or a second prefix, as in "0x0x20"; the digit
    // check refuses these.
    const bool allHex
        = std::all_of(value.begin() + 2, value.end(), [](char c) { return std::isxdigit(uchar(c)); });
    return ok && allHex ? std::optional(word) : std::nullopt;
}

QByteArray formatDosWord(quint32 word)
{
    return "0x" + QByteArray::number(word, 16);
}

// An absent attribute leaves both fields empty, which the callers treat as word 0. A failed read
// or a malformed value sets `unusable` instead, so that a foreign value is not overwritten.
DosWord readDosWord(const QString& path)
{
    const auto value = readUserAttribute(path, DosAttributeName);
    if (!value) {
        Error error = value.error();
        error.message = platformMessage(QStringLiteral("NoAttributeStore"),
            QStringLiteral("The file system keeps no hidden or archive attribute here (%1)"),
            {error.message});
        return {std::nullopt, error};
    }
    if (!value->has_value())
        return {};
    const auto word = parseDosWord(**value);
    if (!word)
        return {std::nullopt,
            Error {ErrorCode::Other, path,
                platformMessage(QStringLiteral("AttributesForeignForm"),
                    QStringLiteral("The hidden and archive attributes are stored in a form this program does "
                                   "not write"))}};
    return {word, std::nullopt};
}

bool hasHiddenName(const QString& path)
{
    return QFileInfo(path).fileName().startsWith(u'.');
}

// `present` may be true through a dot name while the word lacks the bit; Set then leaves the word
// alone. Clear looks only at the word itself.
quint32 applyMode(quint32 word, quint32 bit, bool present, AttributeMode mode)
{
    if (mode == AttributeMode::Set && !present)
        return word | bit;
    if (mode == AttributeMode::Clear && (word & bit))
        return word & ~bit;
    return word;
}

// Read-only means that nobody has a write bit. Set turns 0644 into 0444; Clear turns 0444 into
// 0644, giving write back to the owner alone. A file with 0464 is not read-only, so Clear leaves
// it.
unsigned targetPermissions(unsigned permissions, AttributeMode mode)
{
    const bool readOnly = (permissions & AnyWrite) == 0;
    if (mode == AttributeMode::Set && !readOnly)
        return permissions & ~AnyWrite;
    if (mode == AttributeMode::Clear && readOnly)
        return permissions | OwnerWrite;
    return permissions;
}

// Puts the permissions back as they were found unless the change went through, so that no
// exit path leaves a read-only file writable.
class PermissionRestorer final {
public:
    PermissionRestorer(const QString& path, unsigned original)
        : m_path(path)
        , m_original(original)
        , m_current(original)
    { }
    ~PermissionRestorer()
    {
        // Best effort on the way out: the caller already has the failure that got it here.
        if (m_current != m_original)
            (void)writeFilePermissions(m_path, m_original);
    }
    // m_current moves only after a successful write, so the destructor acts only on changes that
    // took effect.
    Result<void> change(unsigned permissions)
    {
        auto written = writeFilePermissions(m_path, permissions);
        if (written)
            m_current = permissions;
        return written;
    }
    unsigned current() const { return m_current; }
    void keep() { m_original = m_current; }

private:
    QString m_path;
    unsigned m_original;
    unsigned m_current;
};

// An empty word removes the attribute, so a rollback can restore a file that had none; word 0 is
// stored as "0x0".
Result<void> writeDosWord(const QString& path, const std::optional<quint32>& word)
{
    if (!word)
        return removeUserAttribute(path, DosAttributeName);
    return writeUserAttribute(path, DosAttributeName, formatDosWord(*word));
}

} // namespace

Result<quint32> getFileAttributes(const QString& path)
{
    const auto permissions = readFilePermissions(path);
    if (!permissions)
        return permissions.error();
    // The stored read-only bit is dropped because the permissions decide it. An unusable word
    // counts as 0 here, not as an error.
    quint32 word = readDosWord(path).word.value_or(0) & ~FileAttribute::ReadOnly;
    if ((*permissions & AnyWrite) == 0)
        word |= FileAttribute::ReadOnly;
    if (hasHiddenName(path))
        word |= FileAttribute::Hidden;
    return word;
}

Result<void> changeFileAttributes(const QString& path, const AttributeModes& modes)
{
    const auto permissions = readFilePermissions(path);
    if (!permissions)
        return permissions.error();
    const unsigned newPermissions = targetPermissions(*permissions, modes.readOnly);

    const bool touchesWord = modes.hidden != AttributeMode::Leave || modes.archive != AttributeMode::Leave;
    // The word is not read when only read-only is to change, so an unusable attribute cannot fail
    // that request.
    const DosWord dos = touchesWord ? readDosWord(path) : DosWord {};
    const quint32 oldWord = dos.word.value_or(0);
    quint32 newWord = applyMode(oldWord, FileAttribute::Hidden,
        (oldWord & FileAttribute::Hidden) || hasHiddenName(path), modes.hidden);
    newWord = applyMode(newWord, FileAttribute::Archive, oldWord & FileAttribute::Archive, modes.archive);
    const bool wordChanges = newWord != oldWord;
    // Where the stored word cannot be read, whether a change is due is unknown too; only a
    // dot name settles that a file is already hidden.
    const bool hiddenSettled
        = modes.hidden == AttributeMode::Leave || (modes.hidden == AttributeMode::Set && hasHiddenName(path));
    if (dos.unusable && (!hiddenSettled || modes.archive != AttributeMode::Leave))
        return *dos.unusable;

    PermissionRestorer restorer(path, *permissions);
    if (wordChanges) {
        // Writing an extended attribute needs write permission, even on a read-only file.
        if (!(restorer.current() & OwnerWrite)) {
            if (auto writable = restorer.change(restorer.current() | OwnerWrite); !writable)
                return writable;
        }
        if (auto written = writeDosWord(path, newWord); !written)
            return written;
    }
    // Compared with the current permissions, not those first read, so this also takes back the
    // temporary write bit: 0444 widened to 0644 for the word returns to 0444 here.
    if (newPermissions != restorer.current()) {
        // On failure the old word goes back before the restorer's destructor runs, while the owner
        // still has write permission.
        if (auto changed = restorer.change(newPermissions); !changed) {
            // Best effort: the failure returned is the one the user needs to hear.
            if (wordChanges)
                (void)writeDosWord(path, dos.word);
            return changed;
        }
    }
    // Must stay behind the last step that can fail: an earlier call would make the widened
    // permissions permanent.
    restorer.keep();
    return {};
}

QList<Error> applyFileAttributes(FileListRows& rows, const AttributeModes& modes, const TimeSettings& times)
{
    QList<Error> problems;
    const int count = rows.rowCount();
    for (int row = 1; row <= count; ++row) {
        if (!isRowInApplyScope(rows, row))
            continue;
        const QString path = rows.rowKey(row);
        if (!fileExists(path)) {
            problems.append(Error {ErrorCode::PathAccess, path,
                platformMessage(QStringLiteral("FileMissing"), QStringLiteral("The file does not exist"))});
            continue;
        }
        // Reported without skipping the row: a hidden bit in the word is still cleared and the
        // other changes still apply.
        if (modes.hidden == AttributeMode::Clear && hasHiddenName(path))
            problems.append(Error {ErrorCode::Other, path,
                platformMessage(QStringLiteral("DotNameHidden"),
                    QStringLiteral("A file whose name begins with \".\" is always hidden"))});
        // Attributes go first; a row whose change fails does not reach setFileTimes.
        if (auto changed = changeFileAttributes(path, modes); !changed) {
            problems.append(changed.error());
            continue;
        }
        problems.append(setFileTimes(row, path, times, &rows));
    }
    return problems;
}

} // namespace kalvo
