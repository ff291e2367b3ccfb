/*
 * Builds a dialog in which a combo box picks a device and a table shows the rows the model makes
 * for it. A change of selection runs onDeviceSelected, which hands the device to the model; the
 * model resets itself, and that reset runs showAllColumns, which sets the table's minimum width
 * from the new contents. The dialog keeps no preset data itself: the rows live in the model and
 * the device list comes from the scenario through a filter.
 */
#include "scenario/editors/presetlimiterviewer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLayout>
#include <QMargins>
#include <QRect>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "common/utils/screenfit.h"
#include "common/views/htmldelegate.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/filtermodeldspspeakers.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/editors/presetlimiterviewermodel.h"

PresetLimiterViewer::PresetLimiterViewer(Pxl::ScenarioDbManager *scenario, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PresetLimiterViewer"));
    setWindowTitle(QStringLiteral("Preset/Limiter Viewer"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // SetMinimumSize ties the dialog's minimum size to the layout's, so the minimum width that
    // showAllColumns puts on the table widens the dialog too.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    m_deviceSelector = new QComboBox(this);
    m_deviceSelector->setObjectName(QStringLiteral("deviceSelector"));
    layout->addWidget(m_deviceSelector);

    m_overviewTable = new QTableView(this);
    m_overviewTable->setObjectName(QStringLiteral("overviewTable"));
    m_overviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_overviewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_overviewTable->setProperty("hasHeader", true);
    // Each column as wide as its title and values need at the screen's scale.
    m_overviewTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_overviewTable->horizontalHeader()->setStretchLastSection(true);
    m_overviewTable->verticalHeader()->setVisible(false);
    m_overviewTable->verticalHeader()->setCascadingSectionResizes(true);
    m_overviewTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_overviewTable);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &QDialog::close);
    setTabOrder(m_deviceSelector, m_overviewTable);

    // With a null scenario, or one without a devices model, the selector stays empty and the
    // dialog still opens with an empty table.
    m_model = new PresetLimiterViewerModel(this);
    Pxl::DevicesModel *devices = scenario ? scenario->devicesModel() : nullptr;
    if (devices) {
        m_devices = new Pxl::FilterModelDspSpeakers(devices, this);
        m_deviceSelector->setModel(m_devices);
        m_deviceSelector->setModelColumn(2);
    }
    m_delegate = new HtmlDelegate(this);
    m_overviewTable->setItemDelegate(m_delegate);
    // Set before the connections below: slots run in the order of connection, so view and header
    // have handled a reset before showAllColumns measures them.
    m_overviewTable->setModel(m_model);
    // The dialog opens as wide as its columns: none lies behind the table's end.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PresetLimiterViewer::showAllColumns);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &PresetLimiterViewer::showAllColumns);

    connect(m_deviceSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PresetLimiterViewer::onDeviceSelected);
    // The selector got its model before its signal was connected, so the entry it starts on has to
    // be passed on by hand.
    onDeviceSelected();
    showAllColumns();
}

void PresetLimiterViewer::onDeviceSelected()
{
    const QVariant data = m_deviceSelector->currentData(Pxl::DevicesModel::DeviceObjectRole);
    m_model->setDevice(m_deviceSelector->currentIndex() < 0 ? nullptr : data.value<Pxl::DeviceObject *>());
}

void PresetLimiterViewer::showAllColumns()
{
    // Each column as the header sizes it to its contents, whatever the last
    // one stretches to.
    const QHeaderView *header = m_overviewTable->horizontalHeader();
    // QTableView declares sizeHintForColumn protected; through the base class pointer it is
    // public.
    const QAbstractItemView *view = m_overviewTable;
    // Room for the vertical scroll bar is counted even while it is hidden. With a frame of 1, a
    // bar of 15 and columns of 80 and 120 the width is 2 + 15 + 200 = 217.
    int width = 2 * m_overviewTable->frameWidth() + m_overviewTable->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column))
            width += std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
    }
    // No wider than the screen leaves beside the dialog's margins and frame.
    const QSize room = PxaGui::availableWindowSize(this);
    // An invalid size leaves the width uncapped.
    if (room.isValid()) {
        const QMargins margins = layout()->contentsMargins();
        width = std::min(width, room.width() - margins.left() - margins.right());
    }
    m_overviewTable->setMinimumWidth(width);
}
