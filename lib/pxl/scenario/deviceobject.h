#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "pxa/identity/deviceidentity.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class DevicesModel;
class PresetObject;

// An object of a scenario that stands for a device (a loudspeaker system, an
// amplifier, the virtual matrix), bound to its row of the "device" table and,
// for a device with a signal processor, to its row of "dsp" (table key
// "dsp"). The base of every scenario device: typed columns, the model
// identity, the local preset the working preset was taken from, the filter
// state, and the removal that rewires the routing.
class DeviceObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    // A problem: its severity (0 note, 1 warning, 2 blocking) and its message.
    using Warning = QPair<int, QString>;
    // Column 1 of the device row.
    enum Category { Amplifier = 0, LoudspeakerSystem = 1, VirtualMatrix = 2, SpeakerGroup = 3, Amplifier2 = 4 };
    // Column filter_state of the dsp row.
    enum FilterState {
        Uninitialized = -1,
        Off = 0,
        UpToDate = 1,
        NeedRecompute = 2,
        NotReproducible = 3,
        OldAlgorithm = 100,
        NewAlgorithm = 101
    };
    // Positions in the dsp record (the columns a file version has stand
    // first).
    enum DspColumn {
        DspId = 0,
        DspDeviceTypeId = 1,
        DspActivePresetId = 2,
        DspUniqueId = 3,
        DspModelId = 4,
        DspVendorId = 5,
        DspUserPreset = 6,
        DspMasterGain = 7,
        DspUserInput = 8,
        DspFilterState = 9,
        DspLocalPresetId = 10
    };

    explicit DeviceObject(AbstractPersistentObjectsModel *model = nullptr, const QSqlRecord &ownRow = QSqlRecord());

    // The device row's columns, which are also the devices model's.
    static const QStringList &deviceColumns();
    // The dsp row's columns in a file of the version.
    static QStringList dspColumns(int fileVersion);

    // The object's current problems, worked out on each call; none here.
    virtual QList<Warning> warnings() const;

    // The devices model that made the object; null in a model of another kind.
    DevicesModel *devicesModel() const;

    int category();
    // Column 2 of the device row.
    QString name() override;
    // Column 3 of the device row; -1 when NULL.
    int dspId();
    int deviceTypeId();
    double masterGain();
    // dsp.user_input; a value outside 0..255 is logged and read as 0.
    int userInput();
    std::optional<quint32> uniqueId();
    // dsp.filter_state; Off when NULL.
    int storedFilterState();
    void setFilterState(int state);
    QVariant dspValueAt(int position);
    // A column of the dsp row by name; invalid when the row or column is missing.
    QVariant dspValue(const QString &column);
    // "0x%1:%2:%3" with the vendor id (2 hexadecimal digits), the device type
    // id and the model id (4 each); "0x??:????:????" for an object without a
    // DSP.
    virtual QString modelIdString();
    // The model ids, one per component, that a device must report to stand
    // for this object; none unless a kind says otherwise.
    virtual QVector<quint16> requiredModelIds();

    bool isPresetModified() const { return m_presetModified; }
    // The scenario preset whose id dsp.local_preset_id holds; null when none.
    PresetObject *localPreset();
    // Takes the preset over into the working preset and remembers it as the
    // local preset. Throws PresetVerificationError, changing nothing, when
    // verifyPreset refuses it.
    void setLocalPreset(PresetObject *preset);
    // Forgets the local preset when it is the given one.
    void onPresetRemoved(AbstractPersistentObject *preset);
    // Whether the working preset still equals the local preset; announces
    // "calc.is_preset_modified" when that changes.
    void refreshPresetModified();
    // The identity a preset must carry to fit this device.
    Pxa::DeviceIdentity deviceSpec();

    virtual int filterState();
    virtual PresetDeviceSpec presetDeviceSpec();
    virtual QStringList outputPorts();
    virtual QStringList inputPorts();
    // The icon of a concrete kind; none here.
    virtual QIcon icon();
    virtual bool isPhysicalDevice();
    virtual bool isPresetEditable();
    virtual bool hasBeamConfiguration();
    // The device's working preset; null for devices without one.
    virtual Pxa::DPreset *activePreset();
    // Empty when the preset fits the device, else the problem.
    virtual QString verifyPreset(Pxa::DPreset *preset);
    virtual void onPresetApplied();

signals:
    void presetDsdCompatibilityChanged(bool compatible);

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void beforeValueSet(const QString &key, const QVariant &value) override;
    void afterRemoved() override;
    QVariant calcValue(const QString &name) override;

    // Whether the working preset differs from the local preset.
    bool computePresetModified();

private:
    QHash<QString, QStringList> m_dependents;
    bool m_presetModified = true;
};

} // namespace Pxl
