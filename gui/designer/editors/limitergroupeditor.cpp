/*
 * Binds one limiter of a preset to the fields of a group box and decides which of them show. A
 * derived class builds the form, then setPreset() and setAddress() are called in that order. Each
 * successful setAddress() makes a new connector, registers the widgets with their state rules, and
 * ends with one update of them all. An address the preset lacks is remembered, so that
 * updateFromPreset() can bind it later.
 */
#include "designer/editors/limitergroupeditor.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/models/developereqtablemodel.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/limiterthresholdcomponent.h"
#include "pxa/preset/dpreset.h"
#include "pxl/rules/presetaddresses.h"

namespace {

// Type 1 needs no constant, as the rules treat it as the case left over.
constexpr int limiterGroupTypeSimple = 0;
constexpr int limiterGroupTypeCustom = 2;
constexpr int limiterGroupTypeOff = 3;

} // namespace

// The form widgets are still null here; the derived class must create them before setPreset(),
// setImpedance() or setMaxPower() is called, as these use them unchecked.
LimiterGroupEditor::LimiterGroupEditor(QWidget *parent) : QGroupBox(parent) {}

LimiterGroupEditor::~LimiterGroupEditor()
{
    // The connector is not a child of this widget, so it would otherwise outlive the fields it
    // drives. The QPointer is null if it has already gone, and deleting null does nothing.
    delete m_connector.data();
}

// The EQ model is made once and reused on later calls. An existing binding is not moved to the new
// preset; that takes another setAddress().
void LimiterGroupEditor::setPreset(Pxa::DPreset *preset)
{
    m_preset = preset;
    if (!m_eqModel)
        m_eqModel = new DeveloperEqTableModel(this);
    // The class name at run time is the translation context, so each derived class can have its
    // own text; tr() would use this base class.
    m_eqEditor->setUp(preset, m_eqModel,
                      QCoreApplication::translate(metaObject()->className(), "Sidechain EQ"), m_address, false);
    // One share for each of six columns, adding up to 1.
    m_eqEditor->setColumnProportions({0.09, 0.3, 0.22, 0.15, 0.15, 0.09});
}

void LimiterGroupEditor::setImpedance(double ohm)
{
    m_thresholdBox->setImpedance(ohm);
}

void LimiterGroupEditor::setMaxPower(double watts)
{
    m_thresholdBox->setMaxPower(watts);
}

int LimiterGroupEditor::limiterTypeOf(const Proxy &p, int outputIndex)
{
    return p.value(Pxl::outputAddr(outputIndex).child(QStringLiteral("limiter-type"))).toInt();
}

bool LimiterGroupEditor::holdsOwnItem(const Proxy &p)
{
    return p.value(p.addressOf()).isValid();
}

// Registers only an address and a rule, no value, so the label shows and hides with its box. It
// needs m_connector to be set already.
void LimiterGroupEditor::bindLabel(QLabel *label, const Pxa::TIAddr &relativeAddress,
                                   const UiPresetConnector::StateFunction &rule)
{
    UiPresetConnector::setWidgetAddress(label, relativeAddress);
    m_connector->setStateFunction(label, rule);
}

