#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QPointer>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pxl/core/rowcommand.h"

namespace Pxl {
namespace Cus {

class AbstractCusCon;
class DeviceSyncer;
class Manager;

// The manager window's table of every custom controller the manager knows:
// name, status, a button that opens or closes the runtime window and a menu
// of actions. Turns the controllers' definition states and busy flags into
// texts, colours and enabled actions, and hands the user's choices on as
// signals. The actions are row commands (Pxl::RowCommand, id = the action's
// index) of which the view makes its button and menu entries; the view hands
// the chosen one back (RunRowCommandRole on its cell).
//
// Whether a controller's runtime window is open is not kept here: the toggle
// action asks the window's owner (setWindowQuery) each time it is read, and
// the owner calls windowChanged() when a window opens, shows, hides or goes.
class OverviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, StatusColumn = 1, ControllerColumn = 2, MenuColumn = 3, ColumnCount = 4 };
    enum ActionIndex {
        SeparatorAction = 0,
        ToggleAction = 1,
        EraseAction = 2,
        StatusAction = 3,
        CloneAction = 4,
        SaveAction = 5,
        ActionCount = 6,
    };

    class Entry
    {
    public:
        Entry(OverviewModel *model, DeviceSyncer *controller);
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

        OverviewModel *model() const { return m_model; }
        DeviceSyncer *controller() const;
        // The action of that index; the toggle action is checked while the
        // controller's runtime window is open.
        RowCommand action(int index) const;

    private:
        friend class OverviewModel;
        OverviewModel *m_model;
        QPointer<DeviceSyncer> m_controller;
        // The row's controller also while it is being destroyed.
        const DeviceSyncer *m_rawController;
        std::array<RowCommand, ActionCount> m_actions;
    };

    // Whether the controller's runtime window is open.
    using WindowQuery = std::function<bool(const DeviceSyncer *controller)>;

    explicit OverviewModel(Manager *manager, QObject *parent = nullptr);
    ~OverviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // RunRowCommandRole with the id of an enabled action the cell offers
    // runs it: the toggle action toggles its checked state first.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    const Entry *entry(int row) const;
    // The controller's action of that index, or none when it has no row.
    std::optional<RowCommand> action(const AbstractCusCon *controller, int index) const;
    // Who answers whether a runtime window is open; without one, none is.
    void setWindowQuery(WindowQuery query);
    bool isWindowOpen(const DeviceSyncer *controller) const;
    // Tells the views that the controller's window opened, showed, hid or
    // went, so that its toggle action reads the window's state anew.
    void windowChanged(const AbstractCusCon *controller);

signals:
    void toggleControllerRequested(const Pxl::Cus::OverviewModel::Entry *entry, bool checked);
    void eraseRequested(const Pxl::Cus::OverviewModel::Entry *entry);
    void editRequested(const Pxl::Cus::OverviewModel::Entry *entry);
    void saveRequested(const Pxl::Cus::OverviewModel::Entry *entry);
    void showDetailedStatusRequested(const Pxl::Cus::OverviewModel::Entry *entry);

private:
    void onCusConFound(const QByteArray &id);
    void onDefinitionStateChanged(DeviceSyncer *controller);
    void updateActions(Entry &entry);
    int rowOf(const DeviceSyncer *controller) const;
    // The row of the controller as the windows know it, or -1.
    int rowOfController(const AbstractCusCon *controller) const;
    // The actions a cell offers, by index.
    static QVector<int> cellActions(int column);
    QString statusText(const DeviceSyncer &controller) const;

    Manager *m_manager;
    WindowQuery m_windowQuery;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace Cus
} // namespace Pxl

Q_DECLARE_METATYPE(const Pxl::Cus::OverviewModel::Entry *)
