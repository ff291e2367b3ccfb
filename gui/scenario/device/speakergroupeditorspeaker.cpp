/*
 * Edits the values shared by a speaker group's members through widgets bound to string keys. The
 * constructor builds the widgets and registers them with the connector; setSpeakerGroup then gives
 * the connector its group and listens for changes. These changes lead to updateUi, which reads the
 * group afresh, chooses the page of the stereo and rigging stacks and decides which component
 * editor holds the group. No state of the group is kept here beyond the pointer, so updateUi can
 * be called at any time.
 */
#include "scenario/device/speakergroupeditorspeaker.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/placeholdercombobox.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/device/clustercomponenteditor.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/editors/riggingsubeditor.h"
#include "scenario/editors/singlespeakereditor.h"
#include "scenario/editors/speakergrouppages.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"
#include "scenario/views/systemsetuplistmodel.h"

namespace {

// Makes a box without a parent; the page's layout gives it one when it is added. With wrapping on,
// a step beyond the maximum goes on at the minimum, which suits an angle: 360° continues at 0°.
// The step of 0.1 serves metres and degrees alike.
QDoubleSpinBox *stereoBox(const QString &name, double minimum, double maximum, int decimals, const QString &suffix,
                          bool wrapping)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(0.1);
    box->setSuffix(suffix);
    box->setWrapping(wrapping);
    // Three boxes side by side fit the device editor's width.
    box->setMinimumWidth(56);
    return box;
}

// The horizontal policy Maximum stops the label from growing beyond its text, so spare width in
// the row goes to the boxes.
QLabel *stereoLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

} // namespace

