#pragma once

#include <QGroupBox>
#include <QList>
#include <QPointer>

#include "common/editors/uipresetconnector.h"
#include "pxa/tree/tiaddr.h"

class CautiousDoubleSpinBox;
class DeveloperEqTableModel;
class EqEditor;
class LimiterThresholdComponent;
class QLabel;

namespace Pxa {
class DPreset;
}

// What the peak and the RMS limiter group boxes share: the preset, the bound
// limiter (a subtree of an output), the connector of that binding, the
// threshold, the band filter fields and the sidechain EQ list, and the state
// rules that follow the output's limiter type (0 "Simple", 1 "2 Band",
// 2 "Custom", 3 "Off"). Every binding to a limiter starts anew with a
// connector of its own; the connector belongs to the preset and is deleted
// by the editor when it is replaced and when the editor goes.
class LimiterGroupEditor : public QGroupBox
{
    Q_OBJECT

public:
    explicit LimiterGroupEditor(QWidget *parent = nullptr);
    ~LimiterGroupEditor() override;

    void setPreset(Pxa::DPreset *preset);
    // Binds the editor to the limiter at the address. An address the preset
    // does not hold leaves the fields showing what they show, without writing.
    void setAddress(const Pxa::TIAddr &address);
    // Reloads the fields' values and which of them the preset offers (its
    // type decides: a working preset of another type copied in).
    void updateFromPreset();
    void setImpedance(double ohm);
    void setMaxPower(double watts);

    const Pxa::TIAddr &address() const { return m_address; }
    UiPresetConnector *connector() const { return m_connector; }
    LimiterThresholdComponent *thresholdBox() const { return m_thresholdBox; }
    EqEditor *eqEditor() const { return m_eqEditor; }

protected:
    using State = UiPresetConnector::ElementState;
    using Proxy = UiPresetConnector::PresetProxy;

    // The output's limiter type, 0 when the preset has none.
    static int limiterTypeOf(const Proxy &p, int outputIndex);
    // Whether the preset holds the item the widget is bound to.
    static bool holdsOwnItem(const Proxy &p);
    // Form parts of both group boxes: a named label, a named box with its
    // unit, and the large "inactive" text shown instead of the fields.
    static QLabel *makeFormLabel(QWidget *parent, const char *name, const QString &text);
    static CautiousDoubleSpinBox *makeFormBox(QWidget *parent, const char *name, const QString &suffix);
    QLabel *makeInactiveLabel();
    // Gives the label the box's address and the box's state rule.
    void bindLabel(QLabel *label, const Pxa::TIAddr &relativeAddress, const UiPresetConnector::StateFunction &rule);

    // The fields of the one kind of limiter; they are registered for their
    // ranges by the caller afterwards.
    virtual void bindOwnFields() = 0;
    virtual QList<QWidget *> ownRangeWidgets() const = 0;

    // Filled by the forms of the two kinds.
    QLabel *m_inactiveLabel = nullptr;
    QWidget *m_fieldsWidget = nullptr;
    LimiterThresholdComponent *m_thresholdBox = nullptr;
    QLabel *m_eqFrequencyLabel = nullptr;
    CautiousDoubleSpinBox *m_eqFrequencyBox = nullptr;
    QLabel *m_eqQualityLabel = nullptr;
    CautiousDoubleSpinBox *m_eqQualityBox = nullptr;
    EqEditor *m_eqEditor = nullptr;

    QPointer<UiPresetConnector> m_connector;
    QPointer<Pxa::DPreset> m_preset;

private:
    Pxa::TIAddr m_address;
    DeveloperEqTableModel *m_eqModel = nullptr;
};
