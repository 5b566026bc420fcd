#pragma once

#include <cstdint>

#include <QString>

#include "core/KeyedCollection.h"

namespace kalvo {

// Removes the key's entry when there is one, then adds the item under the key at the end.
void setCollectionItem(KeyedCollection& collection, const QString& key, const QString& item);
// The key's item from the 1-based character position `start` on (1 or less gives the
// whole item); "" when the key is missing or `start` lies behind the item.
QString getCollectionItem(const KeyedCollection& collection, const QString& key, std::int32_t start = 1);
bool collectionKeyExists(const KeyedCollection& collection, const QString& key);
// Replaces the collection by the parts of `list` between "|", each under itself as key, in
// list order; a part given twice stays once, at the place of its last occurrence. An
// empty list gives an empty collection.
void collectionFromList(KeyedCollection& collection, const QString& list);

} // namespace kalvo
