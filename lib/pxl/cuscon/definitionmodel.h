#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxl/core/rowcommand.h"

namespace Pxa {
class Device;
}

namespace Pxl {

class DeviceManager;

namespace Cus {

class ConnectionModel;
class DeviceSelectionModel;
class DevicesContainedInDescModel;
class Manager;

// The controls of a custom controller being designed, one row each, with
// each control's connections in a connection model of its own; the devices
// that can be chosen and those the controller addresses. Names controls
// uniquely per type, builds the definition from the rows, loads one for
// editing and sums the whole up in one state.
class DefinitionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, TypeColumn = 1, RemoveColumn = 2, ColumnCount = 3 };
    enum Role { BandCountRole = Qt::UserRole };
    // The id of a row's remove command.
    static constexpr int RemoveControlCommand = 0;
    enum State { NoDevices = 0, TooManyDevices = 1, DevicesOffline = 2, ControlsInvalid = 3, AllValid = 4 };
    Q_ENUM(State)

    static constexpr int MaxDevices = 250;
    static constexpr int MaxNameLength = 23;
    // The most bands an EQ control can have: what the value records hold.
    static constexpr int MaxEqBands = Pxa::CusConValueCodec::MaxEqBands;

    struct Row
    {
        Pxa::CusConCtlDefinition control;
        std::unique_ptr<ConnectionModel> connectionModel;
        // The remove button's command: running it removes the row.
        RowCommand removeAction;

        // Out of line, where the connection model is complete.
        Row();
        ~Row();
        Row(Row &&);
        Row &operator=(Row &&);
    };

    DefinitionModel(DeviceManager *deviceManager, Manager *manager, QObject *parent = nullptr);
    ~DefinitionModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The name (edit role) and the band count of column 0; RunRowCommandRole
    // with the remove command's id on column 2 removes the row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int addControl(const Pxa::CusConCtlDefinition &control);
    void setDefinition(const Pxa::CusConDefinition &definition);
    // A new definition (fresh id) of the rows as they are now.
    std::unique_ptr<Pxa::CusConDefinition> definition(const QString &displayName, const QColor &colour) const;

    // The row's connection model, told first which controls precede it.
    ConnectionModel *connectionModel(int row);
    const Row &control(int row) const;
    QStringList controlNames() const;
    QStringList controlNames(Pxa::CusConCtlType type) const;
    // The addressed devices that are known.
    QVector<Pxa::Device *> devices() const;
    State modelState() const;
    void replaceDevice(quint32 oldUniqueId, quint32 newUniqueId);

    DeviceSelectionModel *deviceSelectionModel() const { return m_deviceSelection; }
    DevicesContainedInDescModel *devicesContainedModel() const { return m_devicesContained; }

    // "Gain", "Delay", "Mute", "Level Meter", "Parametric EQ"; empty for others.
    static QString ctlTypeText(Pxa::CusConCtlType type);

signals:
    void definitionActuallyChanged();
    void controlledDevicesChanged();
    void modelStateChanged();
    void nEqsChanged(QModelIndex index);

private:
    Row makeRow(const Pxa::CusConCtlDefinition &control);
    void removeControl(int row);
    void updateControlledDevices();
    void updatePrecedingControls(int row);
    QString uniqueName(int row, const QString &wanted) const;

    DeviceSelectionModel *m_deviceSelection;
    DevicesContainedInDescModel *m_devicesContained;
    Manager *m_manager;
    std::vector<Row> m_rows;
    bool m_resetting = false;
};

} // namespace Cus
} // namespace Pxl
