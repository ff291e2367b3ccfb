/*
 * Joins the table view, the assignment model and a message label. Loading and editing both change
 * the model, whose dataChanged and modelReset signals run revalidate; that rewrites the messages
 * and emits configurationChanged. Hover changes take the same path, as the model reports them as
 * changed data too. The remaining methods hand their work to the model, so the widget keeps no
 * second copy of the assignment.
 */
#include "controller/outputs/outputconfigurationwidget.h"

#include <QHoverEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "controller/outputs/outputconfigurationmodel.h"
#include "controller/routing/routingtablecornerlabel.h"
#include "controller/routing/routinghover.h"
#include "controller/routing/routingtabledelegate.h"
#include "controller/routing/routingtableheaderviewinput.h"
#include "controller/routing/routingtableroles.h"

namespace TarnixCon {

OutputConfigurationWidget::OutputConfigurationWidget(QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableView(this))
    , m_messageLabel(new QLabel(this))
    , m_model(new OutputConfigurationModel(this))
{
    m_table->setObjectName(QStringLiteral("outputConfigurationTable"));
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setItemDelegate(new RoutingTableDelegate(m_table));
    m_table->setMouseTracking(true);
    // Installed before verticalHeader() is configured below; the settings would otherwise go to
    // the header this one replaces.
    m_table->setVerticalHeader(new RoutingTableHeaderViewInput(m_table));
    // Hover events are delivered only with this attribute, and to the viewport rather than the
    // table, hence the event filter there.
    m_table->viewport()->setAttribute(Qt::WA_Hover, true);
    m_table->viewport()->installEventFilter(this);

    QHeaderView *horizontal = m_table->horizontalHeader();
    horizontal->setSectionResizeMode(QHeaderView::Stretch);
    QHeaderView *vertical = m_table->verticalHeader();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(PxaGui::px(24));
    m_table->setCornerButtonEnabled(false);
    // Room for the header and four rows of the section size set above.
    m_table->setMinimumHeight(horizontal->sizeHint().height() + 4 * PxaGui::px(24));

    m_cornerLabel = new RoutingTableCornerLabel(m_table);

    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setProperty("isAlert", true);
    // The messages arrive as an HTML list, which is why revalidate escapes their text.
    m_messageLabel->setTextFormat(Qt::RichText);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_messageLabel);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(m_model, &QAbstractItemModel::dataChanged, this, &OutputConfigurationWidget::revalidate);
    connect(m_model, &QAbstractItemModel::modelReset, this, &OutputConfigurationWidget::revalidate);
    // Gives the label its first text; a model without rows has no messages.
    revalidate();
}

void OutputConfigurationWidget::revalidate()
{
    // Channel names come from the device: shown as text, never as markup.
    QStringList messages = m_model->validationMessages();
    // Escaped one by one before the list is built, since the list's own tags must remain markup.
    for (QString &message : messages)
        message = message.toHtmlEscaped();
    m_messageLabel->setText(PxaGui::toHtmlBulletList(messages));
    // Emitted on each call, even when the messages are the same; listeners ask isValid for the
    // result.
    emit configurationChanged();
}

bool OutputConfigurationWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A handled event stops here and does not reach the viewport.
    if (forwardRoutingHover(m_table, m_model, watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void OutputConfigurationWidget::load(const Pxa::DPreset &preset, const Pxa::XoverPresetInfoProvider &infoProvider)
{
    m_model->load(preset, infoProvider);
}

void OutputConfigurationWidget::apply(Pxa::DPreset &preset) const
{
    // Writes the assignment even when it has conflicts, so callers have to check isValid first.
    m_model->apply(preset);
}

bool OutputConfigurationWidget::isValid() const
{
    // Computed afresh from the model, so the answer is already current inside a
    // configurationChanged handler.
    return m_model->validationMessages().isEmpty();
}

QVector<QVector<int>> OutputConfigurationWidget::outputLists() const
{
    return m_model->outputLists();
}

void OutputConfigurationWidget::refreshChannelHeaders(const Pxa::DPreset &preset)
{
    m_model->refreshChannelHeaders(preset);
}

void OutputConfigurationWidget::setCurrentChannel(const Pxa::TIAddr &address)
{
    m_model->setCurrentChannel(address);
}

} // namespace TarnixCon
