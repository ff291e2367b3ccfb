#pragma once

#include "pxl/scenario/amplifiergenericobject.h"

namespace Pxl {

class UserPresetContext;

// A first-generation amplifier (category 0): its working preset is a user
// preset relative to a base preset of its DSP definition.
class AmplifierObject : public AmplifierGenericObject
{
    Q_OBJECT
public:
    AmplifierObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row);

    QVector<Source> outputSources(const QString &portId) override;
    Pxa::DPreset *referencePreset() override { return basePreset(); }
    QStringList outputPorts() override;
    QStringList inputPorts() override;
    // The base preset the context holds; null when none.
    Pxa::DPreset *basePreset() const;
    // A new preset: the base with the working preset applied; null without
    // a base or when applying fails.
    std::unique_ptr<Pxa::DPreset> patchedPreset();
    bool isPresetValid();

protected:
    QVariant calcValue(const QString &name) override;
    void takeBasePreset(std::unique_ptr<Pxa::DPreset> base) override;

private:
    UserPresetContext *userContext() const;
};

} // namespace Pxl
