#include "platform/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

#include <QFile>
#include <QHash>

#include "platform/file_system.h"
#include "platform/ini_document.h"
#include "platform/language_lookup.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

// What tells one version of a file from the next. The inode catches a file replaced by a
// rename (our own writes and most editors'), the times and size a file written in place.
struct FileStamp final {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileStamp&) const = default;
};

enum class PathKind { Missing, RegularFile, Other };

PathKind statFile(const QString& path, FileStamp& stamp)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return PathKind::Missing;
    if (!S_ISREG(info.st_mode))
        return PathKind::Other;
    stamp.size = info.st_size;
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    stamp.inode = info.st_ino;
    stamp.device = info.st_dev;
    return PathKind::RegularFile;
}

using DocumentPtr = std::shared_ptr<const IniDocument>;

// A few files are read often (the settings and the language file); the bound keeps a run
// that opens many scripts from holding all of them.
constexpr qsizetype MaxCachedFiles = 16;

class IniCache final {
public:
    // The parsed file; an empty document for a missing file; an Error for a path that is
    // not a regular file or a file that cannot be read.
    Result<DocumentPtr> load(const QString& path)
    {
        FileStamp stamp;
        const PathKind kind = statFile(path, stamp);
        if (kind == PathKind::Other) {
            forget(path);
            // The reason's text comes from the language file, read through this cache: it is
            // looked up with the cache unlocked.
            return notRegularFileError(path);
        }
        {
            std::lock_guard lock(m_mutex);
            if (kind == PathKind::Missing) {
                m_entries.remove(path);
                return DocumentPtr(std::make_shared<const IniDocument>());
            }
            if (auto it = m_entries.find(path); it != m_entries.end() && it->stamp == stamp) {
                it->lastUse = ++m_clock;
                return it->document;
            }
        }
        // The stamp is taken before reading: a file changed meanwhile is read again next time.
        // The file is read with the cache unlocked, as a failed read's reason is looked up.
        const auto bytes = readWholeFile(path);
        if (!bytes) {
            forget(path);
            return bytes.error();
        }
        auto document = std::make_shared<const IniDocument>(decodeLines(*bytes));
        std::lock_guard lock(m_mutex);
        remember(path, stamp, document);
        return DocumentPtr(document);
    }

    Result<void> store(const QString& path, const QStringList& lines)
    {
        std::lock_guard lock(m_mutex);
        m_entries.remove(path);
        if (auto written = writeTextLines(path, lines); !written)
            return written;
        FileStamp stamp;
        if (statFile(path, stamp) == PathKind::RegularFile)
            remember(path, stamp, std::make_shared<const IniDocument>(lines));
        return {};
    }

    void forget(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_entries.remove(path);
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    struct Entry final {
        FileStamp stamp;
        DocumentPtr document;
        std::uint64_t lastUse = 0;
    };

    void remember(const QString& path, const FileStamp& stamp, DocumentPtr document)
    {
        if (!m_entries.contains(path) && m_entries.size() >= MaxCachedFiles) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->lastUse < oldest->lastUse)
                    oldest = it;
            }
            m_entries.erase(oldest);
        }
        m_entries.insert(path, Entry {stamp, std::move(document), ++m_clock});
    }

    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    std::uint64_t m_clock = 0;
};

IniCache& cache()
{
    static IniCache instance;
    return instance;
}

QString withoutLineBreaks(QString value)
{
    for (QChar& c : value) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    return value;
}

// The profile functions copy the value into the caller's buffer: it ends at the first NUL,
// and what does not fit is cut off.
QString throughProfileBuffer(QString value)
{
    if (const qsizetype nul = value.indexOf(QChar(u'\0')); nul >= 0)
        value.truncate(nul);
    qsizetype length = std::min(value.size(), ProfileBufferSize - 1);
    // Never cut a character in half.
    if (length < value.size() && length > 0 && value[length - 1].isHighSurrogate())
        --length;
    value.truncate(length);
    return value;
}

} // namespace

QString readProfileString(const QString& path, QStringView section, QStringView key)
{
    const auto document = cache().load(path);
    if (!document)
        return {};
    return throughProfileBuffer((*document)->value(section, key).value_or(QString()));
}

Result<void> writeProfileString(
    const QString& path, const QString& section, const QString& key, const QString& value)
{
    if (!IniDocument::isStorableSectionName(section) || !IniDocument::isStorableKeyName(key)) {
        return Error {ErrorCode::Other, path,
            platformMessage(QStringLiteral("NameNotStorable"),
                QStringLiteral("The section or key name cannot be stored: [%1] %2"), {section, key})};
    }
    const auto loaded = cache().load(path);
    if (!loaded)
        return loaded.error();
    IniDocument document = **loaded;
    document.setValue(section, key, withoutLineBreaks(value));
    return cache().store(path, document.lines());
}

Result<QStringList> readIniLines(const QString& path)
{
    const auto document = cache().load(path);
    if (!document)
        return document.error();
    if (!fileExists(path))
        return errorFromErrno(ENOENT, path);
    return (*document)->lines();
}

Result<void> writeIniLines(const QString& path, const QStringList& lines)
{
    return cache().store(path, lines);
}

void clearIniCache()
{
    cache().clear();
}

} // namespace kalvo
