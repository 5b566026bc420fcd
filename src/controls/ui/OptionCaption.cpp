/*
 * Lays out an option, its boxes and the texts between them as one row that reads as a sentence.
 * placeBoxes cuts the caption at its placeholders and leaves only the head on the option;
 * rebuildRow then fills the row from the pieces. The full caption is kept in m_template, because
 * the option no longer holds it after the first split. Clicks on the text labels are passed to the
 * option by the event filter.
 */
#include "controls/ui/OptionCaption.h"

#include <algorithm>

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kalvo {

namespace {

// Where a "%" stands in the caption and the zero-based box it calls for: "%1" is box 0.
struct Placeholder {
    qsizetype position;
    std::size_t box;
};

} // namespace

OptionCaption::OptionCaption(QAbstractButton* option, std::initializer_list<QWidget*> boxes, QWidget* parent)
    : QWidget(parent)
    , m_option(option)
    , m_boxes(boxes)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_option->setParent(this);
    for (QWidget* box : m_boxes) {
        box->setParent(this);
        auto* tail = new QLabel(this);
        tail->installEventFilter(this);
        m_tails.push_back(tail);
    }
    placeBoxes();
}

void OptionCaption::placeBoxes()
{
    const QString caption = m_option->text();
    // A caption equal to the head is the one the last split left behind, so the template stays;
    // any other text is a new caption and replaces it.
    if (m_template.isEmpty() || caption != m_head)
        m_template = caption;
    std::vector<Placeholder> found;
    for (std::size_t box = 0; box < m_boxes.size(); ++box) {
        const qsizetype position = m_template.indexOf(u'%' + QString::number(box + 1));
        if (position >= 0)
            found.push_back({position, box});
    }
    // A translation may name "%2" before "%1"; the boxes then follow the order of the sentence.
    std::sort(found.begin(), found.end(),
        [](const Placeholder& a, const Placeholder& b) { return a.position < b.position; });
    std::vector<QWidget*> order;
    QStringList tails;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Skips "%" and the digits. In "From %1 to %2." the placeholders stand at 5 and 11, so the
        // first tail is characters 7 to 10, trimmed to "to", and the second is ".".
        const qsizetype from = found[i].position + 1 + QString::number(found[i].box + 1).size();
        const qsizetype to = i + 1 < found.size() ? found[i + 1].position : m_template.size();
        order.push_back(m_boxes[found[i].box]);
        tails.append(m_template.mid(from, to - from).trimmed());
    }
    // Every box ends up in the order exactly once, which gives rebuildRow as many entries as there
    // are tail labels.
    for (QWidget* box : m_boxes) {
        if (std::find(order.begin(), order.end(), box) == order.end()) {
            order.push_back(box);
            tails.append(QString());
        }
    }
    m_head = (found.empty() ? m_template : m_template.left(found.front().position)).trimmed();
    m_option->setText(m_head);
    rebuildRow(tails, order);
}

void OptionCaption::rebuildRow(const QStringList& tails, const std::vector<QWidget*>& order)
{
    // takeAt hands over the layout item, which must be deleted here; the widget it held lives on.
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    m_row->addWidget(m_option);
    for (std::size_t i = 0; i < order.size(); ++i) {
        QLabel* tail = m_tails[i];
        tail->setText(tails[qsizetype(i)]);
        tail->setPalette(m_option->palette());
        tail->setVisible(!tail->text().isEmpty());
        m_row->addWidget(order[i]);
        m_row->addWidget(tail);
    }
    m_row->addStretch(1);
}

bool OptionCaption::eventFilter(QObject* watched, QEvent* event)
{
    // The enabled check matters for the focus too: click() does nothing on a disabled option.
    if (event->type() == QEvent::MouseButtonRelease && m_option->isEnabled()
        && std::find(m_tails.begin(), m_tails.end(), watched) != m_tails.end()) {
        m_option->setFocus(Qt::MouseFocusReason);
        m_option->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kalvo
