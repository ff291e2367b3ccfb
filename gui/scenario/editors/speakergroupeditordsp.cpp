/*
 * Builds the audio page of a speaker group and keeps it in step with the group's members. The
 * constructor creates each row, mostly as a stack with an editor page and a sync page, and wires
 * the buttons. setSpeakerGroup moves the change signals, the EQ model and the connector to a new
 * group. From then on each change of the group or of a member's preset ends in updateUi, which
 * picks the pages to show. The sync buttons all lead to one dialog helper and differ only in the
 * parameter name they pass.
 */
#include "scenario/editors/speakergroupeditordsp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/models/eqtablemodel.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styledeqtabledelegate.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/editors/speakergrouppages.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenarioviewhelpers.h"

namespace {

// Appends an empty page to the stack, so the order of calls fixes the page indexes that the
// constructor selects by number. The page gets a QVBoxLayout, on which later code relies when it
// casts the layout.
QWidget *groupDspPage(QStackedWidget *stack, const QString &name)
{
    auto *page = new QWidget(stack);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    stack->addWidget(page);
    return page;
}

// The page must already have a layout, as groupDspPage gives it one; the button is added at its
// end.
QPushButton *groupDspButton(QWidget *page, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, page);
    button->setObjectName(name);
    page->layout()->addWidget(button);
    return button;
}

} // namespace

