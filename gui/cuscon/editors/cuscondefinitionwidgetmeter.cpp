#include "cuscon/editors/cuscondefinitionwidgetmeter.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>

#include "pxl/core/itemroles.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/devicemodels.h"

namespace {

class UpdateGuard
{
public:
    explicit UpdateGuard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~UpdateGuard() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

CusConDefinitionWidgetMeter::CusConDefinitionWidgetMeter(QWidget *parent) : QWidget(parent)
{
    resize(400, 300);
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    auto *deviceLabel = new QLabel(tr("Device"), this);
    deviceLabel->setMinimumWidth(50);
    m_deviceSelector = new QComboBox(this);
    m_deviceSelector->setObjectName(QStringLiteral("deviceSelector"));
    m_deviceSelector->setContextMenuPolicy(Qt::CustomContextMenu);
    form->addRow(deviceLabel, m_deviceSelector);
    auto *channelLabel = new QLabel(tr("Channel"), this);
    channelLabel->setMinimumWidth(50);
    m_channelSelector = new QComboBox(this);
    m_channelSelector->setObjectName(QStringLiteral("channelSelector"));
    form->addRow(channelLabel, m_channelSelector);

    connect(m_deviceSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CusConDefinitionWidgetMeter::onDeviceChosen);
    connect(m_channelSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CusConDefinitionWidgetMeter::onChannelChosen);
    connect(m_deviceSelector, &QWidget::customContextMenuRequested, this,
            &CusConDefinitionWidgetMeter::showDeviceMenu);
}

void CusConDefinitionWidgetMeter::setConnectionModel(Pxl::Cus::ConnectionModel *model)
{
    disconnect(m_dataConnection);
    m_model = model;
    if (!model)
        return;
    if (model->rowCount() == 0)
        model->addEmptyConnection();
    if (model->rowCount() > 1)
        qCWarning(Pxl::lcCusCon) << "LevelMeter model has" << model->rowCount() << "connections";
    auto *devices = qobject_cast<QAbstractItemModel *>(
        model->index(0, Pxl::Cus::ConnectionModel::DeviceColumn)
            .data(Pxl::EditorItemsRole)
            .value<QObject *>());
    {
        UpdateGuard guard(m_updating);
        m_deviceSelector->setModel(devices);
    }
    m_dataConnection = connect(model, &QAbstractItemModel::dataChanged, this, &CusConDefinitionWidgetMeter::refresh);
    refresh();
}

void CusConDefinitionWidgetMeter::refresh()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    UpdateGuard guard(m_updating);
    // Devices are matched by their unique id, which the cell holds as its value.
    const QVariant uniqueId = m_model->index(0, Pxl::Cus::ConnectionModel::DeviceColumn).data(Qt::EditRole);
    m_deviceSelector->setCurrentIndex(
        m_deviceSelector->findData(uniqueId, Pxl::Cus::DeviceSelectionModel::UniqueIdRole));
    fillChannels();
    const QVariant address = m_model->index(0, Pxl::Cus::ConnectionModel::AddressColumn).data(Qt::EditRole);
    int current = -1;
    for (int i = 0; i < m_channelSelector->count(); ++i) {
        if (m_channelSelector->itemData(i, Qt::UserRole).value<Pxa::TIAddr>() == address.value<Pxa::TIAddr>())
            current = i;
    }
    m_channelSelector->setCurrentIndex(current);
}

void CusConDefinitionWidgetMeter::fillChannels()
{
    m_channelSelector->clear();
    const QModelIndex cell = m_model->index(0, Pxl::Cus::ConnectionModel::AddressColumn);
    const QStringList texts = cell.data(Pxl::EditorItemsRole).toStringList();
    const QVariantList values = cell.data(Pxl::EditorValuesRole).toList();
    QStringList valueTexts;
    for (int i = 0; i < texts.size() && i < values.size(); ++i) {
        m_channelSelector->addItem(texts.at(i), values.at(i));
        valueTexts << values.at(i).value<Pxa::TIAddr>().toString();
    }
    qCDebug(Pxl::lcCusCon) << "Updating channel selection to:" << texts << valueTexts;
}

void CusConDefinitionWidgetMeter::onDeviceChosen(int index)
{
    if (m_updating || !m_model || index < 0 || m_model->rowCount() == 0)
        return;
    const QVariant uniqueId = m_deviceSelector->itemData(index, Pxl::Cus::DeviceSelectionModel::UniqueIdRole);
    const Pxa::TIAddr connected =
        m_model->index(0, Pxl::Cus::ConnectionModel::AddressColumn).data(Qt::EditRole).value<Pxa::TIAddr>();
    m_model->setData(m_model->index(0, Pxl::Cus::ConnectionModel::DeviceColumn), uniqueId, Qt::EditRole);
    int keep = -1;
    {
        UpdateGuard guard(m_updating);
        fillChannels();
        for (int i = 0; i < m_channelSelector->count(); ++i) {
            if (m_channelSelector->itemData(i).value<Pxa::TIAddr>() == connected)
                keep = i;
        }
        m_channelSelector->setCurrentIndex(keep >= 0 ? keep : (m_channelSelector->count() > 0 ? 0 : -1));
    }
    if (keep < 0 && m_channelSelector->currentIndex() >= 0)
        m_model->setData(m_model->index(0, Pxl::Cus::ConnectionModel::AddressColumn),
                         m_channelSelector->currentData(), Qt::EditRole);
}

void CusConDefinitionWidgetMeter::onChannelChosen(int index)
{
    if (m_updating || !m_model || index < 0 || m_model->rowCount() == 0)
        return;
    m_model->setData(m_model->index(0, Pxl::Cus::ConnectionModel::AddressColumn), m_channelSelector->itemData(index),
                     Qt::EditRole);
}

void CusConDefinitionWidgetMeter::showDeviceMenu(const QPoint &pos)
{
    const QVariant uniqueId = m_deviceSelector->currentData(Pxl::Cus::DeviceSelectionModel::UniqueIdRole);
    if (!uniqueId.isValid())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("replaceDeviceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *replace = menu->addAction(tr("Replace Device in Custom Controller"));
    const auto id = static_cast<uint32_t>(uniqueId.toUInt());
    connect(replace, &QAction::triggered, this, [this, id]() { emit replaceDeviceRequested(id); });
    menu->popup(m_deviceSelector->mapToGlobal(pos));
}
