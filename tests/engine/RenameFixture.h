#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include "app/AppState.h"
#include "engine/rename_history.h"
#include "engine/rename_report.h"
#include "filelist/FileListStore.h"
#include "support/TestDir.h"

namespace kalvo::test {

// A fresh program state whose rename history is on and kept, empty, in `folder`.
inline void startWithHistoryIn(const QString& folder)
{
    resetAppState();
    appState().strDataPath = folder;
    appState().boolProtocolRen = true;
    QFile::remove(historyFilePath());
}

// The name of file i of a numbered set, in an order that sorts as it counts.
inline QString numberedName(int i)
{
    return QStringLiteral("file_%1.txt").arg(i, 4, 10, QChar(u'0'));
}

// The rows "file_0000.txt>new_file_0000.txt" and on, of `count` numbered files.
inline QStringList prefixRows(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(numberedName(i) + QStringLiteral(">new_") + numberedName(i));
    return rows;
}

// Files whose content is their name, listed in a store. An entry "a>b" lists file a with the
// new name b; "a" lists a unchanged.
inline void listFiles(const TestDir& dir, FileListStore& store, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString oldName = entry.section(u'>', 0, 0);
        FileRow row(dir.path() + oldName, dir.path(), oldName);
        row.setNewName(entry.contains(u'>') ? entry.section(u'>', 1) : oldName);
        store.appendRow(std::move(row));
    }
}

inline void createFiles(const TestDir& dir, const QStringList& names)
{
    for (const QString& name : names)
        dir.createFile(name, name.toUtf8());
}

// The files the entries of listFiles name by their old names.
inline void createFilesOfRows(const TestDir& dir, const QStringList& rows)
{
    QStringList files;
    for (const QString& row : rows)
        files.push_back(row.section(u'>', 0, 0));
    createFiles(dir, files);
}

// Every entry of the folder as "name=content" (folders as "name/").
inline QStringList diskState(const TestDir& dir)
{
    QStringList state;
    for (const QString& name : dir.entries()) {
        if (QFileInfo(dir.filePath(name)).isDir())
            state.push_back(name + u'/');
        else
            state.push_back(name + u'=' + QString::fromUtf8(dir.read(name)));
    }
    state.sort();
    return state;
}

inline QStringList failureKeys(const RenameReport& report)
{
    QStringList keys;
    for (const RenameFailure& failure : report.failures)
        keys.push_back(failure.messageKey());
    return keys;
}

// A rename that fails on chosen calls (1-based) with a path or access error, as a disk that
// fails part-way would, and otherwise renames for real.
class FailingRename final {
public:
    explicit FailingRename(QList<int> failingCalls)
        : m_failing(std::move(failingCalls))
    { }

    RenameFunction function()
    {
        return [this](const QString& from, const QString& to) -> Result<void> {
            ++m_calls;
            if (m_failing.contains(m_calls))
                return Error {ErrorCode::PathAccess, from, QStringLiteral("Simulated failure")};
            return defaultRenameFunction()(from, to);
        };
    }
    int calls() const { return m_calls; }

private:
    QList<int> m_failing;
    int m_calls = 0;
};

} // namespace kalvo::test
