#pragma once

#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "pxl/cuscon/overviewmodel.h"

class QAbstractItemView;
class QEvent;
struct CusConLoadTexts;
class QWidget;
class CusConCreatorWindow;
class CusConDetailedStatusDisplay;
class CusConMainWindow;

namespace Pxa {
class CusConDefinition;
struct CusConValues;
class Device;
} // namespace Pxa

namespace Pxl {
class DCRUniversal;
class DeviceManager;
namespace Cus {
class AbstractCusCon;
class DeviceSyncer;
class Manager;
} // namespace Cus
} // namespace Pxl

// What the manager window does for its custom-controller table and its
// "Create Custom Controller..." entries: the runtime window and the detailed
// status display of each controller (at most one of each, closed as soon as
// the controller is being erased), erasing, saving to a file, and the creator
// with a clone, a new design or a design from a file.
//
// The window owns one, hands it its table and connects its menu entries to
// it; every box, file dialog, status display and the creator have the window
// as parent. The runtime windows have none: they go with this object.
class ManagerCusConActions : public QObject
{
    Q_OBJECT

public:
    // Continuation of the load step: the definition and the values, the
    // values null when they are not in step.
    using LoadedThen = std::function<void(const Pxa::CusConDefinition &, const Pxa::CusConValues *)>;

    // None of the services is owned; the creator is made here, once.
    ManagerCusConActions(Pxl::DeviceManager *deviceManager, Pxl::Cus::Manager *cusConManager,
                         Pxl::DCRUniversal *repository, bool developer, QWidget *window);
    // Deletes the runtime windows, the status displays and the creator.
    ~ManagerCusConActions() override;

    // Connects the overview model's requests and the table's clicks to the
    // actions below; the model is not owned.
    void connectTable(Pxl::Cus::OverviewModel *model, QAbstractItemView *table);

    CusConCreatorWindow *creator() const { return m_creator; }
    // The controller's runtime window or detailed status display, null when none is open.
    CusConMainWindow *runtimeWindow(const Pxl::Cus::DeviceSyncer *controller) const;
    // Whether the controller's runtime window is shown: what the table's
    // window button shows (the table asks here).
    bool isWindowOpen(const Pxl::Cus::DeviceSyncer *controller) const;
    CusConDetailedStatusDisplay *statusDisplay(const Pxl::Cus::DeviceSyncer *controller) const;

    // An HTML list ("<ul>") of the devices' names, closed by an italic line
    // with the count of unknown devices when that is above 0.
    static QString devicesHtmlList(const QList<Pxa::Device *> &devices, int unknownCount);
    // Closes the controller's runtime window and status display and forgets
    // them; for a controller that is being erased or goes.
    void closeWindows(Pxl::Cus::DeviceSyncer *controller);
    // Writes the definition and, when given, the values to a file the user
    // chooses; failures are reported in a box.
    void saveToFile(const Pxa::CusConDefinition &definition, const Pxa::CusConValues *values);
    // Restores the cursor, warns when the controller's definition is
    // incomplete or its values are not in step, and hands copies of the
    // definition and of the values (null when not in step) on.
    void checkState(const Pxl::Cus::AbstractCusCon *controller, const CusConLoadTexts &texts, const LoadedThen &then);
    // Has the controller's definition and values read, then runs the state test.
    void loadThen(Pxl::Cus::DeviceSyncer *controller, const CusConLoadTexts &texts, const LoadedThen &then);

public slots:
    // The requests of the table's rows.
    void toggleWindow(const Pxl::Cus::OverviewModel::Entry *entry, bool show);
    void erase(const Pxl::Cus::OverviewModel::Entry *entry);
    void showStatus(const Pxl::Cus::OverviewModel::Entry *entry);
    // A click in the status column opens the row's detailed status.
    void onTableClicked(const QModelIndex &index);
    void save(const Pxl::Cus::OverviewModel::Entry *entry);
    // The creator: a clone of a controller on the devices, a new design, or a
    // design from a file; a design with unsaved changes is replaced only after
    // the creator's close question.
    void edit(const Pxl::Cus::OverviewModel::Entry *entry);
    void newController();
    void loadFromFile();

protected:
    // Tells the table when a runtime window shows or hides.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Closes the controller's windows once it is being erased or goes.
    void watch(Pxl::Cus::DeviceSyncer *controller);

    Pxl::DeviceManager *m_deviceManager;
    Pxl::DCRUniversal *m_repository;
    const bool m_developer;
    QWidget *m_window;
    QPointer<Pxl::Cus::OverviewModel> m_model;
    CusConCreatorWindow *m_creator = nullptr;
    QHash<const Pxl::Cus::DeviceSyncer *, QPointer<CusConMainWindow>> m_windows;
    QHash<const Pxl::Cus::DeviceSyncer *, QPointer<CusConDetailedStatusDisplay>> m_statusDisplays;
};
