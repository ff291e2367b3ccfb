#pragma once

#include <QPair>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

#include <memory>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/deviceobject.h"

namespace Pxa {
class DPreset;
class PresetContext;
} // namespace Pxa

namespace Pxl {

class DbManager;

// The input types an input type is made of: a sum of two gives both, "Off"
// (16) none, any other itself.
QVector<int> elementaryInputTypes(int inputType);

// A scenario amplifier of either generation with its working preset, read
// from dsp.user_preset (enciphered or plain XML) when the object is made and
// written back, enciphered, 100 ms after the last edit.
class AmplifierGenericObject : public DeviceObject
{
    Q_OBJECT
public:
    // An input of the preset that feeds an output, with an elementary type.
    using Source = QPair<Pxa::TIAddr, int>;

    // Throws ScenarioDataInconsistency when the stored preset cannot be read
    // or is of another type than the device's global preset.
    AmplifierGenericObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row);
    ~AmplifierGenericObject() override;

    // The inputs that feed an output port; empty for a port the amplifier
    // does not have.
    virtual QVector<Source> outputSources(const QString &portId) = 0;
    // The preset that describes the inputs, outputs and their mapping.
    virtual Pxa::DPreset *referencePreset() = 0;

    Pxa::DPreset *activePreset() override { return m_workingPreset; }
    QIcon icon() override;
    bool isPhysicalDevice() override { return true; }
    // The installed DSP definition of the device's model; null when none.
    DbManager *dspDefinition();
    // A copy of the definition's preset at (index & 0xFF), passed once
    // through the family's preset image; null without a definition or row.
    std::unique_ptr<Pxa::DPreset> makeBaseForIndex(int index);
    void setActiveBasePreset(const Pxa::PresetInfoList::Index &address);
    void changeActiveBasePreset(const Pxa::PresetInfoList::Index &address);
    Pxa::PresetInfoList::Index activeBasePresetAddr() const;
    bool isWriteBackPending() const { return m_writeBack && m_writeBack->isActive(); }

protected:
    void commitPendingEdits() override;
    // Hands a new base preset to the context; first generation only.
    virtual void takeBasePreset(std::unique_ptr<Pxa::DPreset> base);
    void setUpWriteBack();
    void writeBack();

    Pxa::DPreset *m_workingPreset = nullptr;
    QTimer *m_writeBack = nullptr;
    QSharedPointer<Pxa::PresetContext> m_context;
};

} // namespace Pxl