SpeakerGroupEditorSpeaker::SpeakerGroupEditorSpeaker(DeviceActionManager *actions, Pxl::ScenarioDbManager *scenario,
                                                     const Pxl::SpeakerLibrary *descriptions, QWidget *parent)
    : QWidget(parent)
    , m_scenario(scenario)
    , m_descriptions(descriptions)
    , m_connector(new WidgetModelConnector(this))
{
    setObjectName(QStringLiteral("SpeakerGroupEditorSpeaker"));
    setWindowTitle(tr("Form"));
    resize(400, 380);
    // Without descriptions m_setups stays null. Both the setModel call below and the refill in
    // updateUi test for that.
    if (descriptions)
        m_setups = new SystemSetupListModel(descriptions, this);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto *typeLabel = new QLabel(tr("System Type"), this);
    typeLabel->setObjectName(QStringLiteral("label_4"));
    m_systemType = new QLineEdit(this);
    m_systemType->setObjectName(QStringLiteral("systemTypeDisplay"));
    m_systemType->setReadOnly(true);
    m_systemType->setPlaceholderText(tr("Group Contains Different Types"));
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_systemType, 0, 1);

    m_setupLabel = new QLabel(tr("Setup"), this);
    m_setupLabel->setObjectName(QStringLiteral("setupLabel"));
    m_setupBox = new PlaceholderComboBox(this);
    m_setupBox->setObjectName(QStringLiteral("setupBox"));
    m_setupBox->setPlaceholderText(tr("Speakers Using Different Setups"));
    if (m_setups)
        m_setupBox->setModel(m_setups);
    grid->addWidget(m_setupLabel, 1, 0);
    grid->addWidget(m_setupBox, 1, 1);

    auto *heightLabel = new QLabel(tr("Height"), this);
    heightLabel->setObjectName(QStringLiteral("label_2"));
    m_zStack = new QStackedWidget(this);
    m_zStack->setObjectName(QStringLiteral("zStack"));
    m_zStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *editorZPage = new QWidget(m_zStack);
    editorZPage->setObjectName(QStringLiteral("editorZPage"));
    auto *zLayout = new QHBoxLayout(editorZPage);
    zLayout->setContentsMargins(0, 0, 0, 0);
    auto *zLabel = new QLabel(QStringLiteral("z = "), editorZPage);
    zLabel->setObjectName(QStringLiteral("label"));
    zLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *zBox = new CautiousDoubleSpinBox(editorZPage);
    zBox->setObjectName(QStringLiteral("zBox"));
    zBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    zBox->setFixedWidth(75);
    zBox->setRange(-100.0, 100.0);
    zBox->setSingleStep(0.1);
    zBox->setSuffix(QStringLiteral(" m"));
    zLayout->addWidget(zLabel);
    zLayout->addWidget(zBox);
    auto *syncZPage = new QWidget(m_zStack);
    syncZPage->setObjectName(QStringLiteral("syncZPage"));
    auto *syncZLayout = new QHBoxLayout(syncZPage);
    syncZLayout->setContentsMargins(0, 0, 0, 0);
    auto *syncZ = new QPushButton(tr("Sync z..."), syncZPage);
    syncZ->setObjectName(QStringLiteral("syncZButton"));
    syncZLayout->addWidget(syncZ);
    m_zStack->addWidget(editorZPage);
    m_zStack->addWidget(syncZPage);
    m_zStack->setCurrentIndex(0);
    grid->addWidget(heightLabel, 2, 0);
    grid->addWidget(m_zStack, 2, 1);

    m_stereoStack = new QStackedWidget(this);
    m_stereoStack->setObjectName(QStringLiteral("stereoStack"));
    m_pageSyncStereo = new QWidget(m_stereoStack);
    m_pageSyncStereo->setObjectName(QStringLiteral("pageSyncStereo"));
    auto *syncStereoLayout = new QHBoxLayout(m_pageSyncStereo);
    syncStereoLayout->setContentsMargins(0, 0, 0, 0);
    auto *syncStereo = new QPushButton(tr("Position as Stereo Pair"), m_pageSyncStereo);
    syncStereo->setObjectName(QStringLiteral("syncStereoButton"));
    syncStereoLayout->addWidget(syncStereo);
    m_pageStereoEditor = new QWidget(m_stereoStack);
    m_pageStereoEditor->setObjectName(QStringLiteral("pageStereoEditor"));
    auto *stereo = new QGridLayout(m_pageStereoEditor);
    stereo->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(tr("<h3>Stereo Positioning</h3>"), m_pageStereoEditor);
    heading->setObjectName(QStringLiteral("label_3"));
    heading->setProperty("ver4_style", QStringLiteral("heading"));
    stereo->addWidget(heading, 0, 0, 1, 6);
    // One row per stereo field. The column is that of the label, and the box takes the next one: φ
    // has column 2, so its label is in column 2 and its box in column 3, under those of y. The
    // heading spans all six columns that result. The key is the group value the box edits.
    const struct
    {
        const char *label;
        QString labelText;
        const char *box;
        const char *key;
        double minimum;
        double maximum;
        int decimals;
        const char *suffix;
        bool wrapping;
        int row;
        int column;
    } stereoFields[] = {
        {"label_5", QStringLiteral("x<sub>mid</sub> = "), "xMidBox", "calc.stereo.x", -500, 500, 2, " m", false, 1, 0},
        {"label_6", QStringLiteral("y<sub>mid</sub> = "), "yMidBox", "calc.stereo.y", -500, 500, 2, " m", false, 1, 2},
        {"label_7", QStringLiteral("d = "), "dBox", "calc.stereo.d", -500, 500, 2, " m", false, 1, 4},
        {"label_8", QStringLiteral("φ<sub>axis</sub> = "), "phiBox", "calc.stereo.phi", 0, 360, 1, "°", true, 2, 2},
        {"label_9", QStringLiteral("ɑ = "), "alphaBox", "calc.stereo.alpha", -180, 180, 1, "°", true, 2, 4},
    };
    for (const auto &field : stereoFields) {
        // The suffix is read as UTF-8 because the degree sign is not ASCII; as Latin-1 its two
        // bytes would show as two characters. The names and keys are plain ASCII, so Latin-1 is
        // enough for them.
        QDoubleSpinBox *box = stereoBox(QLatin1String(field.box), field.minimum, field.maximum, field.decimals,
                                        QString::fromUtf8(field.suffix), field.wrapping);
        stereo->addWidget(stereoLabel(QLatin1String(field.label), field.labelText), field.row, field.column);
        stereo->addWidget(box, field.row, field.column + 1);
        m_connector->addDoubleSpinBox(QLatin1String(field.key), box);
    }
    m_stereoStack->addWidget(m_pageSyncStereo);
    m_stereoStack->addWidget(m_pageStereoEditor);
    // Only a starting page. updateUi chooses between the two whenever the stack is shown.
    m_stereoStack->setCurrentIndex(1);
    grid->addWidget(m_stereoStack, 3, 0, 1, 2);

    m_riggingStack = new QStackedWidget(this);
    m_riggingStack->setObjectName(QStringLiteral("riggingStack"));
    m_syncRiggingPage = new QWidget(m_riggingStack);
    m_syncRiggingPage->setObjectName(QStringLiteral("syncRiggingPage"));
    auto *syncRiggingLayout = new QVBoxLayout(m_syncRiggingPage);
    syncRiggingLayout->setContentsMargins(0, 0, 0, 0);
    auto *syncRigging = new QPushButton(tr("Sync Rigging..."), m_syncRiggingPage);
    syncRigging->setObjectName(QStringLiteral("syncRiggingButton"));
    syncRiggingLayout->addWidget(syncRigging);
    syncRiggingLayout->addStretch();
    m_riggingEditor = new RiggingSubEditor(m_riggingStack);
    m_riggingEditor->setObjectName(QStringLiteral("riggingSubEditor"));
    m_riggingEditor->setContext(actions);
    m_clusterEditor = new ClusterComponentEditor(m_riggingStack);
    m_clusterEditor->setObjectName(QStringLiteral("clusterEditor"));
    m_singleEditor = new SingleSpeakerEditor(m_riggingStack);
    m_singleEditor->setObjectName(QStringLiteral("singleSpeakerEditor"));
    m_riggingStack->addWidget(m_syncRiggingPage);
    m_riggingStack->addWidget(m_riggingEditor);
    m_riggingStack->addWidget(m_clusterEditor);
    m_riggingStack->addWidget(m_singleEditor);
    m_riggingStack->setCurrentIndex(3);
    grid->addWidget(m_riggingStack, 4, 0, 1, 2);
    // Row 5 holds no widget and takes the spare height, which keeps the rows above together at the
    // top.
    grid->setRowStretch(5, 1);

    for (QWidget *button : {static_cast<QWidget *>(syncZ), static_cast<QWidget *>(syncRigging),
                            static_cast<QWidget *>(syncStereo)})
        SpeakerGroupPages::setLinkIcon(button);

    // The height stack is handed over here with both its pages; updateUi neither switches nor
    // hides it, unlike the stereo and rigging stacks.
    SpeakerGroupPages::bindStackedValue(m_connector, QStringLiteral("calc.mbrs.ls.pos_z"), zBox, m_zStack, editorZPage,
                                        syncZPage);
    // This is the same key updateUi reads to decide whether the rigging area is shown. The widgets
    // are registered once here, while the object behind the keys is set in setSpeakerGroup.
    m_connector->addComboBoxByData(QStringLiteral("calc.mbrs.calc.base_setup"), m_setupBox);
    m_connector->addReadOnlyLineEdit(QStringLiteral("calc.mbrs.calc.system_type_name"), m_systemType);

    // m_group is read at the moment of the click, so the buttons need no new connection when
    // another group is set.
    connect(syncRigging, &QPushButton::clicked, this,
            [this] { SpeakerGroupPages::runSyncDialog(m_group, QStringLiteral("rigging"), this); });
    connect(syncZ, &QPushButton::clicked, this,
            [this] { SpeakerGroupPages::runSyncDialog(m_group, QStringLiteral("mbrs.ls.pos_z"), this); });
    connect(syncStereo, &QPushButton::clicked, this, [this] {
        if (!m_group)
            return;
        // Giving the angle a value is what leads from the button page to the editor page, since
        // updateUi chooses by whether calc.stereo.alpha is valid. The change handler in
        // setSpeakerGroup does not react to this key, so updateUi is called directly.
        m_group->setValue(QStringLiteral("calc.stereo.alpha"), 0);
        updateUi();
    });
    // There is no group yet, so this leaves the page disabled until setSpeakerGroup provides one.
    updateUi();
}