SpeakerGroupEditorDsp::SpeakerGroupEditorDsp(Pxl::ScenarioDbManager *scenario, QWidget *parent)
    : QWidget(parent)
    , m_autoEqs(scenario ? scenario->autoEqsModel() : nullptr)
    , m_eqModel(new EqTableModel(this))
    , m_connector(new WidgetModelConnector(this))
{
    setObjectName(QStringLiteral("SpeakerGroupEditorDsp"));
    setWindowTitle(tr("Form"));
    resize(403, 357);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(0, 1);

    m_beamLabel = new QLabel(tr("Beamsteering"), this);
    m_beamLabel->setObjectName(QStringLiteral("beamLabel"));
    m_beamStack = new QStackedWidget(this);
    m_beamStack->setObjectName(QStringLiteral("beamStack"));
    m_pageBeamSync = groupDspPage(m_beamStack, QStringLiteral("pageBeamSync"));
    QPushButton *syncBeam = groupDspButton(m_pageBeamSync, QStringLiteral("syncBeamButton"), tr("Sync Beam Filters..."));
    m_pageBeamRecompute = groupDspPage(m_beamStack, QStringLiteral("pageBeamRecompute"));
    auto *inSync = new QLabel(tr("Beam Filters are in Sync."), m_pageBeamRecompute);
    inSync->setObjectName(QStringLiteral("label_2"));
    m_pageBeamRecompute->layout()->addWidget(inSync);
    // Index 0 is the sync page. This is only a starting state, since updateUi picks the page once
    // a rigged group is set.
    m_beamStack->setCurrentIndex(0);
    grid->addWidget(m_beamLabel, 0, 0);
    grid->addWidget(m_beamStack, 0, 1);

    auto *gainLabel = new QLabel(tr("Gain"), this);
    gainLabel->setObjectName(QStringLiteral("gainLabel"));
    m_gainStack = new QStackedWidget(this);
    m_gainStack->setObjectName(QStringLiteral("gainStack"));
    QWidget *pageGainBox = groupDspPage(m_gainStack, QStringLiteral("pageGainBox"));
    m_gainBox = SpeakerGroupPages::masterGainBox(pageGainBox);
    pageGainBox->layout()->addWidget(m_gainBox);
    QWidget *pageGainSync = groupDspPage(m_gainStack, QStringLiteral("pageGainSync"));
    QPushButton *syncGain = groupDspButton(pageGainSync, QStringLiteral("syncGainButton"), tr("Sync Group Gains..."));
    // Index 1 is the sync page. updateUi does not switch this stack itself; both of its pages are
    // handed to bindStackedValue below together with the gain key.
    m_gainStack->setCurrentIndex(1);
    grid->addWidget(gainLabel, 1, 0);
    grid->addWidget(m_gainStack, 1, 1);

    m_firLabel = new QLabel(tr("FIR"), this);
    m_firLabel->setObjectName(QStringLiteral("firLabel"));
    // The text holds a link while the members share an auto EQ, so it must be read as rich text
    // for linkActivated to fire.
    m_firLabel->setTextFormat(Qt::RichText);
    m_resetFirButton = new QPushButton(tr("Reset FIRs for Group"), this);
    m_resetFirButton->setObjectName(QStringLiteral("resetFirButton"));
    grid->addWidget(m_firLabel, 2, 0);
    grid->addWidget(m_resetFirButton, 2, 1);

    // The link target is a mere placeholder: the label does not open it, and a click only emits
    // linkActivated, which is passed on as simulationTabRequested.
    m_noAutoEqMsg = new QLabel(tr("Auto EQ can't be applied as speakers within this group belong to different "
                                  "<a href=\"#\">Simulation Subsystems</a>."),
                               this);
    m_noAutoEqMsg->setObjectName(QStringLiteral("noAutoEqMsg"));
    m_noAutoEqMsg->setWordWrap(true);
    // A height that follows the width makes the tool box's scroll areas
    // resize each other without end.
    QSizePolicy messagePolicy = m_noAutoEqMsg->sizePolicy();
    messagePolicy.setHeightForWidth(false);
    m_noAutoEqMsg->setSizePolicy(messagePolicy);
    grid->addWidget(m_noAutoEqMsg, 3, 0, 1, 2);

    m_eqStack = new QStackedWidget(this);
    m_eqStack->setObjectName(QStringLiteral("eqStack"));
    m_pageEqSync = groupDspPage(m_eqStack, QStringLiteral("pageEqSync"));
    m_syncEqButton = groupDspButton(m_pageEqSync, QStringLiteral("syncEqButton"), tr("Sync Group EQs..."));
    m_pageEqTable = groupDspPage(m_eqStack, QStringLiteral("pageEqTable"));
    auto *eqTitle = new QLabel(tr("Parametric EQ"), m_pageEqTable);
    eqTitle->setObjectName(QStringLiteral("label"));
    m_pageEqTable->layout()->addWidget(eqTitle);
    m_eqTable = new FixedRelativeColumnSizeTableView(m_pageEqTable);
    m_eqTable->setObjectName(QStringLiteral("eqTable"));
    m_eqTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_eqTable->setProperty("hasHeader", true);
    m_eqTable->verticalHeader()->hide();
    m_pageEqTable->layout()->addWidget(m_eqTable);
    // The cast holds because groupDspPage installs a QVBoxLayout. The stretch takes the spare
    // height, so the title and the table stay at the top.
    static_cast<QVBoxLayout *>(m_pageEqTable->layout())->addStretch();
    m_eqStack->setCurrentIndex(1);
    grid->addWidget(m_eqStack, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    SpeakerGroupPages::setLinkIcon(syncGain);
    SpeakerGroupPages::setLinkIcon(m_syncEqButton);
    SpeakerGroupPages::setLinkIcon(syncBeam);
    SpeakerGroupPages::setStyleIcon(m_resetFirButton, QStringLiteral("recycle32"));

    auto *delegate = new StyledEqTableDelegate(m_eqTable);
    PxaGui::setUpEqTableView(m_eqTable);
    m_eqTable->setModel(m_eqModel);
    m_eqTable->setItemDelegate(delegate);
    // The shares of the five columns add up to 1: 0.1 + 0.32 + 0.24 + 0.17 + 0.17.
    m_eqTable->setRelativeColumnSizes({0.1, 0.32, 0.24, 0.17, 0.17});

    SpeakerGroupPages::bindStackedValue(m_connector, QStringLiteral("calc.in.gain"), m_gainBox, m_gainStack,
                                        pageGainBox, pageGainSync);

    connect(syncGain, &QPushButton::clicked, this, [this] { openSync(QStringLiteral("in.gain")); });
    connect(m_syncEqButton, &QPushButton::clicked, this, [this] { openSync(QStringLiteral("in.eq")); });
    connect(syncBeam, &QPushButton::clicked, this, [this] { openSync(QStringLiteral("beam")); });
    connect(m_resetFirButton, &QPushButton::clicked, this, &SpeakerGroupEditorDsp::resetFirs);
    connect(m_firLabel, &QLabel::linkActivated, this, &SpeakerGroupEditorDsp::openAutoEq);
    connect(m_noAutoEqMsg, &QLabel::linkActivated, this, &SpeakerGroupEditorDsp::simulationTabRequested);
    // No group is set yet, so this call disables the page.
    updateUi();
}

SpeakerGroupEditorDsp::~SpeakerGroupEditorDsp() = default;

Pxl::SpeakerGroupObject *SpeakerGroupEditorDsp::speakerGroup() const
{
    return m_group;
}

EqTableModel *SpeakerGroupEditorDsp::currentEqModel() const
{
    // isVisibleTo asks whether the stack would show if this page did, so the answer does not
    // depend on the page itself being on screen. The result is null when the group has no common
    // EQ bands, which hides the stack, or when the EQs differ, which brings up the sync page.
    return m_eqStack->isVisibleTo(this) && m_eqStack->currentWidget() == m_pageEqTable ? m_eqModel : nullptr;
}

void SpeakerGroupEditorDsp::setSpeakerGroup(QObject *object)
{
    // A false result means there is nothing to rebind. After a true one, m_group is taken to hold
    // the new group, or null for none.
    if (!SpeakerGroupPages::rebind(this, m_group, object))
        return;
    Pxl::SpeakerGroupObject *group = m_group;
    if (group) {
        // A change of a member's preset need not show up as a change of the group, so both sources
        // are connected to updateUi.
        SpeakerGroupPages::onMemberChanges(this, group, {QStringLiteral("dsp.user_preset")}, [this] { updateUi(); });
        connect(group, &Pxl::AbstractPersistentObject::somethingChanged, this, &SpeakerGroupEditorDsp::updateUi);
        // The table edits input 0 of the group's own preset, not a member's preset.
        m_eqModel->setPreset(group->groupPreset(), Pxa::inputAddress(0));
    } else {
        // Without a group the model must let go of the previous group's preset.
        m_eqModel->setPreset(nullptr, Pxa::TIAddr());
    }
    // Bound before updateUi, which ends by having the connector load the widgets from this group.
    m_connector->setObject(group, QString());
    updateUi();
}

void SpeakerGroupEditorDsp::updateUi()
{
    Pxl::SpeakerGroupObject *group = m_group;
    // Null and empty groups are treated alike: the page is greyed out and keeps the pages it
    // showed last.
    if (!group || group->isEmpty()) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    const int eqCount = group->commonEqBandCount();
    const bool allFir = group->allMembersHaveFir();
    const bool rigged = group->isRiggingAvailable();

    m_beamStack->setVisible(rigged);
    m_beamLabel->setVisible(rigged);
    // The page named for recomputing is the one that only says the filters are in sync; the other
    // holds the sync button.
    if (rigged)
        m_beamStack->setCurrentWidget(group->isBeamInSync() ? m_pageBeamRecompute : m_pageBeamSync);

    m_eqStack->setVisible(eqCount >= 1);
    // With 8 common bands, equal EQs show the table and differing ones a button reading "Sync 8
    // EQs in Group..."; with 0 bands the whole stack is hidden.
    if (eqCount >= 1) {
        if (group->isEqInSync()) {
            m_eqStack->setCurrentWidget(m_pageEqTable);
        } else {
            m_eqStack->setCurrentWidget(m_pageEqSync);
            m_syncEqButton->setText(tr("Sync %1 EQs in Group...").arg(eqCount));
        }
    }

    m_firLabel->setVisible(allFir);
    m_resetFirButton->setVisible(allFir);
    if (allFir) {
        // A valid value means that the members share one auto EQ. Then the FIR label carries the
        // link and the message is hidden; otherwise the label is plain and the message shows, so
        // the link appears only when there is an auto EQ to open.
        const bool oneSubsystem = group->value(QStringLiteral("calc.mbrs.ls.auto_eq_id")).isValid();
        m_noAutoEqMsg->setVisible(!oneSubsystem);
        m_firLabel->setText(oneSubsystem ? tr("FIR (set via <a href=\"#\">Auto EQ</a>)") : tr("FIR"));
    } else {
        // The message explains the FIR row, so it goes when that row does.
        m_noAutoEqMsg->setVisible(false);
    }
    m_connector->updateWidgets();
    // Sent after the stacks have switched, so a listener that asks for currentEqModel gets the new
    // state.
    emit uiStateChanged();
}

void SpeakerGroupEditorDsp::openSync(const QString &parameter)
{
    SpeakerGroupPages::runSyncDialog(m_group, parameter, this);
}

void SpeakerGroupEditorDsp::resetFirs()
{
    if (m_group)
        m_group->resetMemberFirs();
}

void SpeakerGroupEditorDsp::openAutoEq()
{
    if (!m_group)
        return;
    // No common auto EQ gives null here, and then no dialog is requested.
    if (Pxl::AutoEqObject *autoEq = SpeakerGroupPages::commonAutoEq(m_group, m_autoEqs))
        emit autoEqDialogRequested(autoEq);
}
