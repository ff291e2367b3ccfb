#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxl/cuscon/cusconstates.h"

namespace Pxa {
class Device;
}

namespace Pxl {
namespace Cus {

// One custom controller as the application knows it: its definition, its
// current values and the devices it works with, with the states that say how
// far the definition is assembled and whether the values are in step.
class AbstractCusCon : public QObject
{
    Q_OBJECT
public:
    explicit AbstractCusCon(QObject *parent = nullptr);

    virtual const Pxa::CusConDefinition &definition() const = 0;
    virtual const Pxa::CusConValues &values() const = 0;
    virtual const QSet<Pxa::Device *> &devices() const = 0;
    virtual void setValue(int ctlIndex, const QVariant &value) = 0;
    virtual void setControlBypass(int ctlIndex, bool bypass) = 0;
    virtual void setBypass(bool bypass) = 0;
    virtual DefinitionState definitionState() const = 0;
    virtual ValueState valueState() const = 0;
    // The devices that have no DSP resources left for the control.
    virtual QSet<Pxa::Device *> devicesWithExhaustedResources(int ctlIndex) const = 0;
    virtual Pxa::Device *deviceByUniqueId(quint32 uniqueId) const = 0;

    // The control's name; for index -1 the bypass of the whole controller.
    // The index must come from this controller's definition.
    QString controlName(int ctlIndex) const;
    Pxa::CusConCtlType controlType(int ctlIndex) const;
    int controlCount() const;

signals:
    void valuesLoaded();
    void deviceAddedToDefinition(Pxa::Device *device);
    void overflowStateChanged();
};

} // namespace Cus
} // namespace Pxl
