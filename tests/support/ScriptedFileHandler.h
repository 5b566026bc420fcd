#pragma once

#include <deque>
#include <functional>

#include <QStringList>

#include "platform/file_operations.h"

namespace kalvo::test {

// Answers the questions of a file operation from lists given in advance and records what
// was asked. A question without a scripted answer fails the test through `unexpected`.
class ScriptedFileHandler final : public FileOperationHandler {
public:
    std::deque<ReplaceAnswer> replaceAnswers;
    std::deque<CreateFolderAnswer> folderAnswers;
    bool deleteAnswer = true;
    // Cancels once this many items have started; -1 never.
    int cancelAfter = -1;
    // Called as each item starts, with the number finished before it: what another
    // program does to the files meanwhile.
    std::function<void(int)> meddle;

    QStringList replaceQuestions;
    QStringList folderQuestions;
    QList<QStringList> deleteQuestions;
    int started = 0;
    bool unexpected = false;

    ReplaceAnswer askReplace(const QString& source, const QString& target) override
    {
        replaceQuestions.append(target);
        if (replaceAnswers.empty()) {
            unexpected = true;
            return ReplaceAnswer::Cancel;
        }
        const ReplaceAnswer answer = replaceAnswers.front();
        replaceAnswers.pop_front();
        return answer;
    }

    CreateFolderAnswer askCreateFolder(const QString& folder) override
    {
        folderQuestions.append(folder);
        if (folderAnswers.empty()) {
            unexpected = true;
            return CreateFolderAnswer::Cancel;
        }
        const CreateFolderAnswer answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }

    bool confirmDelete(const QStringList& paths, DeleteMode) override
    {
        deleteQuestions.append(paths);
        return deleteAnswer;
    }

    void progress(int finished, int total, const QString& current) override
    {
        if (current.isEmpty())
            return;
        ++started;
        if (meddle)
            meddle(finished);
    }

    bool cancelRequested() override { return cancelAfter >= 0 && started >= cancelAfter; }
};

} // namespace kalvo::test
