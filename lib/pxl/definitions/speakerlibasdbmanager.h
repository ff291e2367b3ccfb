#pragma once

#include <QString>

#include <memory>

#include "pxl/db/abstractpresetdb.h"

namespace Pxl {

class DCRUniversal;
class SpeakerLibrary;

// The embedded preset library of one speaker-definition file as a preset
// store: the file is loaded into a private speaker library, which lives (with
// its temporary folder and the database extracted into it) as long as this
// store. Every operation is the embedded database's.
class SpeakerLibAsDbManager : public AbstractPresetDb
{
public:
    // Null for a definition without an embedded preset library; a fault of
    // the file is the speaker-definition reader's exception.
    static std::unique_ptr<SpeakerLibAsDbManager> fromFile(const DCRUniversal *registry, const QString &path);
    ~SpeakerLibAsDbManager() override;

    QString definitionId() const { return m_dsdId; }

    DemoDeviceSingletonTable *demoDevices() const override;
    ProjectSettings *projectSettings() const override;
    PresetListSqlModel *presetModel() const override;
    bool hasBinaryPresets() const override;
    std::unique_ptr<BinaryPresetListSqlModel> binaryPresetModel() const override;
    const Pxa::DPreset *presetAt(int row) const override;
    bool hasProjectSettings() const override;
    QString modelName() const override;
    int deviceTypeId() const override;

private:
    SpeakerLibAsDbManager(std::unique_ptr<SpeakerLibrary> library, const QString &dsdId);
    AbstractPresetDb &store() const;

    std::unique_ptr<SpeakerLibrary> m_library;
    QString m_dsdId;
};

} // namespace Pxl
