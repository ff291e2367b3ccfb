#pragma once

#include <QList>

#include "common/editors/abstractpresetvalueeditor.h"
#include "common/editors/d192unitselectormodel.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace PxaGui {

// Edits a delay kept in the device's internal unit of 1/192 ms and shows it in
// the unit the user picks (milliseconds, distances at the speed of sound,
// samples at 48 kHz or the internal unit itself), with an optional sum label.
class Delay192Editor : public AbstractPresetValueEditor
{
    Q_OBJECT
public:
    using Unit = D192UnitSelectorModel::Unit;

    explicit Delay192Editor(QWidget *parent = nullptr);

    // Takes the value as an unsigned count of 1/192 ms.
    void setValue(const QVariant &value) override;
    // The range in internal units.
    void setRange(double minimum, double maximum) override;
    double value() const override;

    // Offers these units (the previous model is deleted) and applies the current one.
    void setUnits(const QList<Unit> &units);
    void setOverflow(bool overflow);
    void setSum(quint32 sum, bool shown);
    // Shown: the box shows this delay (what the custom controllers make of the
    // parameter) instead of the editor's own value and takes no edits; not
    // shown: the box shows and edits the own value again.
    void setCusConDelay(quint32 delay, bool shown);
    bool isCusConDelayShown() const { return m_cusConShown; }
    // Distances are worked out at this air temperature in °C.
    void setTemperature(double celsius);

    Unit unit() const { return m_unit; }
    QDoubleSpinBox *valueBox() const { return m_box; }
    QComboBox *unitSelector() const { return m_selector; }
    QLabel *sumLabel() const { return m_sumLabel; }

    // The number shown for an internal value, and the internal value of a shown number.
    double toShown(double internal, Unit unit, bool floorSamples = true) const;
    quint32 fromShown(double shown, Unit unit) const;

private:
    void onUnitChanged();
    void onBoxChanged(double shown);
    void deriveBox();
    void refreshSum();
    void showValue();

    QDoubleSpinBox *m_box;
    QComboBox *m_selector;
    QLabel *m_sumLabel;
    D192UnitSelectorModel *m_model = nullptr;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    Unit m_unit = D192UnitSelectorModel::Ms;
    quint32 m_value = 0;
    quint32 m_sum = 0;
    bool m_sumShown = false;
    quint32 m_cusConDelay = 0;
    bool m_cusConShown = false;
    double m_sampleRate = 48000.0;
    double m_temperature = 20.0;
};

} // namespace PxaGui
