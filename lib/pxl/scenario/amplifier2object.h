#pragma once

#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/scenario/amplifiergenericobject.h"

namespace Pxl {

// The speaker presets that the inputs of a second-generation preset name;
// inputs without one are left out.
QVector<Pxa::XoverPresetInfoList::Key> amplifier2InputSpeakerPresetKeys(const Pxa::DPreset &preset);

// A second-generation amplifier (category 4): its working preset is a
// complete device preset.
class Amplifier2Object : public AmplifierGenericObject
{
    Q_OBJECT
public:
    Amplifier2Object(AbstractPersistentObjectsModel *model, const QSqlRecord &row);

    QVector<Source> outputSources(const QString &portId) override;
    Pxa::DPreset *referencePreset() override { return m_workingPreset; }
    QStringList outputPorts() override;
    QStringList inputPorts() override;
    QString verifyPreset(Pxa::DPreset *preset) override;
};

} // namespace Pxl
