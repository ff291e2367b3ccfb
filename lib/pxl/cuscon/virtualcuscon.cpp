#include "pxl/cuscon/virtualcuscon.h"

#include "pxl/cuscon/definitionmodel.h"

namespace Pxl {
namespace Cus {

VirtualCusCon::VirtualCusCon(DefinitionModel *model, QObject *parent)
    : AbstractCusCon(parent)
    , m_model(model)
    , m_definition(QStringLiteral("preview"), QColor(Qt::blue))
{
    connect(m_model, &QAbstractItemModel::modelReset, this, &VirtualCusCon::onModelReset);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &VirtualCusCon::onRowsInserted);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &VirtualCusCon::onRowsRemoved);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &VirtualCusCon::updateDefinition);
    connect(m_model, &DefinitionModel::nEqsChanged, this, &VirtualCusCon::onNEqsChanged);
    onModelReset();
}

void VirtualCusCon::updateDefinition()
{
    m_definition = *m_model->definition(QStringLiteral("preview"), QColor(Qt::blue));
    emit definitionChanged();
}

void VirtualCusCon::onModelReset()
{
    updateDefinition();
    m_values = m_definition.defaultValues();
    m_eqNonDefault.clear();
}

void VirtualCusCon::onRowsInserted(const QModelIndex &, int first, int last)
{
    updateDefinition();
    const Pxa::CusConValues defaults = m_definition.defaultValues();
    for (int i = first; i <= last; ++i)
        m_values.ctlValues.insert(i, defaults.ctlValues.value(i));
    m_eqNonDefault.clear();
}

void VirtualCusCon::onRowsRemoved(const QModelIndex &, int first, int last)
{
    updateDefinition();
    for (int i = last; i >= first; --i) {
        if (i < m_values.ctlValues.size())
            m_values.ctlValues.removeAt(i);
    }
    m_eqNonDefault.clear();
}

void VirtualCusCon::onNEqsChanged(const QModelIndex &index)
{
    updateDefinition();
    const int row = index.row();
    if (row >= 0 && row < m_values.ctlValues.size())
        m_values.ctlValues[row] = m_definition.defaultValues().ctlValues.value(row);
    m_eqNonDefault.insert(row, false);
    emit eqDefaultnessStateChanged();
}

void VirtualCusCon::setValue(int ctlIndex, const QVariant &value)
{
    if (ctlIndex < 0 || ctlIndex >= m_values.ctlValues.size())
        return;
    m_values.ctlValues[ctlIndex].value = value;
    if (controlType(ctlIndex) == Pxa::EqParametric && !m_eqNonDefault.value(ctlIndex, false)) {
        m_eqNonDefault.insert(ctlIndex, true);
        emit eqDefaultnessStateChanged();
    }
}

void VirtualCusCon::setControlBypass(int ctlIndex, bool bypass)
{
    if (ctlIndex >= 0 && ctlIndex < m_values.ctlValues.size())
        m_values.ctlValues[ctlIndex].isBypass = bypass;
}

void VirtualCusCon::setBypass(bool bypass)
{
    m_values.isBypass = bypass;
}

QSet<Pxa::Device *> VirtualCusCon::devicesWithExhaustedResources(int) const
{
    return {};
}

Pxa::Device *VirtualCusCon::deviceByUniqueId(quint32) const
{
    return nullptr;
}

bool VirtualCusCon::isEqNonDefault(int ctlIndex) const
{
    const auto cached = m_eqNonDefault.constFind(ctlIndex);
    if (cached != m_eqNonDefault.constEnd())
        return cached.value();
    bool differs = false;
    if (ctlIndex >= 0 && ctlIndex < m_values.ctlValues.size() && ctlIndex < m_definition.controls().size()) {
        const Pxa::CusConEqValue own = m_values.ctlValues.at(ctlIndex).value.value<Pxa::CusConEqValue>();
        differs = own != m_definition.controls().at(ctlIndex).defaultValueEq;
    }
    m_eqNonDefault.insert(ctlIndex, differs);
    return differs;
}

void VirtualCusCon::setValues(const Pxa::CusConValues &values)
{
    m_values = values;
    for (Pxa::CusConCtlValue &value : m_values.ctlValues) {
        if (value.type == quint8(Pxa::Mute))
            value.value = QVariant::fromValue(Pxa::NoState);
    }
    // The loaded EQs are compared with the defaults afresh.
    m_eqNonDefault.clear();
}

} // namespace Cus
} // namespace Pxl
