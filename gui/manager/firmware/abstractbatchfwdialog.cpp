#include "manager/firmware/abstractbatchfwdialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QVector>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include "common/prompt/prompter.h"
#include "common/utils/uiscaler.h"
#include "common/views/progressbardelegate.h"
#include "common/views/readonlydelegate.h"
#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "manager/firmware/devicefirmwareoverviewmodel.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "pxa/devices/directlyconnecteddevice.h"

namespace {

// What a cell adds to the width of its text.
int batchCellTextMargin(const QWidget *view)
{
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

} // namespace

BatchFwFilterModel::BatchFwFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(DeviceFirmwareOverviewModel::SortRole);
}

void BatchFwFilterModel::setMode(int mode)
{
    m_mode = mode;
    invalidateFilter();
}

bool BatchFwFilterModel::overviewFlag(int sourceRow, int role) const
{
    const auto *model = qobject_cast<const DeviceFirmwareOverviewModel *>(sourceModel());
    if (!model || !model->sourceModel())
        return false;
    return model->sourceModel()->index(sourceRow, 0).data(role).toBool();
}

bool BatchFwFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex first = sourceModel()->index(sourceRow, 0, sourceParent);
    auto *device = first.data(DeviceFirmwareOverviewModel::DeviceRole).value<Pxa::DirectlyConnectedDevice *>();
    if (!device)
        return false;
    if (m_mode == Running)
        return first.data(DeviceFirmwareOverviewModel::FwuStateRole).toInt() != DeviceFirmwareOverviewModel::NoUpdate;
    return acceptsForSelection(sourceRow, device);
}

AbstractBatchFwDialog::AbstractBatchFwDialog(DeviceOverviewModel *source, Pxl::FirmwareRepositoryUniversal *repository,
                                             bool updateWording, QWidget *parent)
    : QDialog(parent), m_model(new DeviceFirmwareOverviewModel(source, repository, updateWording, this))
{
}

AbstractBatchFwDialog::~AbstractBatchFwDialog() = default;

