#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include "engine/rename_history.h"
#include "support/ScriptedPrompt.h"

namespace kalvo::test {

// Every line of the history as "old>new", in the file's order.
inline QStringList historyRows()
{
    QStringList rows;
    for (const HistoryEntry& entry : loadHistoryData())
        rows.push_back(entry.oldName + u'>' + entry.newName);
    return rows;
}

// The history file's bytes as they are; empty for a missing file.
inline QByteArray historyBytes()
{
    QFile file(historyFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Undoes every entry of the history as its window would, the question answered with Yes.
inline HistoryReport undoAll()
{
    QList<HistoryEntry> entries = readSettledHistory().value();
    for (HistoryEntry& entry : entries)
        entry.selected = true;
    ScriptedPrompt prompt({PromptAnswer::Yes});
    return undoSelectedRenamings(entries);
}

} // namespace kalvo::test
