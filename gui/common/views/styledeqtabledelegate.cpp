/*
 * Supplies the buttons and spin boxes of an EQ table, reports which EQ element the mouse is over
 * and draws the highlight of its cells. Changes made in buttons and spin boxes run into the base
 * class's forceCommit. Hovering comes from three sources: the view's entered signal, Enter events
 * on widgets that carry an eqId property, and the opening of an editor; leaving the view reports
 * -1. paint() keeps the eqId property of cell buttons in step with the model, and the event filter
 * relies on it.
 */
#include "common/views/styledeqtabledelegate.h"

#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPainter>
#include <QPushButton>

#include "common/inputs/frequencydoublespinbox.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "pxa/tables/globaltables.h"

namespace {

bool isUnitlessScalar(const QModelIndex &index)
{
    return index.data(EqTableDelegate::CellKindRole).toString() == QLatin1String("scalar")
           && index.data(EqTableDelegate::UnitRole).toString().trimmed().isEmpty();
}

void updateScalarStep(QDoubleSpinBox *spin)
{
    const double current = spin->value();
    // The first entry whose bound lies above the value sets the step. With made-up entries (1,
    // 0.01) and (10, 0.1), a value of 1 gets 0.1, since a bound must be greater than the value. A
    // value beyond all bounds keeps the step it had.
    for (const auto &bound : Pxa::scalarStepTable()) {
        if (bound.first > current) {
            spin->setSingleStep(bound.second);
            return;
        }
    }
}

QIcon styleIcon(const QString &name)
{
    GlobalStyleParams *params = GlobalStyleParams::instance();
    return params ? params->icon(name, true) : QIcon();
}

QIcon numberIcon(int number)
{
    GlobalStyleParams *params = GlobalStyleParams::instance();
    return params ? params->numberIcon(number, false) : QIcon();
}

} // namespace

StyledEqTableDelegate::StyledEqTableDelegate(QAbstractItemView *view)
    : EqTableDelegate(view)
{
    // The view emits entered without a pressed button only if mouse tracking is on, hence the call
    // below.
    connect(view, &QAbstractItemView::entered, this,
            [this](const QModelIndex &index) { emit elementHovered(index.data(EqIdRole).toInt()); });
    view->installEventFilter(this);
    view->setMouseTracking(true);
}

QWidget *StyledEqTableDelegate::createButton(const QModelIndex &index) const
{
    auto *button = new QPushButton;
    // A remove button has no state and commits on a click; any other kind is checkable and commits
    // on each toggle, including one made from code.
    if (index.data(ButtonKindRole).toString() == QLatin1String("remove")) {
        button->setIcon(styleIcon(QStringLiteral("minus32")));
        button->setToolTip(tr("Remove EQ"));
        connect(button, &QPushButton::clicked, this, &EqTableDelegate::forceCommit);
    } else {
        button->setCheckable(true);
        button->setIcon(numberIcon(index.data(EqIdRole).toInt()));
        button->setProperty("glowing", true);
        connect(button, &QPushButton::toggled, this, &EqTableDelegate::forceCommit);
    }
    // Entering the button tells which EQ element the mouse is over.
    button->installEventFilter(const_cast<StyledEqTableDelegate *>(this));
    return button;
}

QWidget *StyledEqTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QWidget *editor = nullptr;
    const bool scalar = index.data(CellKindRole).toString() == QLatin1String("scalar");
    const QString unit = index.data(UnitRole).toString().trimmed();
    // Frequencies and unitless scalars get their own spin boxes; scalars in other units and all
    // other cells get the base class's editor.
    if (scalar && unit == QLatin1String("Hz")) {
        auto *frequency = new FrequencyDoubleSpinBox(false, parent);
        frequency->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        editor = frequency;
    } else if (scalar && unit.isEmpty()) {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        spin->setDecimals(2);
        // The spin box is also the context object, so the connection ends with it. It is made
        // before the commit connection below, so the step is already updated when the commit runs.
        connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), spin, [spin] { updateScalarStep(spin); });
        editor = spin;
    } else {
        editor = EqTableDelegate::createEditor(parent, option, index);
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Without keyboard tracking, typing 1000 commits once at the end instead of also
        // committing 1, 10 and 100 on the way.
        spin->setKeyboardTracking(false);
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &EqTableDelegate::forceCommit);
    }
    // Emitting the signal needs a non-const object, but the delegate interface makes this method
    // const.
    emit const_cast<StyledEqTableDelegate *>(this)->elementHovered(index.data(EqIdRole).toInt());
    return editor;
}

void StyledEqTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    EqTableDelegate::setEditorData(editor, index);
    // The step is chosen after the base class has filled the editor. Relying on valueChanged would
    // miss a value equal to the one already there, for which the signal is not emitted.
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (spin && isUnitlessScalar(index))
        updateScalarStep(spin);
    else if (auto *frequency = qobject_cast<FrequencyDoubleSpinBox *>(editor))
        frequency->updateSingleStep();
}

bool StyledEqTableDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        bool ok = false;
        // A widget without the property fails the conversion, so it reports nothing rather than
        // element 0.
        const int eqId = watched->property("eqId").toInt(&ok);
        if (ok)
            emit elementHovered(eqId);
    } else if (event->type() == QEvent::Leave && watched == view()) {
        emit elementHovered(-1);
    }
    // The view is watched only for leaving; the editor handling of the base
    // class would take the view's own Tab and Enter keys as an editor's.
    if (watched == view())
        return false;
    return EqTableDelegate::eventFilter(watched, event);
}

void StyledEqTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The base class paints first so that the border lines below end up on top.
    EqTableDelegate::paint(painter, option, index);
    QWidget *widget = view()->indexWidget(index);
    if (widget && index.data(CellKindRole).toString() == QLatin1String("button")) {
        const int eqId = index.data(EqIdRole).toInt();
        bool ok = false;
        const int shownId = widget->property("eqId").toInt(&ok);
        // The number icon is rebuilt only when the id differs, not on each paint: a button marked
        // 3 that is painted for element 2 gets the id 2 and, if it is a checkbox, the icon for 2.
        if (!ok || shownId != eqId) {
            widget->setProperty("eqId", eqId);
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (button && index.data(ButtonKindRole).toString() == QLatin1String("checkbox"))
                button->setIcon(numberIcon(eqId));
        }
    }
    const bool highlighted = index.data(HighlightedRole).toBool();
    // This runs for both values, so a widget also loses its highlight once the role turns false.
    if (widget)
        PxaGui::setBoolStyleProperty(widget, index.column() == 0 ? "highlightLeft" : "highlightRight", highlighted);
    if (highlighted) {
        painter->save();
        GlobalStyleParams *params = GlobalStyleParams::instance();
        painter->setPen(params ? params->eqTableHoverBorder() : QColor(Qt::blue));
        // Only the top and bottom edges are drawn, so neighbouring highlighted cells join into one
        // band without lines between them.
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
}