void AbstractBatchFwDialog::setUp(BatchFwFilterModel *filter, const QString &instructionObjectName)
{
    m_filter = filter;
    m_filter->setSourceModel(m_model);

    m_introStack = new QStackedWidget(this);
    m_introStack->setObjectName(QStringLiteral("introStack"));
    auto *introPage = new QWidget(m_introStack);
    introPage->setObjectName(QStringLiteral("introPage"));
    m_instructionLabel = new QLabel(introPage);
    m_instructionLabel->setObjectName(instructionObjectName);
    m_instructionLabel->setWordWrap(true);
    m_selectAllButton = new QPushButton(introPage);
    m_selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
    auto *unselectAllButton = new QPushButton(tr("Unselect All"), introPage);
    unselectAllButton->setObjectName(QStringLiteral("unselectAllButton"));
    auto *introLayout = new QVBoxLayout(introPage);
    introLayout->setContentsMargins(0, 0, 0, 0);
    introLayout->addWidget(m_instructionLabel);
    auto *selectRow = new QHBoxLayout;
    selectRow->addWidget(m_selectAllButton);
    selectRow->addWidget(unselectAllButton);
    selectRow->addStretch();
    introLayout->addLayout(selectRow);

    auto *reportPage = new QWidget(m_introStack);
    reportPage->setObjectName(QStringLiteral("reportPage"));
    m_errorIcon = new QLabel(reportPage);
    m_errorIcon->setObjectName(QStringLiteral("errorIcon"));
    m_reportLabel = new QLabel(reportPage);
    m_reportLabel->setObjectName(QStringLiteral("reportLabel"));
    m_reportLabel->setWordWrap(true);
    auto *reportLayout = new QHBoxLayout(reportPage);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->addWidget(m_errorIcon);
    reportLayout->addWidget(m_reportLabel, 1);
    m_introStack->addWidget(introPage);
    m_introStack->addWidget(reportPage);

    m_table = new RowWiseHoverTableView(this);
    m_table->setObjectName(QStringLiteral("devicesTable"));
    m_table->setMouseTracking(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->setProperty("hasHeader", true);
    m_table->verticalHeader()->hide();

    m_buttonStack = new QStackedWidget(this);
    m_buttonStack->setObjectName(QStringLiteral("buttonStack"));
    auto *initButtonPage = new QWidget(m_buttonStack);
    initButtonPage->setObjectName(QStringLiteral("initButtonPage"));
    m_countLabel = new QLabel(tr("N Devices selected"), initButtonPage);
    m_countLabel->setObjectName(QStringLiteral("nDevicesLabel"));
    m_okayButton = new QPushButton(initButtonPage);
    m_okayButton->setObjectName(QStringLiteral("okayButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), initButtonPage);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *initLayout = new QHBoxLayout(initButtonPage);
    initLayout->setContentsMargins(0, 0, 0, 0);
    initLayout->addWidget(m_countLabel);
    initLayout->addStretch();
    initLayout->addWidget(m_okayButton);
    initLayout->addWidget(m_cancelButton);
    auto *closeButtonPage = new QWidget(m_buttonStack);
    closeButtonPage->setObjectName(QStringLiteral("closeButtonPage"));
    m_closeButton = new QPushButton(tr("Close"), closeButtonPage);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    auto *closeLayout = new QHBoxLayout(closeButtonPage);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    closeLayout->addStretch();
    closeLayout->addWidget(m_closeButton);
    m_buttonStack->addWidget(initButtonPage);
    m_buttonStack->addWidget(closeButtonPage);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_introStack);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_buttonStack);

    setFixedWidth(PxaGui::UiScaler::px(670));
    setMinimumHeight(PxaGui::UiScaler::px(370));

    showIntroPage(0);
    m_buttonStack->setCurrentIndex(0);
    const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(90, 90);
    m_errorIcon->setPixmap(icon);
    m_errorIcon->setFixedSize(icon.size());
    m_errorIcon->hide();

    m_table->setModel(m_filter);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setTextElideMode(Qt::ElideNone);
    header->setDefaultAlignment(Qt::Alignment(QFlag(int(Qt::AlignCenter) | int(Qt::TextWordWrap))));
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);

    auto *cells = new PxaGui::ReadOnlyDelegate(m_table);
    m_table->setItemDelegate(new PxaGui::RowWiseHoverDelegateDecorator(cells, m_table));
    auto *progress = new PxaGui::ProgressBarDelegate(m_table);
    m_table->setItemDelegateForColumn(DeviceFirmwareOverviewModel::StatusColumn,
                                      new PxaGui::RowWiseHoverDelegateDecorator(progress, m_table));

    connect(m_selectAllButton, &QPushButton::clicked, this, [this] { selectAll(); });
    connect(unselectAllButton, &QPushButton::clicked, m_table, &QAbstractItemView::clearSelection);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AbstractBatchFwDialog::updateCount);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &AbstractBatchFwDialog::updateCount);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_filter, signal, this, &AbstractBatchFwDialog::fitColumns);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &AbstractBatchFwDialog::fitColumns);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &AbstractBatchFwDialog::fitColumns);
    // Progress changes the cells many times a second: the columns are fitted
    // again only when a changed value no longer fits its column.
    connect(m_filter, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const QFontMetrics metrics(m_table->font());
                const int margin = batchCellTextMargin(m_table);
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
                        const QString text = m_filter->index(row, column).data().toString();
                        if (metrics.horizontalAdvance(text) + margin > m_table->columnWidth(column)) {
                            fitColumns();
                            return;
                        }
                    }
                }
            });
    connect(m_okayButton, &QPushButton::clicked, this, &AbstractBatchFwDialog::start);
    connect(m_cancelButton, &QPushButton::clicked, this, &AbstractBatchFwDialog::reject);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Connected before any update starts, so that no end is missed.
    connect(m_model, &DeviceFirmwareOverviewModel::fwUpdateFinished, this, &AbstractBatchFwDialog::report);

    updateCount();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

