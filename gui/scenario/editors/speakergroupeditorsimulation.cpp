/*
 * Builds the simulation page of a speaker group and moves values between its widgets and the
 * group. Changes of the group or its members arrive in updateUi, which loads the buttons and the
 * subsystem selector; clicks on mute and solo go the other way through writeFlag. Two flags keep
 * these directions apart: m_updating stops a loaded value from being written back, and m_writing
 * stops a write from reloading the page halfway through. The auto-EQ button only emits a signal
 * and opens nothing itself.
 */
#include "scenario/editors/speakergroupeditorsimulation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "common/inputs/placeholdercombobox.h"
#include "common/utils/uiscaler.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/editors/speakergrouppages.h"
#include "scenario/editors/widgetmodelconnector.h"

namespace {

// Read on the group, these keys give the members' common value, or an invalid one while the
// members differ; written, they set it for the group. The member changes watched in
// setSpeakerGroup use the members' own keys, which start at "ls.".
const QString kGroupMuteKey = QStringLiteral("calc.mbrs.ls.is_mute");
const QString kGroupSoloKey = QStringLiteral("calc.mbrs.ls.is_solo");
const QString kGroupAutoEqKey = QStringLiteral("calc.mbrs.ls.auto_eq_id");

// The button is created without a parent and gets one when the caller adds it to a layout. The
// style argument names a dynamic property that is set to true, so that a style sheet can tell the
// mute button from the solo button.
QPushButton *groupFlagButton(const QString &name, const QString &text, const QString &tip, const char *style)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setMaximumWidth(PxaGui::px(26));
    button->setProperty(style, true);
    return button;
}

} // namespace

