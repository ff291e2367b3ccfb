#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>

#include "pxl/scenario/autoeqobject.h"

class AutoEqDialog;
class AutoEqWarningListModel;
class CautiousComboBox;
class DynamicEqTableModel;
class ObjectEditorHeader;
class QAction;
class QLabel;
class QListView;
class QPushButton;
class VirtualMatrixChannelEditor;
class WidgetModelConnector;

namespace Pxl {
class AutoEqsModel;
class DeviceObject;
class DevicesModel;
class ScenarioDbManager;
class SystemConnectedDevicesModel;
} // namespace Pxl

// The scenario tool's page of the auto-EQ subsystems: a header that selects,
// names, adds and removes them; the speakers of the selected one, its
// virtual matrix channel, its listener object, the button that opens the
// auto-EQ dialog, and its warnings.
class AutoEqEditor : public QWidget
{
    Q_OBJECT
public:
    // The devices model's rows that are speakers of the subsystem.
    class FilterSpeakersProxyModel : public QSortFilterProxyModel
    {
    public:
        explicit FilterSpeakersProxyModel(QObject *parent = nullptr);
        void setAutoEqObject(Pxl::AutoEqObject *object);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

    private:
        QPointer<Pxl::AutoEqObject> m_object;
    };

    AutoEqEditor(Pxl::ScenarioDbManager *dbManager, Pxl::SystemConnectedDevicesModel *connectedDevices,
                 QWidget *parent = nullptr);

    Pxl::AutoEqObject *currentObject() const { return m_current; }
    // The side plot's EQ while this page is current: the virtual matrix
    // channel's EQ model and its title.
    DynamicEqTableModel *virtualMatrixEqModel() const;
    QString plotTitle() const;
    AutoEqDialog *dialog() const { return m_dialog; }
    ObjectEditorHeader *header() const { return m_header; }
    QAction *newSubsystemAction() const { return m_newAction; }
    FilterSpeakersProxyModel *speakersProxy() const { return m_speakersProxy; }
    void selectRow(int row);

public slots:
    void showAutoEqDialog(Pxl::AutoEqObject *object);

signals:
    void showingObject(Pxl::AutoEqObject *object);
    void deviceDoubleClicked(Pxl::DeviceObject *device);

private:
    void buildForm();
    void onObjectChanged(const QString &key);
    void onTransitionFinished();
    void refresh();
    void refreshSpeakerFilter();

    Pxl::ScenarioDbManager *m_dbManager;
    Pxl::AutoEqsModel *m_autoEqsModel;
    FilterSpeakersProxyModel *m_speakersProxy;
    AutoEqWarningListModel *m_warningModel;
    Pxl::SystemConnectedDevicesModel *m_connectedDevices;
    QPointer<Pxl::AutoEqObject> m_current;
    AutoEqDialog *m_dialog;
    WidgetModelConnector *m_connector;
    bool m_speakerFilterPending = false;
    QList<QMetaObject::Connection> m_currentConnections;

    ObjectEditorHeader *m_header = nullptr;
    QWidget *m_targetCurveWidget = nullptr;
    QWidget *m_srcCurveWidget = nullptr;
    QLabel *m_headingSrc = nullptr;
    QListView *m_speakersList = nullptr;
    VirtualMatrixChannelEditor *m_vmChannelEditor = nullptr;
    CautiousComboBox *m_listenerSelector = nullptr;
    QPushButton *m_applyButton = nullptr;
    QListView *m_warningList = nullptr;
    QAction *m_newAction = nullptr;
};
