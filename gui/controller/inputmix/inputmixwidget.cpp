/*
 * Puts the input table of an amplifier on screen and hands each call from outside straight to its
 * InputMixModel, which holds all the state. The table selects nothing: the hover is tracked by an
 * event filter on the viewport that feeds the model, and the routing delegate and header draw the
 * result. Callers load a preset, let the user edit, then apply the model to a preset.
 */
#include "controller/inputmix/inputmixwidget.h"

#include <QHoverEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/utils/uiscaler.h"
#include "controller/inputmix/inputmixmodel.h"
#include "controller/routing/routingtablecornerlabel.h"
#include "controller/routing/routinghover.h"
#include "controller/routing/routingtabledelegate.h"
#include "controller/routing/routingtableheaderviewinput.h"
#include "controller/routing/routingtableroles.h"

namespace TarnixCon {

InputMixWidget::InputMixWidget(QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableView(this))
    , m_model(new InputMixModel(this))
{
    m_table->setObjectName(QStringLiteral("inputMixTable"));
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setItemDelegate(new RoutingTableDelegate(m_table));
    m_table->setMouseTracking(true);
    // Has to be replaced before verticalHeader() is read below, or the section sizes would go to
    // the default header.
    m_table->setVerticalHeader(new RoutingTableHeaderViewInput(m_table));
    m_table->setCornerButtonEnabled(false);
    // Hover events are sent only to widgets with this attribute, and in an item view the mouse is
    // over the viewport, not the table itself.
    m_table->viewport()->setAttribute(Qt::WA_Hover, true);
    m_table->viewport()->installEventFilter(this);

    QHeaderView *horizontal = m_table->horizontalHeader();
    horizontal->setSectionResizeMode(QHeaderView::Stretch);
    horizontal->setMinimumSectionSize(PxaGui::px(24));
    QHeaderView *vertical = m_table->verticalHeader();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(PxaGui::px(24));
    // Leaves room for the column header and four channel rows; the layout constraint below carries
    // this minimum over to the widget.
    m_table->setMinimumHeight(horizontal->sizeHint().height() + 4 * PxaGui::px(24));

    m_cornerLabel = new RoutingTableCornerLabel(m_table);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

bool InputMixWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the handling of the event; the rest takes the usual path.
    if (forwardRoutingHover(m_table, m_model, watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void InputMixWidget::load(const Pxa::DPreset &preset)
{
    // An exception for an input type out of range passes through to the caller, with the table
    // still showing its former contents.
    m_model->load(preset);
}

void InputMixWidget::apply(Pxa::DPreset &preset) const
{
    m_model->apply(preset);
}

void InputMixWidget::refreshChannelHeaders(const Pxa::DPreset &preset)
{
    m_model->refreshChannelHeaders(preset);
}

void InputMixWidget::updateFallbacks(const Pxa::DPreset &preset)
{
    m_model->updateFallbacks(preset);
}

void InputMixWidget::setCurrentChannel(const Pxa::TIAddr &address)
{
    m_model->setCurrentChannel(address);
}

void InputMixWidget::setRowOutputLists(const QVector<QVector<int>> &lists)
{
    m_model->setRowOutputLists(lists);
}

void InputMixWidget::setNetworkInputsAvailable(bool available)
{
    m_model->setNetworkInputsAvailable(available);
}

} // namespace TarnixCon