SpeakerGroupEditorSpeaker::~SpeakerGroupEditorSpeaker() = default;

Pxl::SpeakerGroupObject *SpeakerGroupEditorSpeaker::speakerGroup() const
{
    return m_group;
}

// Binds the page to another group, or to none. The order matters: m_group is settled first, then
// the signals are connected, then the connector gets the group, and updateUi comes last because it
// reads m_group and ends by refreshing the connector's widgets.
void SpeakerGroupEditorSpeaker::setSpeakerGroup(QObject *object)
{
    // A false result ends the call before anything is connected, so the handlers below are not
    // added again.
    if (!SpeakerGroupPages::rebind(this, m_group, object))
        return;
    Pxl::SpeakerGroupObject *group = m_group;
    if (group) {
        // These are keys of the single members, hence without the calc.mbrs. prefix that the
        // group's own keys carry below.
        SpeakerGroupPages::onMemberChanges(this, group,
                                           {QStringLiteral("calc.n_components_wo_baseframe"),
                                            QStringLiteral("calc.base_setup"), QStringLiteral("ls.pos_z")},
                                           [this] { updateUi(); });
        // Only keys that can alter the choice of pages lead to a refresh. The prefix is cut off
        // first: calc.mbrs.ls.pos_x leaves ls.pos_x and matches, while a key without the prefix
        // leaves an empty rest and can match only the two full names.
        connect(group, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
            static const QString members = QStringLiteral("calc.mbrs.");
            const QString rest = key.startsWith(members) ? key.mid(members.size()) : QString();
            if (key == QLatin1String("m2m.members") || key == QLatin1String("calc.rigging")
                || rest == QLatin1String("ls.pos_x") || rest == QLatin1String("ls.pos_y")
                || rest == QLatin1String("ls.dir_phi"))
                updateUi();
        });
    }
    m_connector->setObject(group, QString());
    updateUi();
}

