#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

#include "engine/apply_scope.h"
#include "filelist/FileListObserver.h"
#include "filelist/FileListStore.h"

namespace kalvo::test {

// Counts what the view of the list is told.
class CountingObserver final : public FileListObserver {
public:
    void insertBegins(int, int) override { ++structural; }
    void insertEnded() override { }
    void removeBegins(int, int) override { ++structural; }
    void removeEnded() override { }
    void moveBegins(int, int) override { ++structural; }
    void moveEnded() override { }
    void resetBegins() override { ++structural; }
    void resetEnded() override { }
    void reorderBegins() override { ++structural; }
    void reorderEnded() override { }
    void cellsChanged(int, int, int, int) override { ++cellReports; }

    int structural = 0;
    int cellReports = 0;
};

// An environment whose hooks record what an apply procedure shows and when it refreshes.
struct RecordingWindow final {
    int refreshes = 0;
    QStringList statusTexts;
    QList<bool> busy;

    ApplyEnvironment environment()
    {
        ApplyEnvironment result;
        result.refreshPreview = [this] { ++refreshes; };
        result.showStatus = [this](const QString& text) { statusTexts << text; };
        result.showBusy = [this](bool on) { busy << on; };
        result.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return result;
    }
};

// Rows in `folder` whose current and new names are the given names.
inline void fillRows(FileListStore& store, const QString& folder, const QStringList& names)
{
    store.clear();
    for (const QString& name : names) {
        QVERIFY(store.appendRow(FileRow(folder + name, folder, name)));
        store.setText(store.rowCount() - 1, SubItem::NewName, name);
    }
}

inline QStringList newNames(const FileListStore& store)
{
    QStringList names;
    for (int i = 0; i < store.rowCount(); ++i)
        names << store.row(i).newName();
    return names;
}

} // namespace kalvo::test
