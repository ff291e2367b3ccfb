/*
 * Builds the form of one peak limiter and binds the fields that are particular to it to the
 * preset. The constructor creates every row whatever the preset contains; bindOwnFields later
 * gives each bound row a state function that hides, disables or enables it. The widgets for the
 * threshold, the band filter and the EQ list go into inherited members and are not bound here. The
 * binding goes through the inherited m_connector, which must exist before bindOwnFields is called.
 */
#include "designer/editors/peaklimitereditor.h"

#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/inputs/cautiousdoublespinbox.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/limiterthresholdcomponent.h"
#include "pxa/preset/dpreset.h"

namespace {

// The amplifier family whose peak limiters have no look-ahead, attack or release.
constexpr int peakEditorZorPresetType = 6500;

} // namespace

PeakLimiterEditor::PeakLimiterEditor(QWidget *parent) : LimiterGroupEditor(parent)
{
    setObjectName(QStringLiteral("PeakLimiterEditor"));
    setTitle(tr("GroupBox"));
    resize(454, 632);
    setFlat(true);
    setCheckable(true);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);

    m_inactiveLabel = makeInactiveLabel();
    layout->addWidget(m_inactiveLabel);

    // The form rows sit in a widget of their own so that they can be hidden together. The EQ
    // editor is added to the outer layout instead and does not vanish with them.
    m_fieldsWidget = new QWidget(this);
    m_fieldsWidget->setObjectName(QStringLiteral("mainEditor"));
    m_fieldsWidget->setMinimumWidth(20);
    auto *form = new QFormLayout(m_fieldsWidget);
    form->setObjectName(QStringLiteral("formLayout_2"));

    QWidget *fields = m_fieldsWidget;
    auto *thresholdLabel = makeFormLabel(fields, "peakThresholdLabel", tr("Threshold"));
    thresholdLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    thresholdLabel->setMinimumWidth(120);
    m_thresholdBox = new LimiterThresholdComponent(fields);
    m_thresholdBox->setObjectName(QStringLiteral("thresholdBox"));
    // The component starts in RMS mode. In peak mode a threshold of 100 W at 4 ohm reads 28.3 V
    // instead of 20 V.
    m_thresholdBox->setVoltageMode(LimiterThresholdComponent::PeakVoltage);
    form->addRow(thresholdLabel, m_thresholdBox);

    m_lookaheadLabel = makeFormLabel(fields, "lookaheadLabel", tr("Lookahead"));
    m_lookaheadBox = new QCheckBox(fields);
    m_lookaheadBox->setObjectName(QStringLiteral("lookaheadBox"));
    form->addRow(m_lookaheadLabel, m_lookaheadBox);

    m_attackLabel = makeFormLabel(fields, "attackLabel", tr("Attack"));
    m_attackBox = makeFormBox(fields, "attackBox", tr(" dB/s"));
    form->addRow(m_attackLabel, m_attackBox);

    m_releaseLabel = makeFormLabel(fields, "releaseLabel", tr("Release"));
    m_releaseBox = makeFormBox(fields, "releaseBox", tr(" dB/s"));
    form->addRow(m_releaseLabel, m_releaseBox);

    m_holdTimeLabel = makeFormLabel(fields, "holdTimeLabel", tr("Hold Time"));
    m_holdTimeBox = makeFormBox(fields, "holdTimeBox", tr(" ms"));
    m_holdTimeBox->setDecimals(0);
    form->addRow(m_holdTimeLabel, m_holdTimeBox);

    // The spacer has no height; it reserves a width of 120, the same as the threshold label's
    // minimum.
    form->addItem(new QSpacerItem(120, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));

    m_eqFrequencyLabel = makeFormLabel(fields, "eqFrequencyLabel", tr("Band Cutoff Frequency"));
    m_eqFrequencyBox = makeFormBox(fields, "eqFrequencyBox", tr(" Hz"));
    m_eqFrequencyBox->setDecimals(0);
    form->addRow(m_eqFrequencyLabel, m_eqFrequencyBox);

    m_eqQualityLabel = makeFormLabel(fields, "eqQualityLabel", tr("Band Cutoff Quality"));
    m_eqQualityBox = makeFormBox(fields, "eqQualityBox", QString());
    form->addRow(m_eqQualityLabel, m_eqQualityBox);
    layout->addWidget(m_fieldsWidget);

    m_eqEditor = new EqEditor(this);
    m_eqEditor->setObjectName(QStringLiteral("eqEditor"));
    m_eqEditor->setMinimumHeight(300);
    m_eqEditor->setMaximumHeight(350);
    layout->addWidget(m_eqEditor);
}

