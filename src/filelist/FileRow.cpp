#include "filelist/FileRow.h"

#include <algorithm>

#include <QLocale>

namespace kalvo {

namespace {

QString twelveDigits(std::int64_t value)
{
    return QString::number(value).rightJustified(12, u'0');
}

bool isUndoLevel(int subItem)
{
    return subItem >= SubItem::FirstUndoLevel && subItem <= SubItem::LastUndoLevel;
}

// A name that ends the key is held as the key's own text from the name on: the two share one
// block, counted as any shared copy is, so a list of a million rows keeps no second copy of
// its names. A name that is no such tail is kept as given (copied when it only borrows its
// text, so that the row never holds memory it does not own).
QString nameWithin(const QString& key, QString name)
{
    if (!name.isEmpty() && QStringView(key).endsWith(name)) {
        QString::DataPointer tail = key.data_ptr();
        if (tail.d_ptr()) {
            tail.setBegin(tail.data() + (key.size() - name.size()));
            tail.size = name.size();
            return QString(std::move(tail));
        }
    }
    if (!name.data_ptr().d_ptr() && !name.isEmpty())
        return QString(name.constData(), name.size());
    return name;
}

} // namespace

FileRow::FileRow(QString key, QString folder, QString name, const FileFacts& facts)
    : m_key(std::move(key))
    , m_folder(std::move(folder))
    , m_currentName(nameWithin(m_key, std::move(name)))
    , m_newName(m_currentName)
    , m_snapshot(m_currentName)
    , m_created(facts.created)
    , m_modified(facts.modified)
    , m_size(facts.size)
{ }

QString FileRow::text(int subItem, const QLocale& numbers) const
{
    switch (subItem) {
    case SubItem::ItemText:
        return itemText();
    case SubItem::Folder:
        return m_folder;
    case SubItem::CurrentName:
        return m_currentName;
    case SubItem::NewName:
        return m_newName;
    case SubItem::Created:
        return formatLocalStamp(m_created);
    case SubItem::Modified:
        return formatLocalStamp(m_modified);
    case SubItem::ExifDate:
        return exifDate();
    case SubItem::Size:
        return numbers.toString(qlonglong(m_size));
    case SubItem::SortKey:
        return m_sortKey;
    case SubItem::Snapshot:
        return m_snapshot;
    case SubItem::Position:
        return m_position > 0 ? twelveDigits(m_position) : QString();
    default:
        return isUndoLevel(subItem) ? undoLevel(subItem - SubItem::Snapshot) : QString();
    }
}

bool FileRow::setText(int subItem, const QString& text)
{
    switch (subItem) {
    case SubItem::ItemText:
        setItemText(text);
        return true;
    case SubItem::Folder:
        m_folder = text;
        return true;
    case SubItem::CurrentName:
        setCurrentName(text);
        return true;
    case SubItem::NewName:
        setNewName(text);
        return true;
    case SubItem::Created:
    case SubItem::Modified: {
        const auto stamp = parseLocalStamp(text);
        if (!stamp)
            return false;
        (subItem == SubItem::Created ? m_created : m_modified) = *stamp;
        return true;
    }
    case SubItem::ExifDate:
        setExifDate(text);
        return true;
    case SubItem::SortKey:
        m_sortKey = text;
        return true;
    case SubItem::Snapshot:
        setSnapshot(text);
        return true;
    case SubItem::Position: {
        bool ok = text.isEmpty();
        const int position = ok ? 0 : text.toInt(&ok);
        if (!ok || position < 0)
            return false;
        m_position = position;
        return true;
    }
    default:
        if (!isUndoLevel(subItem))
            return false;
        setUndoLevel(subItem - SubItem::Snapshot, text);
        return true;
    }
}

QString FileRow::ownText(const QString& text) const
{
    // Qt grows a copy of a string in a block as large as the one it came from, room in front
    // included: "name + x" of a name within its key takes a block the size of the key. Such a
    // text gets a block of its own size before the row keeps it.
    if (text.data_ptr().freeSpaceAtBegin() == 0 || text.isSharedWith(m_key)
        || text.isSharedWith(m_currentName))
        return text;
    return QString(text.constData(), text.size());
}

void FileRow::setCurrentName(const QString& name)
{
    m_currentName = ownText(name);
}

void FileRow::setNewName(const QString& name)
{
    m_newName = ownText(name);
}

void FileRow::setSnapshot(const QString& snapshot)
{
    m_snapshot = ownText(snapshot);
}

const QString& FileRow::noText()
{
    static const QString none;
    return none;
}

FileRow::RareTexts& FileRow::rareTexts()
{
    if (!m_rare)
        m_rare = std::make_unique<RareTexts>();
    return *m_rare;
}

void FileRow::setItemText(const QString& text)
{
    if (m_rare || !text.isEmpty())
        rareTexts().itemText = text;
}

void FileRow::setExifDate(const QString& date)
{
    if (m_rare || !date.isEmpty())
        rareTexts().exifDate = date;
}

QString FileRow::sizeTag() const
{
    return twelveDigits(m_size);
}

QString FileRow::undoLevel(int level) const
{
    return level >= 1 && level <= m_undoLevels.size() ? m_undoLevels[level - 1] : QString();
}

void FileRow::setUndoLevel(int level, const QString& text)
{
    if (level < 1 || level > MaxUndoLevels)
        return;
    if (level > m_undoLevels.size()) {
        if (text.isEmpty())
            return;
        m_undoLevels.resize(level);
    }
    m_undoLevels[level - 1] = ownText(text);
    trimUndoLevels();
}

int FileRow::undoLevelCount() const
{
    int count = 0;
    for (const QString& level : m_undoLevels)
        count += level.isEmpty() ? 0 : 1;
    return count;
}

void FileRow::pushUndoLevel()
{
    if (m_undoLevels.size() >= MaxUndoLevels) {
        // A full history loses its deepest level: the levels move down in place, which spares
        // a refresh of 100,000 rows as many new lists.
        m_undoLevels.resize(MaxUndoLevels);
        std::move_backward(m_undoLevels.begin(), m_undoLevels.end() - 1, m_undoLevels.end());
        m_undoLevels.first() = std::move(m_snapshot);
    } else {
        m_undoLevels.prepend(std::move(m_snapshot));
    }
    trimUndoLevels();
    m_snapshot = m_newName;
}

void FileRow::stepBack()
{
    const QString level1 = undoLevel(1);
    // A row renamed while others were not has lost its levels; its name is its current one.
    m_newName = level1.isEmpty() ? m_currentName : level1;
    m_snapshot = m_newName;
    if (!m_undoLevels.isEmpty())
        m_undoLevels.removeFirst();
    trimUndoLevels();
}

void FileRow::reject()
{
    m_newName = m_currentName;
    m_snapshot = m_currentName;
    m_undoLevels = QList<QString>();
}

void FileRow::startUndoHistory(int levels)
{
    m_snapshot = m_currentName;
    m_undoLevels = QList<QString>(qBound(0, levels, MaxUndoLevels), m_currentName);
}

void FileRow::trimUndoLevels()
{
    while (!m_undoLevels.isEmpty() && m_undoLevels.constLast().isEmpty())
        m_undoLevels.removeLast();
    if (m_undoLevels.isEmpty())
        m_undoLevels = QList<QString>();
}

} // namespace kalvo
