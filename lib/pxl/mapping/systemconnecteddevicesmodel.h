#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "pxl/mapping/abstractconnecteddevicesmodel.h"

namespace Pxl {

class DeviceManager;
class DeviceMapper;
class DspLibrary;
class ScenarioConfiguration;
class ScenarioDbManager;
class SpeakerLibrary;

// Every device the device manager has found, as the scenario sees it: name,
// type, connection and whether it can be added to the scenario. Made once
// for the whole run; it owns the device mapper. Rows only grow.
class SystemConnectedDevicesModel : public AbstractConnectedDevicesModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, TypeColumn = 1, ConnectionColumn = 2, StatusColumn = 3, ColumnCount = 4 };
    enum Status { Installed = 0, Ready = 1, SpecialDevice = 2, NoDefinition = 3, FirmwareTooOld = 4 };
    enum { DeviceRole = Qt::UserRole };

    SystemConnectedDevicesModel(DeviceManager *deviceManager, ScenarioDbManager *scenario,
                                ScenarioConfiguration *configuration, QObject *parent = nullptr);
    ~SystemConnectedDevicesModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int rowOfDevice(Pxa::Device *device) const override;
    Pxa::Device *deviceAt(int row) const override;

    DeviceMapper *mapper() const { return m_mapper; }
    Status status(Pxa::Device *device) const;
    static QString statusText(Status status);
    static QString statusToolTip(Status status);
    // Adds the row's device to the scenario as a new object.
    void addToScenario(int row);

public slots:
    void addDevice(Pxa::Device *device);

private:
    void refreshRow(Pxa::Device *device);
    SpeakerLibrary *speakerLibrary() const;
    DspLibrary *dspLibrary() const;

    DeviceMapper *m_mapper;
    QPointer<DeviceManager> m_deviceManager;
    QPointer<ScenarioConfiguration> m_configuration;
    QList<QPointer<Pxa::Device>> m_devices;
};

} // namespace Pxl
