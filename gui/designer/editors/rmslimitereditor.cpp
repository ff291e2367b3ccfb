/*
 * Builds the form of one RMS limiter and binds its time constant and release rate to the preset.
 * The constructor creates the rows and lets the group box's check mark switch between the fields
 * and the "inactive" label. bindOwnFields then connects the two boxes through the inherited
 * m_connector, which must be set by then. The widgets for the threshold, the band filter and the
 * EQ list are stored in inherited members and not bound here.
 */
#include "designer/editors/rmslimitereditor.h"

#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/inputs/cautiousdoublespinbox.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/limiterthresholdcomponent.h"


RmsLimiterEditor::RmsLimiterEditor(QWidget *parent) : LimiterGroupEditor(parent)
{
    setObjectName(QStringLiteral("RmsLimiterEditor"));
    setTitle(tr("GroupBox"));
    resize(415, 604);
    setFlat(true);
    setCheckable(true);
    setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);

    m_inactiveLabel = makeInactiveLabel();
    layout->addWidget(m_inactiveLabel);

    m_fieldsWidget = new QWidget(this);
    m_fieldsWidget->setObjectName(QStringLiteral("widget"));
    auto *form = new QFormLayout(m_fieldsWidget);
    form->setObjectName(QStringLiteral("formLayout"));
    QWidget *fields = m_fieldsWidget;

    auto *thresholdLabel = makeFormLabel(fields, "rMSThresholdLabel", tr("Threshold"));
    thresholdLabel->setMinimumWidth(120);
    // No voltage mode is set, so the component keeps its default, RMS: 100 W at 4 ohm read 20 V.
    m_thresholdBox = new LimiterThresholdComponent(fields);
    m_thresholdBox->setObjectName(QStringLiteral("thresholdBox"));
    form->addRow(thresholdLabel, m_thresholdBox);

    form->addItem(new QSpacerItem(120, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));

    auto *timeconstantLabel = makeFormLabel(fields, "rMSTimeconstantLabel", tr("Timeconstant"));
    m_timeconstantBox = makeFormBox(fields, "timeconstantDoubleSpinBox", tr(" s"));
    m_timeconstantBox->setDecimals(0);
    // Whole seconds from 1 to 65000; the lower bound keeps a time constant of 0 from being
    // entered.
    m_timeconstantBox->setRange(1, 65000);
    timeconstantLabel->setBuddy(m_timeconstantBox);
    form->addRow(timeconstantLabel, m_timeconstantBox);

    m_releaserateLabel = makeFormLabel(fields, "releaserateLabel", tr("Releaserate"));
    m_releaserateBox = makeFormBox(fields, "releaserateDoubleSpinBox", tr(" dB/s"));
    // The box accepts up to 650 dB/s, and one arrow click changes it by 0.1.
    m_releaserateBox->setMaximum(650);
    m_releaserateBox->setSingleStep(0.1);
    m_releaserateLabel->setBuddy(m_releaserateBox);
    form->addRow(m_releaserateLabel, m_releaserateBox);

    m_eqFrequencyLabel = makeFormLabel(fields, "eqFrequencyLabel", tr("Band Cutoff Frequency"));
    m_eqFrequencyBox = makeFormBox(fields, "eqFrequencyDoubleSpinBox", tr(" Hz"));
    m_eqFrequencyBox->setDecimals(0);
    form->addRow(m_eqFrequencyLabel, m_eqFrequencyBox);

    m_eqQualityLabel = makeFormLabel(fields, "eqQualityLabel", tr("Band Cutoff Quality"));
    m_eqQualityBox = makeFormBox(fields, "eqQualityDoubleSpinBox", QString());
    m_eqQualityBox->setDecimals(1);
    form->addRow(m_eqQualityLabel, m_eqQualityBox);
    layout->addWidget(m_fieldsWidget);

    m_eqEditor = new EqEditor(this);
    m_eqEditor->setObjectName(QStringLiteral("eqEditor"));
    m_eqEditor->setFixedHeight(300);
    layout->addWidget(m_eqEditor);

    // The form's own wiring: the check mark shows the fields or the "inactive" label.
    connect(this, &QGroupBox::toggled, m_inactiveLabel, &QWidget::setHidden);
    // Both slots take the same flag with opposite meaning. Unchecking emits toggled(false), which
    // shows the label through setHidden(false) and hides the fields through setVisible(false).
    connect(this, &QGroupBox::toggled, m_fieldsWidget, &QWidget::setVisible);
    // The box was checked before the connections existed, so no signal has set the first state.
    // Without this line the label would appear above the fields until the first toggle.
    m_inactiveLabel->hide();
}

// The release rate is optional: its box and label share one rule and disappear together when the
// preset lacks the item. The time constant is bound without a state function, and its label stays
// a local of the constructor, so this method never hides that row.
void RmsLimiterEditor::bindOwnFields()
{
    const UiPresetConnector::StateFunction present = [](const Proxy &p) {
        return holdsOwnItem(p) ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    };
    const Pxa::TIAddr releaseRate{"release-rate"};
    m_connector->connectWidgetWithState(m_releaserateBox, releaseRate, present);
    bindLabel(m_releaserateLabel, releaseRate, present);
    m_connector->connectWidget(m_timeconstantBox, Pxa::TIAddr{"timeconstant"});
}

// Lists both numeric boxes of this class, including the time constant that has no state rule. The
// boxes in inherited members are not repeated.
QList<QWidget *> RmsLimiterEditor::ownRangeWidgets() const
{
    return {m_timeconstantBox, m_releaserateBox};
}
