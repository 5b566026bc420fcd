#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QCollatorSortKey>
#include <QList>
#include <QString>

#include "filelist/file_facts.h"
#include "platform/file_system.h"

class QLocale;

namespace kalvo {

// The numbers of a row's sub-items; column k + 1 of the list shows sub-item k and column 1
// the item's own text (number 0 here).
struct SubItem final {
    static constexpr int ItemText = 0;
    static constexpr int Folder = 1;
    static constexpr int CurrentName = 2;
    static constexpr int NewName = 3;
    static constexpr int Created = 4;
    static constexpr int Modified = 5;
    static constexpr int ExifDate = 6;
    static constexpr int Size = 7;
    static constexpr int SortKey = 8;
    static constexpr int Snapshot = 9;
    static constexpr int FirstUndoLevel = 10;
    static constexpr int LastUndoLevel = 19;
    static constexpr int Position = 20;
    static constexpr int Last = 20;
};

constexpr int ListColumnCount = 21;
constexpr int MaxUndoLevels = 10;

// One file of the main list: where it is, its current and new name, a few properties and
// the undo history of its new name. Times and size are kept as numbers and formatted when
// read; undo levels past the last non-empty one take no memory.
class FileRow final {
public:
    FileRow(QString key, QString folder, QString name, const FileFacts& facts = {});

    // The absolute path; unique in its list and changed only through the list.
    const QString& key() const { return m_key; }
    // The row's place in its list, 0-based, in the current order.
    int index() const { return m_index; }

    // The text of sub-item k (0 = the item's own text), exactly as the list shows it.
    QString text(int subItem, const QLocale& numbers) const;
    // Writes sub-item k. The times take "yyyy-mm-dd hh:nn:ss", the position twelve digits
    // or ""; the size is a number (setSize) and refuses text. False when refused.
    bool setText(int subItem, const QString& text);

    const QString& itemText() const { return m_rare ? m_rare->itemText : noText(); }
    const QString& folder() const { return m_folder; }
    // What the folder was when the row was listed, so that a run can tell one folder reached
    // under two paths, and a folder replaced since, from the folder the row means.
    const FolderIdentity& folderIdentity() const { return m_folderIdentity; }
    const QString& currentName() const { return m_currentName; }
    const QString& newName() const { return m_newName; }
    LocalStamp created() const { return m_created; }
    LocalStamp modified() const { return m_modified; }
    const QString& exifDate() const { return m_rare ? m_rare->exifDate : noText(); }
    std::int64_t size() const { return m_size; }
    // The size as twelve digits with leading zeros, the tag of sub-item 7.
    QString sizeTag() const;
    const QString& sortKeyText() const { return m_sortKey; }
    const QString& snapshot() const { return m_snapshot; }
    // Undo level 1 (the most recent) to MaxUndoLevels; "" when empty.
    QString undoLevel(int level) const;
    // The 1-based position of the last preview refresh; 0 while none was written.
    int position() const { return m_position; }

    void setItemText(const QString& text);
    void setFolder(const QString& folder) { m_folder = folder; }
    void setFolderIdentity(const FolderIdentity& identity) { m_folderIdentity = identity; }
    void setCurrentName(const QString& name);
    void setNewName(const QString& name);
    void setCreated(LocalStamp stamp) { m_created = stamp; }
    void setModified(LocalStamp stamp) { m_modified = stamp; }
    void setExifDate(const QString& date);
    // Whether the row's file was read for its EXIF date already, found or not: a file
    // without one is not read again for the same row.
    bool exifDateRead() const { return m_exifDateRead; }
    void setExifDateRead() { m_exifDateRead = true; }
    void setSize(std::int64_t size) { m_size = size; }
    void setSortKeyText(const QString& key) { m_sortKey = key; }
    void setSnapshot(const QString& snapshot);
    void setUndoLevel(int level, const QString& text);
    void setPosition(int position) { m_position = position; }

    // A change is pending when the new name differs from the current name in a binary
    // comparison, so a change of case counts.
    bool hasChange() const
    {
        return (m_currentName.constData() != m_newName.constData()
                   || m_currentName.size() != m_newName.size())
            && m_currentName != m_newName;
    }
    // Whether the last preview refresh marked the row as changed (shown in the changed colour).
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked) { m_marked = marked; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    // The number of undo levels that are not "".
    int undoLevelCount() const;
    // The snapshot moves into level 1, every level one deeper (level 10 is lost), and the
    // new name becomes the snapshot.
    void pushUndoLevel();
    // The new name and the snapshot step back to level 1 and every level moves up one. An
    // empty level 1 gives the current name back, never an empty new name.
    void stepBack();
    // Every pending new name is thrown away, with the whole undo history.
    void reject();
    // The snapshot and levels 1 to `levels` take the current name, deeper levels are emptied;
    // a row added later so keeps the undo depth of the others.
    void startUndoHistory(int levels);

private:
    friend class FileListStore;

    // What the sort keeps of the last sort by a column: the column's sub-item, the text its
    // key was made of and the collation key of that text's natural key. It stays until the
    // text or the list's language changes, so a refresh does not build 100,000 keys anew.
    // Times and sizes keep their number instead of a key; texts of printable ASCII keep a plain
    // key where the collator has a plain collation, other texts the collator's key.
    struct SortCache final {
        static constexpr int Numbered = -2;
        // The list's collation generation the key was made in, or Numbered.
        int generation = -1;
        std::int8_t subItem = -1;
        bool plainSource = false;
        bool plainKeyed = false;
        std::int64_t number = 0;
        QString source;
        // Only texts a plain key cannot order have one; most lists have none.
        std::unique_ptr<QCollatorSortKey> key;
        QByteArray plainKey;
    };

    // Texts most rows leave empty: the item's own text is the icon view's and the EXIF date
    // that of pictures with the date column on. A list of a million rows keeps them apart.
    struct RareTexts final {
        QString itemText;
        QString exifDate;
    };

    static const QString& noText();
    QString ownText(const QString& text) const;
    RareTexts& rareTexts();
    void trimUndoLevels();

    SortCache m_sortCache;

    QString m_key;
    QString m_folder;
    QString m_currentName;
    QString m_newName;
    QString m_sortKey;
    QString m_snapshot;
    QList<QString> m_undoLevels;
    std::unique_ptr<RareTexts> m_rare;
    FolderIdentity m_folderIdentity;
    LocalStamp m_created = UnreadableStamp;
    LocalStamp m_modified = UnreadableStamp;
    std::int64_t m_size = 0;
    int m_position = 0;
    int m_index = -1;
    // The hash of the key under which the store indexes the row.
    std::size_t m_keyHash = 0;
    bool m_marked = false;
    bool m_selected = false;
    bool m_exifDateRead = false;
};

} // namespace kalvo