SpeakerGroupEditorSimulation::SpeakerGroupEditorSimulation(Pxl::ScenarioDbManager *scenario, QWidget *parent)
    : QWidget(parent)
    , m_autoEqs(scenario ? scenario->autoEqsModel() : nullptr)
    , m_connector(new WidgetModelConnector(this))
{
    setObjectName(QStringLiteral("SpeakerGroupEditorSimulation"));
    setWindowTitle(tr("Form"));
    resize(400, 241);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto *stateLabel = new QLabel(tr("Speaker State"), this);
    stateLabel->setObjectName(QStringLiteral("labelSimState"));
    m_simStateStack = new QStackedWidget(this);
    m_simStateStack->setObjectName(QStringLiteral("simStateStack"));
    m_simStateStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_pageReset = new QWidget(m_simStateStack);
    m_pageReset->setObjectName(QStringLiteral("pageSimStateReset"));
    auto *resetLayout = new QHBoxLayout(m_pageReset);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    auto *reset = new QPushButton(tr("Reset Solo/Mute State"), m_pageReset);
    reset->setObjectName(QStringLiteral("resetSimStateButton"));
    resetLayout->addWidget(reset);
    m_pageMuteSolo = new QWidget(m_simStateStack);
    m_pageMuteSolo->setObjectName(QStringLiteral("pageSimMuteSolo"));
    auto *flags = new QHBoxLayout(m_pageMuteSolo);
    flags->setContentsMargins(0, 0, 0, 0);
    flags->addStretch();
    m_muteButton = groupFlagButton(QStringLiteral("muteButton"), QStringLiteral("M"), tr("Toggle Mute"), "muteButton");
    m_soloButton = groupFlagButton(QStringLiteral("soloButton"), QStringLiteral("S"), tr("Toggle Solo"), "soloButton");
    flags->addWidget(m_muteButton);
    flags->addWidget(m_soloButton);
    m_simStateStack->addWidget(m_pageReset);
    m_simStateStack->addWidget(m_pageMuteSolo);
    // Index 1 is the mute and solo page, as the reset page was added first.
    m_simStateStack->setCurrentIndex(1);
    grid->addWidget(stateLabel, 0, 0);
    grid->addWidget(m_simStateStack, 0, 1);

    auto *subsystemLabel = new QLabel(tr("Subsystem"), this);
    subsystemLabel->setObjectName(QStringLiteral("labelSubSystem"));
    m_subsystemSelector = new PlaceholderComboBox(this);
    m_subsystemSelector->setObjectName(QStringLiteral("subsystemSelector"));
    m_subsystemSelector->setPlaceholderText(tr("Speakers in Different Subsystems"));
    // Without a scenario there is no auto-EQ model, and the selector keeps its own empty one.
    if (m_autoEqs) {
        m_subsystemSelector->setModel(m_autoEqs);
        m_subsystemSelector->setModelColumn(1);
    }
    grid->addWidget(subsystemLabel, 1, 0);
    grid->addWidget(m_subsystemSelector, 1, 1);
    m_autoEqButton = new QPushButton(tr("Auto EQ..."), this);
    m_autoEqButton->setObjectName(QStringLiteral("autoEqButton"));
    SpeakerGroupPages::setStyleIcon(m_autoEqButton, QStringLiteral("wand32"));
    grid->addWidget(m_autoEqButton, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    // The selector is tied to the group by item data, not by row, so the value does not depend on
    // the order of the subsystems.
    m_connector->addComboBoxByData(kGroupAutoEqKey, m_subsystemSelector);
    // toggled also fires when updateUi calls setChecked, unlike clicked, so writeFlag has to tell
    // the two cases apart through m_updating.
    connect(m_muteButton, &QPushButton::toggled, this, [this](bool on) { writeFlag(kGroupMuteKey, on); });
    connect(m_soloButton, &QPushButton::toggled, this, [this](bool on) { writeFlag(kGroupSoloKey, on); });
    connect(reset, &QPushButton::clicked, this, &SpeakerGroupEditorSimulation::resetState);
    connect(m_autoEqButton, &QPushButton::clicked, this, [this] {
        if (!m_group)
            return;
        if (Pxl::AutoEqObject *autoEq = SpeakerGroupPages::commonAutoEq(m_group, m_autoEqs))
            emit autoEqDialogRequested(autoEq);
    });
    updateUi();
}

SpeakerGroupEditorSimulation::~SpeakerGroupEditorSimulation() = default;

Pxl::SpeakerGroupObject *SpeakerGroupEditorSimulation::speakerGroup() const
{
    return m_group;
}

void SpeakerGroupEditorSimulation::setSpeakerGroup(QObject *object)
{
    // As on the audio page, false means nothing to rebind, and m_group is read only after this
    // call.
    if (!SpeakerGroupPages::rebind(this, m_group, object))
        return;
    Pxl::SpeakerGroupObject *group = m_group;
    // The connector is bound for null as well, which takes the selector off the previous group.
    m_connector->setObject(group, QString());
    if (group) {
        // These three member values decide which page and which button states are shown, so a
        // change in one member alone must also refresh the page.
        SpeakerGroupPages::onMemberChanges(
            this, group,
            {QStringLiteral("ls.is_mute"), QStringLiteral("ls.is_solo"), QStringLiteral("ls.auto_eq_id")},
            [this] { updateUi(); });
        connect(group, &Pxl::AbstractPersistentObject::somethingChanged, this,
                &SpeakerGroupEditorSimulation::updateUi);
    }
    updateUi();
}

void SpeakerGroupEditorSimulation::updateUi()
{
    Pxl::SpeakerGroupObject *group = m_group;
    if (!group || group->isEmpty()) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    // Change signals that come back during writeFlag stop here. Values read in the middle of a
    // write could still differ between members and would flip the stack to the reset page under
    // the user's click.
    if (m_writing)
        return;
    const QVariant mute = group->value(kGroupMuteKey);
    const QVariant solo = group->value(kGroupSoloKey);
    // Both flags must be common to all members. If all are muted but only one is on solo, the mute
    // value is valid and the solo value is not, so the reset page shows.
    m_simStateStack->setCurrentWidget(mute.isValid() && solo.isValid() ? m_pageMuteSolo : m_pageReset);
    const bool oneSubsystem = group->value(kGroupAutoEqKey).isValid();
    // From here until the flag is cleared, toggled signals set off by setChecked are ignored by
    // writeFlag; otherwise loading a value would write it back to the group.
    m_updating = true;
    // An invalid value leaves the button as it was; it is out of sight then, as the reset page is
    // showing.
    if (mute.isValid())
        m_muteButton->setChecked(mute.toBool());
    if (solo.isValid())
        m_soloButton->setChecked(solo.toBool());
    // The button needs one subsystem shared by all members, since it opens the auto EQ of that
    // subsystem.
    m_autoEqButton->setEnabled(oneSubsystem);
    m_connector->updateWidgets();
    m_updating = false;
}

void SpeakerGroupEditorSimulation::writeFlag(const QString &key, bool on)
{
    if (!m_group || m_updating)
        return;
    // Set around the write only. The clicked button already shows the new state, so the refresh
    // skipped meanwhile is not needed for it.
    m_writing = true;
    m_group->setValue(key, on);
    m_writing = false;
}

void SpeakerGroupEditorSimulation::resetState()
{
    if (!m_group)
        return;
    // With both flags off for all members their values are common again, and the change signals
    // bring back the mute and solo page through updateUi. m_writing stays unset here so that this
    // refresh can run.
    m_group->setValue(kGroupSoloKey, false);
    // The first write can run connected code, and m_group turns null if the group is destroyed by
    // it, so it is tested again.
    if (m_group)
        m_group->setValue(kGroupMuteKey, false);
}
