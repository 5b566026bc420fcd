#pragma once

#include <QString>

#include "filelist/FileListStore.h"

namespace kalvo::test {

// A store with one row for the file `folder` + `name` whose new name is `newName`.
inline void setSingleRow(
    FileListStore& store, const QString& folder, const QString& name, const QString& newName)
{
    store.clear();
    (void)store.appendRow(FileRow(folder + name, folder, name));
    store.setText(0, SubItem::NewName, newName);
}

} // namespace kalvo::test
