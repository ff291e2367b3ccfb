#pragma once

#include <QList>
#include <QSqlRecord>

#include <optional>

#include "pxa/presetlist/presetinfolist.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

class Amplifier2Object;
class AmplifierObject;
class BeamLoudspeakerSystemObject;
class DCRUniversal;
class DeviceObject;
class LoudspeakerSystemObject;
class PresetsSystemModel;
class RiggableDeviceObject;
class RoutingModel;
class ScenarioDspLibrary;
class SpeakerGroupObject;
class VirtualMatrixObject;

// The devices of a scenario (table "device"), one device object per row, of
// the class its category asks for. Role 258 of a row gives its device
// object. Besides the rows it answers the scenario-wide questions of the
// scenario check and the definition managers.
class DevicesModel : public AbstractPersistentObjectsModel
{
    Q_OBJECT
public:
    enum { DeviceObjectRole = 258 };

    explicit DevicesModel(ScenarioDbManager *owner = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QString tableName() const override;
    QStringList columns() const override;

    DCRUniversal *registry() const;
    ScenarioDspLibrary *dspLibrary() const;
    ScenarioSpeakerLibrary *speakerLibrary() const;
    PresetsSystemModel *presetsModel() const;
    RoutingModel *routingModel() const { return m_routing; }
    // The scenario's listener objects; null until the sibling models are set.
    AbstractPersistentObjectsModel *listenerObjectsModel() const { return m_listenerObjects; }
    // True while the model reads all its rows anew.
    bool isResetting() const { return m_resetting; }

    // The row's object when it is a device object, else null.
    virtual DeviceObject *deviceObjectAt(int row) const;
    QList<DeviceObject *> deviceObjects() const;
    QList<DeviceObject *> dspDevices() const;
    QList<AmplifierObject *> amplifierObjects() const;
    QList<Amplifier2Object *> amplifier2Objects() const;
    QList<LoudspeakerSystemObject *> loudspeakerSystems() const;
    int loudspeakerSystemCount() const;
    // The object of id 1 when it is the virtual matrix.
    VirtualMatrixObject *virtualMatrix() const;
    int amplifierCount() const;

    virtual void setRoutingAndListenerModels(AbstractPersistentObjectsModel *routing,
                                             AbstractPersistentObjectsModel *listenerObjects);

    QList<BeamLoudspeakerSystemObject *> beamSystems() const;
    QList<SpeakerGroupObject *> speakerGroups() const;
    // The group holding the user's selection: the first speaker group, added
    // (named "Selection") when the scenario has none; null only when that
    // addition fails.
    SpeakerGroupObject *selectionGroup();

    // New devices, each in one transaction, every input fed from the virtual
    // matrix's direct output. Each answers the new device's id, or -1 when
    // nothing was stored (the failure is logged). A unique id of 0 stands for
    // no real device.
    int addAmplifier2(int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendorId, const QString &name,
                      const Pxa::PresetInfoList::Index &presetAddress);
    int addAmplifier(int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendorId, const QString &name,
                     const Pxa::PresetInfoList::Index &presetAddress);
    // A loudspeaker system of an installed type with its components from the
    // definition; an empty setup id takes the system's first setup.
    int addLoudspeakerSystem(const QString &systemType, const QString &clusterSetupId, const QString &name,
                             quint32 uniqueId);
    int addLoudspeakerSystem(const QString &systemType, const QString &name);
    // A copy of the device with its rows ("Clone of ..."); a loudspeaker
    // system's copy stands at x = 0, y = 0. -1 for a null or removed source.
    int cloneDevice(DeviceObject *source);

    // Statements of the additions, inside the caller's transaction; they
    // throw Pxa::DbTransactionFailed (or ScenarioDataInconsistency).
    // A dsp row; answers its id.
    static int insertDspRow(QSqlQuery &query, int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendorId,
                            const Pxa::PresetInfoList::Index &presetAddress, const QByteArray &userPreset,
                            std::optional<int> filterState = std::nullopt);
    // Feeds every routable hardware input of the device type from the
    // virtual matrix.
    void addDefaultRouting(int deviceId, int deviceTypeId);
    // Routes a system's in-port from the virtual matrix's direct output.
    void insertVmRouting(int deviceId, const QString &port);
    // A copy of the record's generated fields into one of the fixed tables;
    // answers the new row's id.
    static int insertRecord(const QSqlDatabase &database, const QSqlRecord &record, const QString &table);
    // The frame and the default components of a line array below it: each
    // next one the first type the rigging rules allow below the one above.
    void insertLineArray(const QString &systemType, const QString &frameId, int deviceId);
    // The components of the cluster setup the system names.
    void insertSetupComponents(LoudspeakerSystemObject *system);

    bool usesDspModel(const QString &modelIdText) const;
    bool usesComponentType(const QString &componentType) const;
    bool usesSystemType(const QString &systemType) const;
    // A second-generation amplifier uses a crossover preset that the
    // installed definition lists.
    bool usesDsd(const QString &dsdId) const;
    // A first-generation amplifier with a DSP row has no installed definition.
    bool hasAmplifierWithoutDefinition() const;
    // The scenario needs speaker definitions that are not installed.
    bool usesUndefinedDefinitions() const;
    bool arePresetsValid() const;
    // 0 no conflict, 2 the new version of a definition drops something the
    // scenario uses, or changes the number of inputs of a component through
    // whose in-ports a system of the scenario is routed.
    int checkDsdUpdate(const ScenarioSpeakerLibrary::Entry &entry) const;
    void reloadRouting();
    void removeDeviceRouting(DeviceObject *device);
    void removeComponentRouting(DeviceObject *system, int component);
    void onPresetRemoved(AbstractPersistentObject *preset);

    // The scenario database manager's names of the questions above.
    virtual bool hasUnknownDeviceModels() { return hasAmplifierWithoutDefinition(); }
    virtual bool hasUnknownSpeakerSystems() { return usesUndefinedDefinitions(); }
    // What the two questions above found missing, one text each, in device
    // order: device definitions of amplifiers, speaker systems and components,
    // and speaker presets.
    virtual QStringList missingDefinitions() const;
    // False when two devices share one DSP row or when the device with id 1
    // is missing or is not the virtual matrix. A loudspeaker system that does
    // not fit its definition is logged and shows its own warning instead.
    virtual bool isConsistent();
    virtual bool areAmplifiersValid() { return arePresetsValid(); }
    virtual bool wouldSpeakerUpdateBreakScenario(const ScenarioSpeakerLibrary::Entry &entry)
    {
        return checkDsdUpdate(entry) != 0;
    }
    virtual void listenerAreaRemoved(AbstractPersistentObject *area);

public slots:
    // Removes the selection group when there is one.
    void dropSelection();
    // A listener object changed: a change of an audience area's geometry
    // reaches the beam-steering systems.
    void onListenerObjectChanged(int row, const QString &key);
    // A speaker definition was installed, replaced or removed.
    void onDsdChanged(const QString &dsdId);

public:
    // Lets every beam-steering system re-check its filters for the area.
    virtual void notifyBeamsOfArea(AbstractPersistentObject *area);
    virtual void presetRemoved(AbstractPersistentObject *preset) { onPresetRemoved(preset); }

protected:
    // By category: 0 first- and 4 second-generation amplifiers, 1 without a
    // dsp row loudspeaker systems and with one beam-steering systems, 2 the
    // virtual matrix, 3 speaker groups. Any other category is refused
    // (ScenarioDataInconsistency "Unknown device category <n>").
    AbstractPersistentObject *createObject(const QSqlRecord &row) override;
    void afterReset() override;
    // Connects what a device object of this model announces besides its own
    // keys: component and virtual-matrix preset changes.
    void connectDeviceObject(DeviceObject *device);

private:
    // The rows of a new loudspeaker system of the described type.
    int insertLoudspeakerSystem(QSqlQuery &query, const ScenarioSpeakerLibrary::SystemInfo &system,
                                const QString &clusterSetupId, const QString &name, quint32 uniqueId, int autoEqId);
    void insertSetupComponentRows(int deviceId, const ScenarioSpeakerLibrary::SystemInfo &system,
                                  const QString &setupId);
    void insertSingleSpeaker(int deviceId, const ScenarioSpeakerLibrary::SystemInfo &system);
    // The single "system" input of a system with its own signal processor.
    void insertSystemRouting(int deviceId);

    RoutingModel *m_routing = nullptr;
    bool m_resetting = false;
    AbstractPersistentObjectsModel *m_listenerObjects = nullptr;
};

} // namespace Pxl