bool AbstractBatchFwDialog::isRunning() const
{
    return m_started && !m_reported;
}

void AbstractBatchFwDialog::showIntroPage(int page)
{
    for (int i = 0; i < m_introStack->count(); ++i) {
        const QSizePolicy::Policy policy = i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_introStack->widget(i)->setSizePolicy(policy, policy);
    }
    m_introStack->setCurrentIndex(page);
    m_introStack->updateGeometry();
}

void AbstractBatchFwDialog::fitColumns()
{
    if (!m_table || !m_table->model())
        return;
    const QAbstractItemModel *model = m_table->model();
    QHeaderView *header = m_table->horizontalHeader();
    const QFontMetrics titleMetrics(header->font());
    const QFontMetrics valueMetrics(m_table->font());
    const int oneLine = header->sizeHint().height();
    // What a section's title does not get of its width: the style's margins
    // and a style sheet's padding and border.
    QStyleOptionHeader probe;
    probe.initFrom(header);
    probe.orientation = Qt::Horizontal;
    probe.rect = QRect(0, 0, 1000, oneLine);
    const int titleMargin =
        probe.rect.width() - header->style()->subElementRect(QStyle::SE_HeaderLabel, &probe, header).width();
    const int valueMargin = batchCellTextMargin(m_table);
    // Room for the sort arrow in the column that shows it: the style takes
    // half the header's height and two margins for it.
    const int twoLines = oneLine + titleMetrics.lineSpacing();
    auto arrow = [&](int column) {
        return header->sortIndicatorSection() == column ? twoLines / 2 + titleMargin : 0;
    };
    const int nameColumn = DeviceFirmwareOverviewModel::NameColumn;

    // What a column needs at least (its longest value and the longest word
    // of its title) and what it would like (its size hint).
    auto needed = [&](int column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        int width = 0;
        for (const QString &word : title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            width = qMax(width, titleMetrics.horizontalAdvance(word) + titleMargin + arrow(column));
        for (int row = 0; row < model->rowCount(); ++row)
            width = qMax(width, valueMetrics.horizontalAdvance(model->index(row, column).data().toString()) + valueMargin);
        return width;
    };
    struct Width
    {
        int column;
        int least;
        int wanted;
    };
    QVector<Width> others;
    int wanted = 0;
    int slack = 0;
    bool wraps = false;
    for (int column = 0; column < header->count(); ++column) {
        if (column == nameColumn || m_table->isColumnHidden(column))
            continue;
        const int least = needed(column);
        const int hint = qMax(static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(column), least);
        others.append({column, least, hint});
        wanted += hint;
        slack += hint - least;
    }

    // The table's own width, less the vertical scroll bar whenever the rows
    // need it: the bar may come or go only after this layout.
    const int frame = 2 * m_table->frameWidth();
    int room = m_table->width() - frame;
    const int rowsRoom = m_table->height() - frame - header->height();
    if (m_table->verticalHeader()->length() > rowsRoom)
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table->verticalScrollBar());

    // Short of room, the other columns give up their extra width in
    // proportion to it before the name is cut.
    const int nameLeast = needed(nameColumn);
    const int deficit = qBound(0, wanted + nameLeast - room, slack);
    int used = 0;
    int toCut = deficit;
    for (const Width &w : others) {
        const int share = slack > 0 ? int((qint64(deficit) * (w.wanted - w.least) + slack - 1) / slack) : 0;
        const int cut = qMin(toCut, share);
        toCut -= cut;
        const int width = w.wanted - cut;
        header->resizeSection(w.column, width);
        used += width;
        const QString title = model->headerData(w.column, Qt::Horizontal).toString();
        wraps = wraps || titleMetrics.horizontalAdvance(title) + titleMargin + arrow(w.column) > width;
    }
    header->resizeSection(nameColumn, qMax(room - used, nameLeast));
    header->setFixedHeight(wraps ? twoLines : oneLine);
}

