#pragma once

#include <QString>

namespace Pxl {

class DbManager;
class DevicesModel;

// What a scenario needs of the installed device definitions; the library of
// device definitions implements it.
class ScenarioDspLibrary
{
public:
    // The answer of checking a device definition file.
    struct FileCheck
    {
        int state = 0;
        QString modelIdString;
        // The file's rows differ from the installed definition of that model.
        bool differs = false;
        // The first preset its description refuses (the file is unreadable).
        QString refusedPreset;
    };

    virtual ~ScenarioDspLibrary() = default;

    virtual FileCheck checkDefinitionFile(const QString &path) = 0;
    // The working scenario's devices: a definition that one of them uses is
    // kept installed.
    virtual void setDevicesModel(DevicesModel *devices) = 0;
    // The installed definition whose model-id text ("0x%1:%2:%3") is the
    // given one; null when none is installed. Owned by the library.
    virtual DbManager *definition(const QString &modelIdText) const
    {
        Q_UNUSED(modelIdText)
        return nullptr;
    }
    // Whether a definition of the model-id text is installed.
    virtual bool knowsDefinition(const QString &modelIdText) const { return definition(modelIdText) != nullptr; }
};

} // namespace Pxl
