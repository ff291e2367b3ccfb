/*
 * Connects table cells to widgets in two ways. Value lists and numbers get an editor from
 * createEditor, while "button" cells get a lasting widget that paint creates and keeps in step
 * with the model. Combo boxes and buttons report a change to forceCommit, whose commitData signal
 * makes the view call setModelData for the widget's cell. Signals are blocked wherever the model's
 * value is put into a widget, so that only the user's changes travel back.
 */
#include "common/views/eqtabledelegate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "common/core/logcategories.h"

namespace {

// The first three are compared with CellKindRole, kRemove with ButtonKindRole.
const QLatin1String kValueList("valuelist");
const QLatin1String kScalar("scalar");
const QLatin1String kButton("button");
const QLatin1String kRemove("remove");

} // namespace

EqTableDelegate::EqTableDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

// Works only as a slot, since the widget to commit is the sender. The mark has to be set before
// the signal, because setModelData runs during the emit and ignores unmarked buttons.
void EqTableDelegate::forceCommit()
{
    auto *widget = qobject_cast<QWidget *>(sender());
    if (!widget)
        return;
    widget->setProperty("justclicked", true);
    emit commitData(widget);
}

void EqTableDelegate::applyResolution(QDoubleSpinBox *spin, double resolution)
{
    // Written as a negation so that NaN is turned away as well as zero, which a cell without the
    // role gives; the spin box then keeps its defaults.
    if (!(resolution > 0))
        return;
    // A resolution of 0.01 gives 2 decimals and a step of 0.1; one of 10 would give -1 decimals
    // and is held at 0.
    spin->setDecimals(qMax(0, int(-std::log10(resolution))));
    spin->setSingleStep(10 * resolution);
}

QWidget *EqTableDelegate::createButton(const QModelIndex &index) const
{
    if (index.data(ButtonKindRole).toString() == kRemove) {
        auto *button = new QPushButton(QIcon(QStringLiteral(":/pxa_icons/remove_icon")), QString());
        connect(button, &QPushButton::clicked, this, &EqTableDelegate::forceCommit);
        return button;
    }
    auto *box = new QCheckBox;
    // toggled also fires when code changes the state, so whoever calls setChecked without meaning
    // a commit has to block the signals, as paint does.
    connect(box, &QCheckBox::toggled, this, &EqTableDelegate::forceCommit);
    return box;
}

QWidget *EqTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QString kind = index.data(CellKindRole).toString();
    if (kind == kValueList) {
        auto *combo = new QComboBox(parent);
        combo->setFrame(false);
        const QStringList labels = index.data(LabelsRole).toStringList();
        const QVariantList values = index.data(ValuesRole).toList();
        // Labels and values are paired by position; a label beyond the end of the values gets an
        // invalid QVariant.
        for (int i = 0; i < labels.size(); ++i)
            combo->addItem(QIcon(), labels.at(i), values.value(i));
        // Connected after the filling: the first item added moves the current index from -1 to 0,
        // which would otherwise commit a value nobody chose.
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &EqTableDelegate::forceCommit);
        return combo;
    }
    if (kind == kScalar) {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        applyResolution(spin, index.data(ResolutionRole).toDouble());
        spin->setSuffix(index.data(UnitRole).toString());
        return spin;
    }
    if (kind != kButton)
        qCWarning(PxaGui::lcViews).noquote() << "No editor implemented for type" << kind << "in EqTableDelegate!";
    return nullptr;
}

void EqTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Showing the model's value is no change of the user's: nothing is committed.
    const QSignalBlocker blocker(editor);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The cell's display text has to equal one of the labels; without a match the index is -1
        // and the box shows no choice.
        combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchExactly));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void EqTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentData(Qt::UserRole), Qt::EditRole);
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(editor)) {
        // A commit that does not come from forceCommit, such as one on losing focus, must not
        // remove a row or write a value.
        if (!button->property("justclicked").toBool())
            return;
        // Cleared before the model is touched, so that one click acts only once.
        button->setProperty("justclicked", false);
        if (index.data(ButtonKindRole).toString() == kRemove) {
            model->removeRow(index.row(), index.parent());
            return;
        }
        const bool checked = button->isChecked();
        // An unchanged state is not written, which spares the model a needless change.
        if (checked != index.data(Qt::DisplayRole).toBool())
            model->setData(index, checked, Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void EqTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        painter->fillRect(option.rect, background.value<QColor>());

    if (index.data(CellKindRole).toString() != kButton) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QWidget *widget = m_view->indexWidget(index);
    if (!widget) {
        widget = createButton(index);
        m_view->setIndexWidget(index, widget);
    }
    widget->setEnabled(index.flags() & Qt::ItemIsEnabled);
    const QVariant value = index.data(Qt::DisplayRole);
    auto *button = qobject_cast<QAbstractButton *>(widget);
    // Only a boolean display value sets the checked state. Without the blocker, setChecked would
    // emit toggled and write to the model in the middle of painting.
    if (button && value.userType() == QMetaType::Bool) {
        // Following the model is no click of the user's.
        const QSignalBlocker blocker(button);
        button->setChecked(value.toBool());
    }
}
