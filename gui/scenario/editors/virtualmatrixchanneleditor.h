/*
 * Declares a widget that is configured in two steps, first the simulation and then the channel,
 * and that afterwards updates its levels from the simulation's signals. The matrix and the
 * simulation belong to others and are held weakly.
 */
#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/deviceobject.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class DynamicEqTableModel;
class FixedRelativeColumnSizeTableView;
class VirtualMatrixSignalSource;
class VoltageEditor;

// One output channel of the scenario's virtual matrix: the simulated system
// input voltage and digital signal level of the channel, and its EQ bands.
class VirtualMatrixChannelEditor : public QWidget
{
    Q_OBJECT
public:
    explicit VirtualMatrixChannelEditor(QWidget *parent = nullptr);

    void setSimulation(VirtualMatrixSignalSource *simulation);
    void setChannel(Pxl::DeviceObject *virtualMatrix, const Pxa::TIAddr &output);
    int channel() const { return m_channel; }
    // The model is a child of the editor and is destroyed with it, so do not keep the pointer
    // longer.
    DynamicEqTableModel *eqModel() const { return m_model; }

public slots:
    void updateSignalDisplay();

signals:
    void eqElementHovered(int eqId);

private:
    void updateAddButton();

    QStackedWidget *m_voltageStack = nullptr;
    VoltageEditor *m_voltage = nullptr;
    QLineEdit *m_noVoltage = nullptr;
    QDoubleSpinBox *m_digitalSignal = nullptr;
    FixedRelativeColumnSizeTableView *m_table = nullptr;
    QPushButton *m_addEq = nullptr;
    DynamicEqTableModel *m_model = nullptr;
    QPointer<Pxl::DeviceObject> m_object;
    QPointer<VirtualMatrixSignalSource> m_simulation;
    // -1 until a channel is set.
    int m_channel = -1;
    // Shares of the table width for its six columns; they add up to 1.0, so a change to one must
    // be balanced in another.
    const QVector<double> m_columnSizes{0.09, 0.3, 0.22, 0.15, 0.15, 0.09};
};
