#pragma once

#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QToolBox;
class QVBoxLayout;
class DynamicEqTableModel;
class VirtualMatrixChannelEditor;
class VirtualMatrixSignalSource;

namespace Pxl {
class ScenarioDbManager;
class VirtualMatrixObject;
} // namespace Pxl

// The virtual matrix page of the device editor: one channel editor per
// output of the matrix's preset, titled with the subsystem the channel
// feeds. It is rebuilt as a whole, once a transition of the scenario has
// finished.
class VmPresetEditor : public QWidget
{
    Q_OBJECT
public:
    explicit VmPresetEditor(QWidget *parent = nullptr);

    void setContext(VirtualMatrixSignalSource *simulation, Pxl::ScenarioDbManager *scenario);
    void setVirtualMatrix(QObject *object);
    DynamicEqTableModel *currentEqModel() const;
    QToolBox *toolBox() const { return m_toolBox; }
    const QVector<VirtualMatrixChannelEditor *> &channelEditors() const { return m_editors; }
    int rebuildCount() const { return m_rebuilds; }

public slots:
    void rebuild();

signals:
    void currentEqChanged();
    void eqElementHovered(int eqId);

private:
    void updateItemIcons();

    QVBoxLayout *m_layout = nullptr;
    QToolBox *m_toolBox = nullptr;
    QVector<VirtualMatrixChannelEditor *> m_editors;
    QPointer<Pxl::VirtualMatrixObject> m_object;
    QPointer<VirtualMatrixSignalSource> m_simulation;
    QPointer<Pxl::ScenarioDbManager> m_scenario;
    QVector<QMetaObject::Connection> m_presetConnections;
    QIcon m_upIcon;
    QIcon m_downIcon;
    bool m_rebuildPending = false;
    int m_rebuilds = 0;
};
