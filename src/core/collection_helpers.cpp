/*
 * Free functions over KeyedCollection that add reading from a position and filling from a "|"
 * list.
 */
#include "core/collection_helpers.h"

#include <QStringList>

namespace kalvo {

void setCollectionItem(KeyedCollection& collection, const QString& key, const QString& item)
{
    collection.set(key, item);
}

QString getCollectionItem(const KeyedCollection& collection, const QString& key, std::int32_t start)
{
    const QString item = collection.value(key);
    // Position 1 is index 0, so start 3 of "abcde" gives "cde".
    return start <= 1 ? item : item.mid(qsizetype(start) - 1);
}

bool collectionKeyExists(const KeyedCollection& collection, const QString& key)
{
    return collection.contains(key);
}

void collectionFromList(KeyedCollection& collection, const QString& list)
{
    collection.clear();
    // Splitting an empty text yields one empty part, which would be stored under an empty key.
    if (list.isEmpty())
        return;
    for (const QString& part : list.split(u'|'))
        setCollectionItem(collection, part, part);
}

} // namespace kalvo
