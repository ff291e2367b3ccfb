#pragma once

#include "common/editors/abstractpresetvalueeditor.h"

class QDoubleSpinBox;

// Edits a voltage in volts and shows it in dBu and dBV beside.
class VoltageEditor : public AbstractPresetValueEditor
{
    Q_OBJECT
public:
    explicit VoltageEditor(QWidget *parent = nullptr);

    void setValue(const QVariant &value) override;
    // The range in volts; the read-outs get it in dBu and dBV.
    void setRange(double minimum, double maximum) override;
    double value() const override;

    // Read-only without buttons, or editable with arrows.
    void setReadOnly(bool readOnly);

    static double toDbu(double volts);
    static double toDbv(double volts);

private:
    void refreshReadOuts();

    QDoubleSpinBox *m_volts;
    QDoubleSpinBox *m_dbu;
    QDoubleSpinBox *m_dbv;
};
