#pragma once

#include <QHash>
#include <QModelIndex>
#include <QSet>

#include "pxl/cuscon/abstractcuscon.h"

namespace Pxl {
namespace Cus {

class DefinitionModel;

// The custom controller being designed, without devices: its definition
// follows the creator's definition model and its values are held here,
// starting from each control's default, so that a preview can operate it.
// Nothing is sent to any device.
class VirtualCusCon : public AbstractCusCon
{
    Q_OBJECT
public:
    explicit VirtualCusCon(DefinitionModel *model, QObject *parent = nullptr);

    const Pxa::CusConDefinition &definition() const override { return m_definition; }
    const Pxa::CusConValues &values() const override { return m_values; }
    const QSet<Pxa::Device *> &devices() const override { return m_devices; }
    void setValue(int ctlIndex, const QVariant &value) override;
    void setControlBypass(int ctlIndex, bool bypass) override;
    void setBypass(bool bypass) override;
    DefinitionState definitionState() const override { return Complete; }
    ValueState valueState() const override { return InSync; }
    QSet<Pxa::Device *> devicesWithExhaustedResources(int ctlIndex) const override;
    Pxa::Device *deviceByUniqueId(quint32 uniqueId) const override;

    // Whether the control's EQ differs from the control's default EQ.
    bool isEqNonDefault(int ctlIndex) const;
    // Takes over the values; mute controls show no state.
    void setValues(const Pxa::CusConValues &values);

signals:
    void eqDefaultnessStateChanged();
    void definitionChanged();

private:
    void updateDefinition();
    void onModelReset();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onNEqsChanged(const QModelIndex &index);

    DefinitionModel *m_model;
    QSet<Pxa::Device *> m_devices;
    Pxa::CusConDefinition m_definition;
    Pxa::CusConValues m_values;
    mutable QHash<int, bool> m_eqNonDefault;
};

} // namespace Cus
} // namespace Pxl
