#pragma once

#include <QGroupBox>
#include <QPointer>

#include <functional>

#include "pxa/dsp/sampledresponse.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/fullcurveid.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace Pxl {
class CurveSimulation;
class MeasurementListModel;
} // namespace Pxl

// "Extra Curve": one measurement of the project laid over the computed curves,
// raised or lowered by an offset gain and optionally passed through the
// master EQ and the room EQ of the selected input. It computes that curve on
// request and announces when it may have changed.
class ExtraCurvePicker : public QGroupBox
{
    Q_OBJECT
public:
    // Imports measurement files into the list with the dialog caption; the
    // row of the last imported measurement, or -1 when nothing was imported.
    using Importer = std::function<int(const QString &caption, Pxl::MeasurementListModel *list, QWidget *parent)>;

    ExtraCurvePicker(Pxl::MeasurementListModel *measurements, Pxl::CurveSimulation *simulation,
                     QWidget *parent = nullptr);

    // The importer behind the "new" button (the program's measurement import
    // unless replaced); without one, or without a list, the button is disabled.
    void setImporter(Importer importer);

    static Pxl::FullCurveId curveId() { return Pxl::FullCurveId(Pxl::FullCurveId::Extra, 0, 0); }
    // The curve to plot now: empty while not shown.
    Pxa::SampledResponse curve() const;
    bool isCurveShown() const;
    int inputIndex() const { return m_inputIndex; }

    QCheckBox *showBox() const { return m_checkBox; }
    QComboBox *curveSelector() const { return m_curveSelector; }
    QPushButton *newButton() const { return m_newButton; }
    QDoubleSpinBox *offsetGainBox() const { return m_offsetGainBox; }
    QCheckBox *applyMasterEqBox() const { return m_applyMasterEqBox; }
    QCheckBox *applyRoomEqBox() const { return m_applyRoomEqBox; }

public slots:
    void setInputIndex(int input);

signals:
    void curveChanged();

private:
    void onSelectionChanged(int row);
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void importCurve();

    QPointer<Pxl::MeasurementListModel> m_measurements;
    QPointer<Pxl::CurveSimulation> m_simulation;
    Importer m_importer;
    int m_inputIndex = 0;
    QCheckBox *m_checkBox;
    QComboBox *m_curveSelector;
    QPushButton *m_newButton;
    QDoubleSpinBox *m_offsetGainBox;
    QCheckBox *m_applyMasterEqBox;
    QCheckBox *m_applyRoomEqBox;
};