// Tells whether the members' system type offers anything to set up, judged by a different list for
// each category. Without a scenario, a library or a group the answer is false, and updateUi then
// hides both the setup row and the rigging area.
bool SpeakerGroupEditorSpeaker::hasSetups(int category) const
{
    // The setups of a line array are its frames; a single speaker's is its
    // one cabinet.
    Pxl::ScenarioSpeakerLibrary *library = m_scenario ? m_scenario->speakerLibrary() : nullptr;
    if (!library || !m_group)
        return false;
    const Pxl::ScenarioSpeakerLibrary::SystemInfo info = library->systemInfo(m_group->speakerSystemType());
    // Categories 0 and 3 are the ones that updateUi gives to the rigging editor. Category 2 goes
    // to the single speaker editor, and 1 and 4, which use the setup ids, go to the cluster
    // editor.
    if (category == 0 || category == 3)
        return !info.availableFrameIds.isEmpty();
    if (category == 2)
        return !info.availableComponentIds.isEmpty();
    return !info.setupIds.isEmpty();
}

// Brings the whole page in line with the group. It first works out what may be shown and edited,
// then moves the group to the editor of its category, and finally refills the setup list and the
// bound widgets. It must run again after a change to the members, their setup, rigging or
// position.
void SpeakerGroupEditorSpeaker::updateUi()
{
    Pxl::SpeakerGroupObject *group = m_group;
    // A group without members is treated like no group. The component editors let go of it and the
    // page is disabled, but the stacks keep the page and visibility they had last.
    if (!group || group->isEmpty()) {
        setEnabled(false);
        m_riggingEditor->setObject(nullptr);
        m_clusterEditor->setObject(nullptr);
        m_singleEditor->setObject(nullptr);
        return;
    }
    setEnabled(true);
    const int category = group->systemCategory();
    // A group with a device unique id has its rigging area and setup box disabled. The height and
    // stereo fields are not affected by this.
    const bool editable = !group->hasDeviceUniqueId();
    const bool setups = hasSetups(category);
    // Category 2 can have setups, which lets its editor appear, but it gets no setup box to choose
    // from.
    const bool setupsShown = setups && category != 2;
    const QVariant baseSetup = group->value(QStringLiteral("calc.mbrs.calc.base_setup"));

    m_riggingStack->setEnabled(editable);
    bool riggingShown = false;
    bool stereoShown = false;
    // An invalid common setup leaves both flags false, so neither the rigging area nor the stereo
    // fields are shown, whatever the category.
    if (setups && baseSetup.isValid()) {
        const bool rigged = group->value(QStringLiteral("calc.rigging")).isValid();
        // A stereo pair needs exactly two members with a valid common rigging; with one or three
        // members the stereo stack stays hidden.
        stereoShown = rigged && group->memberCount() == 2;
        riggingShown = true;
        if (!rigged) {
            // Without a valid common rigging there is nothing to edit for the group as a whole, so
            // the page with the sync button takes the editor's place.
            m_riggingStack->setCurrentWidget(m_syncRiggingPage);
            m_riggingEditor->setObject(nullptr);
            m_clusterEditor->setObject(nullptr);
        } else if (category > 4) {
            // The known categories are 0 to 4. For a higher one, such as 5, the area is hidden
            // again and the block after this chain releases the editors it may have left bound.
            riggingShown = false;
            qCWarning(lcScenarioEditors) << "SpeakerGroupEditorSpeaker for unknown SystemCategory" << category;
        } else if (category == 1 || category == 4) {
            // The other editors let go before the cluster editor takes the group, so that just one
            // of the three is bound to it. The branches below keep the same order.
            m_riggingEditor->setObject(nullptr);
            m_singleEditor->setObject(nullptr);
            m_clusterEditor->setObject(group);
            m_riggingStack->setCurrentWidget(m_clusterEditor);
        } else if (category == 2) {
            m_riggingEditor->setObject(nullptr);
            m_clusterEditor->setObject(nullptr);
            m_singleEditor->setObject(group);
            m_riggingStack->setCurrentWidget(m_singleEditor);
        } else {
            // Of the categories 0 to 4 only 0 and 3 get this far, the two whose setups are frames
            // in hasSetups.
            m_clusterEditor->setObject(nullptr);
            m_singleEditor->setObject(nullptr);
            m_riggingEditor->setObject(group);
            m_riggingStack->setCurrentWidget(m_riggingEditor);
        }
    }
    m_riggingStack->setVisible(riggingShown);
    if (!riggingShown) {
        m_clusterEditor->setObject(nullptr);
        m_riggingEditor->setObject(nullptr);
    }
    m_stereoStack->setVisible(stereoShown);
    // A valid angle means the two members already stand as a pair and the fields can be edited;
    // otherwise the button that makes them one is shown.
    if (stereoShown)
        m_stereoStack->setCurrentWidget(group->value(QStringLiteral("calc.stereo.alpha")).isValid() ? m_pageStereoEditor
                                                                                                    : m_pageSyncStereo);
    m_setupBox->setVisible(setupsShown);
    m_setupLabel->setVisible(setupsShown);
    m_setupBox->setEnabled(editable);
    if (m_setups) {
        // New rows in the model can move the box's current index. With its signals blocked, that
        // move is not reported as a choice of the user.
        const QSignalBlocker blocker(m_setupBox);
        const Pxl::SpeakerSystemDescription description =
            m_descriptions ? m_descriptions->speakerSystems().value(group->speakerSystemType())
                           : Pxl::SpeakerSystemDescription();
        m_setups->setSystem(description);
    }
    // This comes last because the setup box has to find the group's setup among the rows just
    // filled in.
    m_connector->updateWidgets();
}