void LimiterGroupEditor::setAddress(const Pxa::TIAddr &address)
{
    // Stored before the preset is checked, so an address that does not exist yet can still be
    // bound later.
    if (address != m_address)
        m_address = address;
    if (!m_preset || !m_preset->exists(address)) {
        // Clears the QPointer too, and updateFromPreset() takes the null as a sign to try again.
        delete m_connector.data();
        return;
    }
    m_eqEditor->setBaseAddress(address);

    auto *connector = new UiPresetConnector(m_preset);
    delete m_connector.data();
    // Has to be set before bindLabel() and bindOwnFields() run, as bindLabel() works on
    // m_connector.
    m_connector = connector;
    connector->setBaseAddress(address);

    // For the second band limiter of output 2 this gives output 2 and band 1. The rules capture
    // both by value because they run long after this call.
    const int output = address.indexOfTag(QStringLiteral("output"));
    const int band = address.parts().last().index;
    const Pxa::TIAddr active = address.child(QStringLiteral("active"));
    const Pxa::TIAddr bandFilterActive = address.child(QStringLiteral("eq")).child(QStringLiteral("active"));

    // Type 3 hides the group for both bands, type 0 only for band 1. Type 2 enables it; type 1,
    // and type 0 with band 0, leave it disabled.
    connector->connectWidgetWithState(this, Pxa::TIAddr{"active"}, [output, band](const Proxy &p) {
        const int type = limiterTypeOf(p, output);
        if (type == limiterGroupTypeOff || (type == limiterGroupTypeSimple && band > 0))
            return UiPresetConnector::Hidden;
        return type == limiterGroupTypeCustom ? UiPresetConnector::Enabled : UiPresetConnector::Disabled;
    });
    // A missing "active" reads as false here and hides the EQ list, unlike in the next two rules.
    connector->setStateFunction(m_eqEditor, [output, active](const Proxy &p) {
        const bool on = p.value(active).toBool();
        return limiterTypeOf(p, output) == limiterGroupTypeCustom && on ? UiPresetConnector::Enabled
                                                                    : UiPresetConnector::Hidden;
    });
    // Only a stored false hides the fields; a limiter without an "active" item counts as active.
    // The rule for the inactive label is the exact opposite, so one of the two is always shown.
    connector->setStateFunction(m_fieldsWidget, [active](const Proxy &p) {
        const QVariant on = p.value(active);
        return on.isValid() && !on.toBool() ? UiPresetConnector::Hidden : UiPresetConnector::Enabled;
    });
    connector->setStateFunction(m_inactiveLabel, [active](const Proxy &p) {
        const QVariant on = p.value(active);
        return on.isValid() && !on.toBool() ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    });
    // The single band filter fields and the EQ list exclude each other: this rule rejects type 2,
    // the only type for which the list shows.
    const UiPresetConnector::StateFunction bandFilterRule = [output, bandFilterActive](const Proxy &p) {
        const bool on = p.value(bandFilterActive).toBool();
        return on && limiterTypeOf(p, output) != limiterGroupTypeCustom ? UiPresetConnector::Enabled
                                                                    : UiPresetConnector::Hidden;
    };
    // These are relative to the connector's base address, while the addresses captured by the
    // rules are complete.
    const Pxa::TIAddr eqFrequency{"eq", "frequency"};
    const Pxa::TIAddr eqQuality{"eq", "quality"};
    connector->connectWidgetWithState(m_eqFrequencyBox, eqFrequency, bandFilterRule);
    bindLabel(m_eqFrequencyLabel, eqFrequency, bandFilterRule);
    connector->connectWidgetWithState(m_eqQualityBox, eqQuality, bandFilterRule);
    bindLabel(m_eqQualityLabel, eqQuality, bandFilterRule);

    bindOwnFields();
    connector->connectWidget(m_thresholdBox, Pxa::TIAddr{"powerthreshold"});

    // Ranges come after the widgets have been bound to their addresses, including those bound in
    // bindOwnFields().
    QList<QWidget *> ranged = ownRangeWidgets();
    ranged << m_thresholdBox << m_eqFrequencyBox << m_eqQualityBox;
    for (QWidget *w : qAsConst(ranged))
        connector->connectRange(w);
    // Last, so that values, ranges and states are brought up to date with everything registered.
    connector->updateAll();
}

void LimiterGroupEditor::updateFromPreset()
{
    // A group whose output came after it was bound (an output added by a
    // conversion) binds to it now.
    if (!m_connector && m_preset && !m_address.isEmpty() && m_preset->exists(m_address)) {
        setAddress(m_address);
        return;
    }
    // Without a connector, and with no limiter to bind, the fields stay as they are.
    if (m_connector)
        m_connector->updateAll();
}

QLabel *LimiterGroupEditor::makeFormLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

CautiousDoubleSpinBox *LimiterGroupEditor::makeFormBox(QWidget *parent, const char *name, const QString &suffix)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSuffix(suffix);
    return box;
}

QLabel *LimiterGroupEditor::makeInactiveLabel()
{
    auto *label = new QLabel(tr("inactive"), this);
    label->setObjectName(QStringLiteral("inactiveLabel"));
    // Changes a copy of the font, so only this label is enlarged.
    QFont big = label->font();
    big.setPointSize(14);
    big.setBold(true);
    label->setFont(big);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