// Binds look-ahead, release, hold time and attack. The three state functions differ in whether the
// preset type and the look-ahead switch count besides the presence of the item.
void PeakLimiterEditor::bindOwnFields()
{
    UiPresetConnector *c = m_connector;
    // The type is read when a state function runs, not when it is bound, so the rules follow the
    // preset held at that moment. Without a preset the result is 0, which differs from the special
    // type, and presence alone decides.
    const auto presetTypeId = [this]() { return m_preset ? m_preset->presetTypeId() : 0; };
    // The type check wins over presence: for type 6500 the field is hidden even if the preset
    // holds the item.
    const UiPresetConnector::StateFunction presentUnlessZor = [presetTypeId](const Proxy &p) {
        const bool present = holdsOwnItem(p);
        if (presetTypeId() == peakEditorZorPresetType || !present)
            return UiPresetConnector::Hidden;
        return UiPresetConnector::Enabled;
    };
    // Used for the hold time, which ignores the preset type and so stays visible for type 6500 as
    // long as its item is there.
    const UiPresetConnector::StateFunction present = [](const Proxy &p) {
        return holdsOwnItem(p) ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    };
    // Attack depends on a neighbouring element: the rule climbs from its own address to the parent
    // and descends to "lookahead". With look-ahead on, the box stays visible but disabled. Hiding
    // is tested first, so a missing item or type 6500 gives Hidden whatever the switch says.
    const UiPresetConnector::StateFunction attackRule = [presetTypeId](const Proxy &p) {
        const bool present = holdsOwnItem(p);
        const bool lookahead = p.value(p.addressOf().parent().child(QStringLiteral("lookahead"))).toBool();
        if (presetTypeId() == peakEditorZorPresetType || !present)
            return UiPresetConnector::Hidden;
        return lookahead ? UiPresetConnector::Disabled : UiPresetConnector::Enabled;
    };

    const Pxa::TIAddr lookahead{"lookahead"};
    const Pxa::TIAddr release{"release-rate"};
    const Pxa::TIAddr holdTime{"hold-time"};
    const Pxa::TIAddr attack{"attack-rate"};
    // Each box and its label get the same address and the same state function. With different
    // rules a row could lose its box and keep its label.
    c->connectWidgetWithState(m_lookaheadBox, lookahead, presentUnlessZor);
    bindLabel(m_lookaheadLabel, lookahead, presentUnlessZor);
    c->connectWidgetWithState(m_releaseBox, release, presentUnlessZor);
    bindLabel(m_releaseLabel, release, presentUnlessZor);
    c->connectWidgetWithState(m_holdTimeBox, holdTime, present);
    bindLabel(m_holdTimeLabel, holdTime, present);
    c->connectWidgetWithState(m_attackBox, attack, attackRule);
    bindLabel(m_attackLabel, attack, attackRule);
}

// Lists the numeric boxes this class adds. The look-ahead check box has no range and is left out,
// and the boxes kept in inherited members are not repeated here.
QList<QWidget *> PeakLimiterEditor::ownRangeWidgets() const
{
    return {m_attackBox, m_releaseBox, m_holdTimeBox};
}
