#pragma once

#include <QDialog>

#include "platform/file_operations.h"

class QDialogButtonBox;

namespace kalvo {

// Asks whether an existing target may be replaced, with the answers a plain Yes/No box
// cannot give: replace, skip, replace all, skip all, cancel. Closing it cancels.
class ReplaceQuestion final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplaceQuestion)

public:
    ReplaceQuestion(const QString& source, const QString& target, QWidget* parent);

    ReplaceAnswer answer() const { return m_answer; }

    // Shows the question modally and returns the answer.
    static ReplaceAnswer ask(const QString& source, const QString& target, QWidget* parent);

private:
    void addAnswerButton(QDialogButtonBox* box, const QString& name, ReplaceAnswer answer);

    ReplaceAnswer m_answer = ReplaceAnswer::Cancel;
};

} // namespace kalvo
