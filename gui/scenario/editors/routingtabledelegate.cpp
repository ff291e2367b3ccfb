/*
 * Edits and paints cells by the kind the model reports for them: "valuelist" cells get a combo box
 * while edited, "button" cells a lasting push button. Both end in setModelData, where a choice
 * becomes setData and a click removes the row. For a click, forceCommit marks the button and emits
 * commitData, and the view answers by calling setModelData with the button and its index.
 */
#include "scenario/editors/routingtabledelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

#include "common/styleparams/globalstyleparams.h"

namespace {

constexpr int routingEditorKindRole = 258;
constexpr int routingTextsRole = 259;
constexpr int routingValuesRole = 260;

} // namespace

RoutingTableDelegate::RoutingTableDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QWidget *RoutingTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    if (index.data(routingEditorKindRole).toString() != QLatin1String("valuelist"))
        return nullptr;
    auto *box = new QComboBox(parent);
    box->setFrame(false);
    const QStringList texts = index.data(routingTextsRole).toStringList();
    const QStringList values = index.data(routingValuesRole).toStringList();
    // Texts and values are paired by position and the shorter list ends the loop: three texts and
    // two values give two items.
    for (int i = 0; i < texts.size() && i < values.size(); ++i)
        box->addItem(texts[i], values[i]);
    // A current value that is not in the list gives index -1, and setModelData then writes
    // nothing.
    box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
    return box;
}

void RoutingTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(Qt::UserRole), Qt::EditRole);
        return;
    }
    // Only a marked button removes its row. The mark is cleared first because the removal can take
    // the button with it.
    if (auto *button = qobject_cast<QPushButton *>(editor); button && button->property("justclicked").toBool()) {
        button->setProperty("justclicked", false);
        model->removeRow(index.row(), index.parent());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void RoutingTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(routingEditorKindRole).toString() == QLatin1String("button")) {
        if (!m_view)
            return;
        auto *button = qobject_cast<QPushButton *>(m_view->indexWidget(index));
        // The button is made on the cell's first paint and found again on later ones. The view
        // takes ownership in setIndexWidget.
        if (!button) {
            GlobalStyleParams *style = GlobalStyleParams::instance();
            button = new QPushButton;
            button->setObjectName(QStringLiteral("removeConnectionButton"));
            if (style)
                button->setIcon(style->icon(QStringLiteral("minus32"), true));
            button->setToolTip(tr("Remove Connection"));
            connect(button, &QPushButton::clicked, this, &RoutingTableDelegate::forceCommit);
            m_view->setIndexWidget(index, button);
        }
        button->setEnabled(index.flags() & Qt::ItemIsEnabled);
        return;
    }
    QStyleOptionViewItem readOnly = option;
    // Tells the style that the cell is read-only, which the base class does not derive from the
    // flags.
    if (!(index.flags() & Qt::ItemIsEditable))
        readOnly.state |= QStyle::State_ReadOnly;
    QStyledItemDelegate::paint(painter, readOnly, index);
}

void RoutingTableDelegate::forceCommit()
{
    // All removal buttons share this slot, so the sender tells which one was clicked.
    auto *widget = qobject_cast<QWidget *>(sender());
    if (!widget)
        return;
    widget->setProperty("justclicked", true);
    emit commitData(widget);
}
