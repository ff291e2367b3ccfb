#include "scenario/analysis/delayalignmentwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QVariant>

#include <qwt_plot_canvas.h>

#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/analysis/alignmentsimulation.h"
#include "scenario/analysis/delayalignmentcontrols.h"
#include "scenario/analysis/delayalignmentfiltermodel.h"
#include "scenario/analysis/delayalignmentmodel.h"
#include "scenario/analysis/delayalignmentplot.h"
#include "scenario/venue/builderrornotice.h"

DelayAlignmentWidget::DelayAlignmentWidget(Pxl::ScenarioDbManager *manager, AlignmentSimulation *simulation,
                                           QWidget *parent)
    : QWidget(parent)
    , m_plot(new DelayAlignmentPlot(this))
    , m_table(new RowWiseHoverTableView(this))
    , m_model(new DelayAlignmentModel(manager, simulation, this))
{
    setObjectName(QStringLiteral("DelayAlignmentWidget"));
    setWindowTitle(tr("Form"));
    resize(909, 450);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_plot->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setProperty("hasHeader", true);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_plot);
    layout->addWidget(m_table);

    m_table->setItemDelegate(new PxaGui::RowWiseHoverDelegateDecorator(new QStyledItemDelegate(m_table), m_table));
    m_controls = new DelayAlignmentControls(manager, m_plot->canvas());
    (new BuildErrorNotice(m_plot->canvas()))->follow(simulation);
    m_proxy = new DelayAlignmentFilterModel(m_model, this);
    m_table->setModel(m_proxy);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    connect(m_controls, &DelayAlignmentControls::listenerSelected, m_model, &DelayAlignmentModel::setListener);
    connect(m_controls, &DelayAlignmentControls::sourceSelected, this,
            [this](Pxl::LoudspeakerSystemObject *source) {
                m_model->setReference(source);
                m_proxy->refilter();
            });
    connect(m_table, &RowWiseHoverTableView::hoveredRowChanged, this, [this](int row) {
        const QVariant source = row >= 0 ? m_proxy->index(row, 0).data(DelayAlignmentModel::SourceRole) : QVariant();
        m_plot->setHighlightedSource(source.value<Pxl::LoudspeakerSystemObject *>());
    });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        auto *source = index.data(DelayAlignmentModel::SourceRole).value<Pxl::LoudspeakerSystemObject *>();
        emit deviceDoubleClicked(source);
    });

    m_model->setListener(m_controls->selectedListener());
    m_model->setReference(m_controls->selectedSource());
    m_proxy->refilter();
    m_plot->setModel(m_model);
}