void AbstractBatchFwDialog::fitHeightToRows()
{
    // Up to a dozen rows at once; more scroll.
    const int shownRows = qBound(5, m_filter->rowCount(), 12);
    const int rowHeight = m_table->verticalHeader()->defaultSectionSize();
    const int wanted = m_table->horizontalHeader()->height() + shownRows * rowHeight + 2 * m_table->frameWidth();
    const int missing = wanted - m_table->height();
    if (missing <= 0)
        return;
    int height = this->height() + missing;
    if (const QScreen *screen = this->screen())
        height = qMin(height, screen->availableGeometry().height() * 9 / 10);
    resize(width(), qMax(height, minimumHeight()));
}

void AbstractBatchFwDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitColumns();
    if (!m_fittedHeight) {
        m_fittedHeight = true;
        fitHeightToRows();
        fitColumns();
    }
}

void AbstractBatchFwDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

void AbstractBatchFwDialog::updateCount()
{
    const int n = m_table->selectionModel()->selectedRows().size();
    const bool busy = m_model->isBusy() || m_starting;
    m_countLabel->setText(tr("%n device(s) selected", "", n));
    m_countLabel->setVisible(!busy);
    m_okayButton->setEnabled(n > 0 && !busy && !m_started);
    m_cancelButton->setEnabled(!busy);
}

void AbstractBatchFwDialog::start()
{
    if (m_started)
        return;
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &row : m_table->selectionModel()->selectedRows())
        rows.append(QPersistentModelIndex(row));
    if (rows.isEmpty())
        return;
    m_started = true;
    m_starting = true;
    const QVariant value = startValue();
    int started = 0;
    for (const QPersistentModelIndex &row : rows) {
        if (row.isValid() && m_filter->setData(row, value, DeviceFirmwareOverviewModel::StartFwuRole))
            ++started;
    }
    m_starting = false;
    m_table->clearSelection();
    m_filter->setMode(BatchFwFilterModel::Running);
    showIntroPage(1);
    m_reportLabel->setText(runningText(started));
    updateCount();
    // Updates that ended inside their start were waiting for the others.
    report();
}

void AbstractBatchFwDialog::report()
{
    if (!m_started || m_starting || m_model->isBusy())
        return;
    m_reported = true;
    showIntroPage(1);
    m_buttonStack->setCurrentIndex(1);
    int succeeded = 0;
    int failed = 0;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const int state = m_filter->index(row, 0).data(DeviceFirmwareOverviewModel::FwuStateRole).toInt();
        if (state == DeviceFirmwareOverviewModel::Succeeded)
            ++succeeded;
        else if (state == DeviceFirmwareOverviewModel::Failed)
            ++failed;
    }
    if (failed > 0) {
        m_errorIcon->show();
        m_reportLabel->setText(tr("<b>Update failed on %1 of %2 devices:</b>").arg(failed).arg(succeeded + failed));
    } else {
        m_reportLabel->setText(successText(succeeded));
    }
    updateCount();
}

void AbstractBatchFwDialog::refuseToClose()
{
    PxaGui::Prompter::instance().message(
        this, QMessageBox::Warning, tr("Firmware Update Running"),
        tr("Firmware updates are still running and cannot be interrupted. Please wait until they have finished."),
        QMessageBox::Ok, QMessageBox::Ok);
}

void AbstractBatchFwDialog::reject()
{
    if (isRunning()) {
        refuseToClose();
        return;
    }
    QDialog::reject();
}

void AbstractBatchFwDialog::closeEvent(QCloseEvent *event)
{
    if (isRunning()) {
        event->ignore();
        refuseToClose();
        return;
    }
    QDialog::closeEvent(event);
}
