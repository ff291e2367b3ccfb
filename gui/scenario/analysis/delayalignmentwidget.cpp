#include "scenario/analysis/delayalignmentwidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVariant>

#include <algorithm>

#include <qwt_plot_canvas.h>

#include "common/utils/guiutils.h"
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
    , m_columnFit(new QTimer(this))
{
    setObjectName(QStringLiteral("DelayAlignmentWidget"));
    setWindowTitle(tr("Form"));
    resize(909, 450);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_plot->setObjectName(QStringLiteral("plot"));
    // Grows into the room there is, and shrinks down to what keeps its axes
    // readable (its least size, not its preferred one): the tab never makes
    // the window taller or wider than a small screen.
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_plot->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    m_table->setObjectName(QStringLiteral("table"));
    // As wide as its columns where there is room; narrower (scrolling
    // sideways) where the window has none: the table's columns never widen
    // the window.
    m_table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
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
    // Sized to their texts by fitColumns, not by the header on every change
    // of a cell: with fifty systems that measured every cell of the table
    // for each value that arrived.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_columnFit->setSingleShot(true);
    m_columnFit->setInterval(kColumnFitDelayMs);
    connect(m_columnFit, &QTimer::timeout, this, &DelayAlignmentWidget::fitColumns);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &DelayAlignmentWidget::columnsChanged);
    connect(m_proxy, &QAbstractItemModel::headerDataChanged, this, &DelayAlignmentWidget::columnsChanged);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DelayAlignmentWidget::columnsChanged);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &DelayAlignmentWidget::columnsChanged);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &DelayAlignmentWidget::columnsChanged);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &DelayAlignmentWidget::columnsChanged);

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

    // Computed only while the tab can be seen; what fell due while it was
    // hidden is computed when it shows.
    m_model->setComputeGate([this] { return !PxaGui::isHiddenOnPurpose(this); });
    m_model->setListener(m_controls->selectedListener());
    m_model->setReference(m_controls->selectedSource());
    m_proxy->refilter();
    m_plot->setModel(m_model);
    fitColumns();
}

void DelayAlignmentWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->computeMissing();
    if (m_columnsStale)
        fitColumns();
}

void DelayAlignmentWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Another font or style measures the texts anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        columnsChanged();
}

void DelayAlignmentWidget::columnsChanged()
{
    m_columnsStale = true;
    if (isVisible() && !m_columnFit->isActive())
        m_columnFit->start();
}

void DelayAlignmentWidget::fitColumns()
{
    m_columnFit->stop();
    // A hidden table is fitted when it shows.
    if (!isVisible())
        return;
    m_columnsStale = false;
    m_table->resizeColumnsToContents();
    // The time column keeps room for eight characters while its values are
    // still being computed ("...", "-").
    const int timeColumn = 1;
    m_table->setColumnWidth(timeColumn,
                            std::max(m_table->columnWidth(timeColumn), PxaGui::itemSizeHintForChars(8).width()));
}
