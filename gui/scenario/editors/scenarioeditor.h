#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class RowWiseHoverTableView;
class ScenarioKeyBinder;

namespace Pxl {
class DeviceObject;
class DeviceStatusModel;
class FilterModelNoVirtualMatrix;
class ListenerObject;
class ScenarioDbManager;
} // namespace Pxl

// The page "Scenario": the scenario's title and description, its audience
// and its devices (each list with the window's add actions) and the button
// that opens the scenario's further properties. A double click on a listed
// object asks for that object's editor.
class ScenarioEditor : public QWidget
{
    Q_OBJECT
public:
    ScenarioEditor(Pxl::ScenarioDbManager *db, QList<QAction *> listenerActions, QList<QAction *> deviceActions,
                   QAction *propertiesAction, QWidget *parent = nullptr);
    ~ScenarioEditor() override;

    QTableView *listenerTable() const { return m_listenerTable; }
    QTableView *devicesTable() const;

signals:
    void deviceDoubleClicked(Pxl::DeviceObject *device);
    void listenerDoubleClicked(Pxl::ListenerObject *listener);

private:
    void buildForm();

    QPointer<Pxl::ScenarioDbManager> m_db;
    QPointer<QAction> m_propertiesAction;
    ScenarioKeyBinder *m_binder = nullptr;

    QLineEdit *m_nameEdit = nullptr;
    QPlainTextEdit *m_descriptionEdit = nullptr;
    QTableView *m_listenerTable = nullptr;
    QPushButton *m_addObjectButton = nullptr;
    RowWiseHoverTableView *m_devicesTable = nullptr;
    QPushButton *m_addDeviceButton = nullptr;
    QPushButton *m_propertiesButton = nullptr;
    QMenu *m_listenerMenu = nullptr;
    QMenu *m_deviceMenu = nullptr;
    QSortFilterProxyModel *m_listenerProxy = nullptr;
    Pxl::DeviceStatusModel *m_statusModel = nullptr;
    Pxl::FilterModelNoVirtualMatrix *m_deviceProxy = nullptr;
};
