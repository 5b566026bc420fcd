#pragma once

#include <initializer_list>
#include <vector>

#include <QString>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace kalvo {

// An option whose caption holds boxes: where its translated caption says "%1" (and "%2"),
// the first (and second) box stands, so that the option reads as one sentence with the
// number inside it. The option keeps the caption's text before the first box; the texts
// after each box are labels that choose the option when clicked. A box whose placeholder
// the caption lacks stands after the caption.
class OptionCaption final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionCaption)

public:
    // Takes the option and the boxes into its own row. The option so leaves its parent: its
    // group of options keeps them exclusive through a QButtonGroup.
    OptionCaption(QAbstractButton* option, std::initializer_list<QWidget*> boxes, QWidget* parent);

    // Splits the option's caption around the boxes; call it after every translation. Called
    // again without a new caption, it keeps the sentence it has.
    void placeBoxes();

    QAbstractButton* option() const { return m_option; }
    // The caption with its placeholders, as the language file gives it.
    const QString& captionTemplate() const { return m_template; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRow(const QStringList& tails, const std::vector<QWidget*>& order);

    QAbstractButton* m_option;
    std::vector<QWidget*> m_boxes;
    std::vector<QLabel*> m_tails;
    QHBoxLayout* m_row;
    QString m_template;
    QString m_head;
};

} // namespace kalvo
