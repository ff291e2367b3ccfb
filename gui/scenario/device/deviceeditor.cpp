/*
 * Builds one editor for whichever scenario device is selected: a header to choose it, a tool box
 * of pages and a list of warnings. The constructor creates the pages once; later only their
 * presence in the tool box changes. showObject takes over a device, connects its signals and calls
 * updateLayout, which gathers the rules for that kind of device in a PageLayout and hands it to
 * applyPageLayout. Widgets registered with m_connector are tied to data keys of the shown object.
 * The last part exports presets and, asynchronously, models of beam loudspeaker systems.
 */
#include "scenario/device/deviceeditor.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

#include "common/utils/guiutils.h"
#include "common/dialogs/savefiledialog.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/namevalidator.h"
#include "common/models/eqtablemodel.h"
#include "common/plots/eqgui.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/htmldelegate.h"
#include "pxa/identity/modelrecords.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "common/views/htmldelegate.h"
#include "pxa/core/exception.h"
#include "pxa/future/futureobserver.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/filtermodelnovirtualmatrix.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/scenario/speakergroupobject.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/device/deviceaudiocontrols.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "scenario/device/clustercomponenteditor.h"
#include "scenario/device/devicedspglassoverlay.h"
#include "scenario/device/deviceexports.h"
#include "scenario/device/deviceinputroutingeditor.h"
#include "scenario/device/devicewarninglistmodel.h"
#include "scenario/device/dsppreseteditor.h"
#include "scenario/device/filtersetselectormodel.h"
#include "scenario/device/speakergroupeditorspeaker.h"
#include "scenario/editors/objecteditorheader.h"
#include "scenario/sync/orvdevicepresetlibrarywidget.h"
#include "scenario/editors/riggingsubeditor.h"
#include "scenario/editors/singlespeakereditor.h"
#include "scenario/editors/speakergroupeditordsp.h"
#include "scenario/editors/speakergroupeditorsimulation.h"
#include "scenario/editors/speakergroupmemberlistmodel.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"
#include "scenario/views/syncstatedelegate.h"
#include "scenario/views/systemsetuplistmodel.h"

namespace {

// The box has no parent yet; the layout it is added to gives it one. With two decimals and the
// suffix " m", as for the positions, a value of 1.25 reads "1.25 m".
CautiousDoubleSpinBox *deviceEditorBox(const QString &name, double minimum, double maximum, int decimals,
                                       const QString &suffix)
{
    auto *box = new CautiousDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(0.1);
    box->setSuffix(suffix);
    return box;
}

// Without style parameters the icon is empty, so the editor can still be built.
QIcon deviceEditorIcon(const QString &name, bool forTable)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->icon(name, forTable) : QIcon();
}

} // namespace

// The order of construction counts. The pages register their widgets with m_connector and use
// models made in the initializer list, and the setContext calls need m_dspEditor and m_audio from
// buildAudioPage. The configuration may be null, hence the checks before it is used.
DeviceEditor::DeviceEditor(Pxl::ScenarioDbManager *manager, Pxl::DeviceMapper *mapper,
                           Pxl::ScenarioConfiguration *configuration, DeviceActionManager *actions,
                           AbstractConWindowFactory *factory, const QList<QAction *> &addingActions,
                           bool developerMode, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_mapper(mapper)
    , m_configuration(configuration)
    , m_actions(actions)
    , m_developerMode(developerMode)
    , m_devices(new Pxl::FilterModelNoVirtualMatrix(manager->devicesModel(), this))
    , m_warnings(new DeviceWarningListModel(this))
    , m_filtersets(new FiltersetSelectorModel(this))
    , m_connector(new WidgetModelConnector(this))
    , m_clone(new QAction(tr("Clone Current Device"), this))
    , m_nameValidator(new PxaGui::NameValidator(32, this))
    , m_layout(new QVBoxLayout(this))
    , m_header(new ObjectEditorHeader(this))
    , m_toolBox(new QToolBox(this))
    , m_missingDsd(new QLabel(tr("<h2>Speaker Definition is Not Installed!</h2>"), this))
    , m_warningList(new QListView(this))
    , m_warningDelegate(new HtmlDelegate(m_warningList))
{
    setObjectName(QStringLiteral("DeviceEditor"));
    resize(402, 800);
    // Without a library there is no setup model. buildSpeakerPage and applyLoudspeakerRules
    // therefore test m_setups before they use it.
    if (configuration && configuration->speakerLibrary())
        m_setups = new SystemSetupListModel(configuration->speakerLibrary(), this);
    m_header->setObjectName(QStringLiteral("headerWidget"));
    m_toolBox->setObjectName(QStringLiteral("toolBox"));
    m_toolBox->setProperty("big", true);
    m_toolBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_missingDsd->setObjectName(QStringLiteral("missingDsdLabel"));
    m_warningList->setObjectName(QStringLiteral("warningList"));
    m_warningList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_warningList->setMinimumHeight(40);
    m_warningList->setMaximumHeight(128);
    m_warningList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_warningList->setSelectionMode(QAbstractItemView::NoSelection);
    m_warningList->setIconSize(QSize(32, 32));
    m_warningList->setResizeMode(QListView::Adjust);
    m_warningList->setWordWrap(true);
    m_warningList->setProperty("meaning", QStringLiteral("warningList"));
    // Warning texts hold names from devices and definitions.
    m_warningDelegate->setLoadsResources(false);
    m_warningList->setItemDelegate(m_warningDelegate);
    m_warningList->setModel(m_warnings);
    m_warningList->hide();
    // The list takes no room while there is nothing to warn about. Its visibility follows model
    // resets only, so a warning model that changed its rows in another way would not show or hide
    // it.
    connect(m_warnings, &QAbstractItemModel::modelReset, this,
            [this] { m_warningList->setVisible(m_warnings->rowCount() > 0); });

    m_layout->addWidget(m_header);
    // Created here rather than in buildGroupParts so that it gets its place between header and
    // tool box. buildGroupParts later gives it its model and hides it until a group is shown.
    m_groupMemberList = new QListView(this);
    m_layout->addWidget(m_groupMemberList);
    m_layout->addWidget(m_toolBox);
    m_layout->addWidget(m_missingDsd);
    m_layout->addWidget(m_warningList);

    buildAudioPage();
    m_pagePreset = makePage(QStringLiteral("pagePreset"), "preset", 6);
    m_presetLibrary = new OrvDevicePresetLibraryWidget(m_pagePreset);
    m_presetLibrary->setObjectName(QStringLiteral("presetLibWidget"));
    m_pagePreset->layout()->addWidget(m_presetLibrary);
    m_presetLibrary->setupLibraries(manager->devicesModel()->presetsModel(), mapper);
    connect(m_presetLibrary, &OrvDevicePresetLibraryWidget::deviceDoctorRequested, this,
            &DeviceEditor::deviceDoctorRequested);
    buildSpeakerPage();
    buildSimulationPage();
    m_pageRouting = makePage(QStringLiteral("pageRouting"), "route", 6);
    m_routingEditor = new DeviceInputRoutingEditor(m_pageRouting);
    m_routingEditor->setObjectName(QStringLiteral("routingEditor"));
    m_routingEditor->setProperty("ver4_style", QStringLiteral("transparent"));
    m_pageRouting->layout()->addWidget(m_routingEditor);
    static_cast<QVBoxLayout *>(m_pageRouting->layout())->addStretch();
    m_routingEditor->setModels(manager);
    buildGroupParts();

    QSharedPointer<Pxl::DsdDddFacade> speakerPresets;
    if (configuration)
        speakerPresets = configuration->builtInLibFacade();
    m_dspEditor->setContext(factory, mapper, speakerPresets, manager->scenario());
    m_audio->setContext(mapper, configuration, factory);
    connect(m_audio, &DeviceAudioControls::currentFirChanged, this, &DeviceEditor::currentFirChanged);

    connect(m_clone, &QAction::triggered, this, [this] {
        if (m_object && m_manager->devicesModel())
            m_manager->devicesModel()->cloneDevice(m_object);
    });
    connect(m_header, &ObjectEditorHeader::objectSelected, this,
            [this](int row) { showObject(m_devices->deviceAt(row)); });
    connect(m_header, &ObjectEditorHeader::removeRequested, this, [this] {
        if (m_object)
            m_object->removeFromDb();
    });
    // A device that has just been added becomes the current one. When several rows arrive at once,
    // say 3 to 5, the first of them, row 3, is selected.
    connect(m_devices, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int) { m_header->setCurrentIndex(first); });
    // showObject and updateLayout turn calls away while the manager is reloading, so the selection
    // is set up again here. The last row is chosen; an empty model gives -1. showObject is called
    // directly and does not depend on the header reporting a change of index.
    connect(manager, &Pxl::ScenarioDbManager::modelsReloaded, this, [this] {
        m_header->setCurrentIndex(m_devices->rowCount() - 1);
        showObject(qobject_cast<Pxl::DeviceObject *>(m_header->currentObject()));
    });
    connect(m_dspEditor, &DspPresetEditor::currentEqChanged, this, &DeviceEditor::currentEqChanged);
    connect(m_dspEditor, &DspPresetEditor::autoEqDialogRequested, this, &DeviceEditor::requestAutoEq);
    connect(m_toolBox, &QToolBox::currentChanged, this, &DeviceEditor::updateToolBoxIcons);

    QList<QAction *> menu = addingActions;
    menu << m_clone;
    m_header->setUp(m_connector, m_devices, 2, menu);
    // Gives the widgets a defined state even if no device has been chosen yet. It must stay behind
    // the build calls, because updateLayout reaches into the group parts, the component editors
    // and the tool box pages.
    updateLayout();
    updateHeadroom();
}

DeviceEditor::~DeviceEditor() = default;

// The tag names the kind of page. Single devices and groups have separate pages with equal tags,
// such as "hw" for both speaker pages, and applyPageLayout uses this to keep the same kind of page
// open when the selection changes.
QWidget *DeviceEditor::makePage(const QString &name, const char *tag, int margin)
{
    auto *page = new QWidget(this);
    page->setObjectName(name);
    page->setProperty("tag", QString::fromLatin1(tag));
    auto *layout = new QVBoxLayout(page);
    // The top margin is dropped for a margin of 6 unless the tag is "sim" or "route". "audio" with
    // 6 thus gets 6, 0, 6, 6 for left, top, right and bottom, while "sim" gets 6 on all four
    // sides.
    layout->setContentsMargins(margin, margin == 6 && QByteArray(tag) != "sim" && QByteArray(tag) != "route" ? 0 : margin,
                               margin, margin);
    // The page is already a child of the editor but not yet in the tool box. Without this it would
    // appear on top of the other widgets as soon as the editor is shown.
    page->hide();
    return page;
}

void DeviceEditor::buildAudioPage()
{
    m_pageDsp = makePage(QStringLiteral("pageDsp"), "audio", 6);
    auto *dspWidget = new QWidget(m_pageDsp);
    dspWidget->setObjectName(QStringLiteral("dspWidget"));
    auto *layout = new QVBoxLayout(dspWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty place at the top of the audio page, filled later by setSyncWidget.
    m_syncSlot = new QVBoxLayout;
    m_syncSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_syncSlot);
    m_filtersetSelector = new CautiousComboBox(dspWidget);
    m_filtersetSelector->setObjectName(QStringLiteral("filtersetSelector"));
    m_filtersetSelector->setModel(m_filtersets);
    layout->addWidget(m_filtersetSelector);
    m_beamGroup = new QWidget(dspWidget);
    m_beamGroup->setObjectName(QStringLiteral("beamGroup"));
    auto *beamLayout = new QHBoxLayout(m_beamGroup);
    beamLayout->setContentsMargins(0, 0, 0, 0);
    auto *steer = new QPushButton(deviceEditorIcon(QStringLiteral("wand32"), false), tr("Steer Beams..."), m_beamGroup);
    steer->setObjectName(QStringLiteral("beamButtonSteer"));
    // The signal is meant for beam loudspeaker systems, so the kind of object is checked again at
    // the click and not inferred from the button being visible.
    connect(steer, &QPushButton::clicked, this, [this] {
        if (qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(m_object.data()))
            emit beamSteeringRequested(m_object);
    });
    beamLayout->addWidget(steer);
    layout->addWidget(m_beamGroup);
    m_ampWidget = new QWidget(dspWidget);
    m_ampWidget->setObjectName(QStringLiteral("ampWidget"));
    layout->addWidget(m_ampWidget);
    m_amp2Widget = new QWidget(dspWidget);
    m_amp2Widget->setObjectName(QStringLiteral("amp2Widget"));
    layout->addWidget(m_amp2Widget);
    // DeviceAudioControls gets the three containers in its constructor, so they have to exist by
    // now.
    m_audio = new DeviceAudioControls(m_connector, m_ampWidget, m_amp2Widget, m_beamGroup, this);
    m_dspEditor = new DspPresetEditor(dspWidget);
    m_dspEditor->setObjectName(QStringLiteral("dspPresetEditor"));
    layout->addWidget(m_dspEditor, 1);
    m_pageDsp->layout()->addWidget(dspWidget);
    m_connector->addComboBoxByData(QStringLiteral("calc.filterset"), m_filtersetSelector);
    // A child of the page and created after dspWidget, so it lies above that widget in the
    // stacking order. As a child of dspWidget it would cover only that part.
    m_overlay = new DeviceDspGlassOverlay(m_pageDsp);
}

void DeviceEditor::buildSpeakerPage()
{
    m_pageSpeaker = makePage(QStringLiteral("pageSpeaker"), "hw", 6);
    auto *speaker = new QWidget(m_pageSpeaker);
    speaker->setObjectName(QStringLiteral("loudspeakerWidget"));
    speaker->setProperty("ver4_style", QStringLiteral("transparent"));
    auto *grid = new QGridLayout(speaker);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(9);
    auto *typeDisplay = new QLineEdit;
    typeDisplay->setObjectName(QStringLiteral("systemTypeDisplay"));
    m_connector->addReadOnlyLineEdit(QStringLiteral("calc.system_type_name"), typeDisplay);
    grid->addWidget(new QLabel(tr("System Type")), 0, 0);
    grid->addWidget(typeDisplay, 0, 1, 1, 2);
    m_setupLabel = new QLabel(tr("Setup"));
    m_setupLabel->setObjectName(QStringLiteral("setupLabel"));
    m_setupBox = new CautiousComboBox;
    m_setupBox->setObjectName(QStringLiteral("setupBox"));
    // Without a speaker library the box keeps its own empty model and is still registered with the
    // connector.
    if (m_setups)
        m_setupBox->setModel(m_setups);
    m_connector->addComboBoxByData(QStringLiteral("calc.base_setup"), m_setupBox);
    grid->addWidget(m_setupLabel, 1, 0);
    grid->addWidget(m_setupBox, 1, 1, 1, 2);
    m_dspsLabel = new QLabel(tr("DSPs (d3v)"));
    m_dspsLabel->setObjectName(QStringLiteral("dspsLabel"));
    m_dspsView = new QLineEdit;
    m_dspsView->setObjectName(QStringLiteral("dspsView"));
    m_dspsView->setReadOnly(true);
    grid->addWidget(m_dspsLabel, 2, 0);
    grid->addWidget(m_dspsView, 2, 1, 1, 2);
    auto *heading = new QLabel(tr("<h3>Position and Orientation</h3>"));
    heading->setProperty("ver4_style", QStringLiteral("heading"));
    grid->addWidget(heading, 3, 0, 1, 2);
    // One entry per coordinate, so that range, data key and grid place stay together. The third
    // entry, for example, makes zBox with -100 to 100 m, ties it to "ls.pos_z" and puts it in row
    // 4, column 2.
    const struct
    {
        const char *name;
        const char *key;
        QString label;
        double minimum;
        double maximum;
        int row;
        int column;
    } positions[] = {{"xBox", "ls.pos_x", QStringLiteral("x = "), -500, 500, 4, 0},
                     {"yBox", "ls.pos_y", QStringLiteral("y = "), -500, 500, 4, 1},
                     {"zBox", "ls.pos_z", QStringLiteral("z = "), -100, 100, 4, 2}};
    for (const auto &position : positions) {
        CautiousDoubleSpinBox *box = deviceEditorBox(QString::fromLatin1(position.name), position.minimum,
                                                     position.maximum, 2, QStringLiteral(" m"));
        m_connector->addDoubleSpinBox(QString::fromLatin1(position.key), box);
        auto *pair = new QHBoxLayout;
        pair->setSpacing(3);
        pair->addWidget(new QLabel(position.label));
        pair->addWidget(box);
        grid->addLayout(pair, position.row, position.column);
    }
    CautiousDoubleSpinBox *phi = deviceEditorBox(QStringLiteral("phiBox"), 0, 360, 0, QStringLiteral("°"));
    phi->setWrapping(true);
    m_connector->addDoubleSpinBox(QStringLiteral("ls.dir_phi"), phi);
    auto *phiPair = new QHBoxLayout;
    phiPair->setSpacing(3);
    phiPair->addWidget(new QLabel(QStringLiteral("φ = ")));
    phiPair->addWidget(phi);
    grid->addLayout(phiPair, 5, 0);
    m_speakerStack = new QStackedWidget;
    m_speakerStack->setObjectName(QStringLiteral("speakerStack"));
    m_riggingSubEditor = new RiggingSubEditor;
    m_riggingSubEditor->setContext(m_actions);
    // m_riggingPlace and m_riggingSubEditor are the same widget, as are the two pointers for the
    // single speaker below. The places serve for choosing the stack page, the editors for setting
    // the object.
    m_riggingPlace = m_riggingSubEditor;
    m_riggingPlace->setObjectName(QStringLiteral("riggingSubEditor"));
    m_singleSpeakerEditor = new SingleSpeakerEditor;
    m_singleSpeakerPlace = m_singleSpeakerEditor;
    m_singleSpeakerPlace->setObjectName(QStringLiteral("singleSpeakerEditor"));
    m_clusterEditor = new ClusterComponentEditor;
    m_clusterEditor->setObjectName(QStringLiteral("clusterSubEditor"));
    m_speakerStack->addWidget(m_riggingPlace);
    m_speakerStack->addWidget(m_singleSpeakerPlace);
    m_speakerStack->addWidget(m_clusterEditor);
    m_speakerStack->setCurrentWidget(m_singleSpeakerPlace);
    // A plain QStackedWidget asks for the room of its largest page whichever one is current, which
    // would leave a gap below the smaller editors.
    PxaGui::sizeStackToCurrentPage(m_speakerStack);
    grid->addWidget(m_speakerStack, 6, 0, 1, 3);
    auto *pageLayout = static_cast<QVBoxLayout *>(m_pageSpeaker->layout());
    pageLayout->addWidget(speaker);
    pageLayout->addStretch();
}

void DeviceEditor::buildSimulationPage()
{
    m_pageSubsystem = makePage(QStringLiteral("pageSubsystem"), "sim", 6);
    auto *grid = new QGridLayout;
    auto *mute = new QPushButton(QStringLiteral("M"));
    mute->setObjectName(QStringLiteral("muteButton"));
    mute->setCheckable(true);
    mute->setToolTip(tr("Toggle Mute"));
    mute->setMaximumWidth(PxaGui::px(26));
    mute->setProperty("muteButton", true);
    auto *solo = new QPushButton(QStringLiteral("S"));
    solo->setObjectName(QStringLiteral("soloButton"));
    solo->setCheckable(true);
    solo->setToolTip(tr("Toggle Solo"));
    solo->setMaximumWidth(PxaGui::px(26));
    solo->setProperty("soloButton", true);
    m_connector->addCheckBox(QStringLiteral("ls.is_mute"), mute);
    m_connector->addCheckBox(QStringLiteral("ls.is_solo"), solo);
    auto *state = new QHBoxLayout;
    state->setSpacing(3);
    state->addStretch();
    state->addWidget(mute);
    state->addWidget(solo);
    grid->addWidget(new QLabel(tr("Speaker State")), 0, 0);
    grid->addLayout(state, 0, 2);
    m_speakerGainLabel = new QLabel(tr("Gain"));
    m_speakerGainLabel->setObjectName(QStringLiteral("speakerGainLabel"));
    m_gainBox = deviceEditorBox(QStringLiteral("gainBox"), -200, 0, 1, QStringLiteral(" dB"));
    m_connector->addDoubleSpinBox(QStringLiteral("ls.gain"), m_gainBox);
    grid->addWidget(m_speakerGainLabel, 1, 0);
    grid->addWidget(m_gainBox, 1, 2);
    m_headroomBox = deviceEditorBox(QStringLiteral("headroomBox"), -200, 200, 1, QStringLiteral(" dB"));
    m_headroomBox->setMinimumSize(167, 32);
    m_headroomBox->setReadOnly(true);
    m_headroomBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Qt shows this text in place of number and suffix whenever the value equals the minimum. The
    // minimum of -200 therefore stands for "no result", and updateHeadroom sets it for that
    // purpose.
    m_headroomBox->setSpecialValueText(tr("Not Calculated"));
    m_headroomBox->setToolTip(tr("Amplifier Gain chosen to achieve max SPL with the selected Excitation Signal."));
    m_headroomBox->setValue(-200);
    auto *headroomLabel = new QLabel(tr("Headroom"));
    headroomLabel->setObjectName(QStringLiteral("headroomLabel"));
    grid->addWidget(headroomLabel, 2, 0);
    grid->addWidget(m_headroomBox, 2, 2);
    auto *heading = new QLabel(tr("<h3>Subsystem</h3>"));
    heading->setProperty("ver4_style", QStringLiteral("heading"));
    grid->addWidget(heading, 4, 0);
    auto *subsystem = new QComboBox;
    subsystem->setObjectName(QStringLiteral("subsystemBox"));
    // Column 1 of the model supplies the visible text, while the connector matches the entry by
    // its data. Without a model the box stays empty.
    if (m_manager->autoEqsModel()) {
        subsystem->setModel(m_manager->autoEqsModel());
        subsystem->setModelColumn(1);
    }
    m_connector->addComboBoxByData(QStringLiteral("ls.auto_eq_id"), subsystem);
    grid->addWidget(subsystem, 6, 0, 1, 3);
    auto *autoEq = new QPushButton(deviceEditorIcon(QStringLiteral("wand32"), false), tr("Auto EQ..."));
    autoEq->setObjectName(QStringLiteral("autoEqButton"));
    connect(autoEq, &QPushButton::clicked, this, &DeviceEditor::requestAutoEq);
    grid->addWidget(autoEq, 7, 0, 1, 3);
    // Row 8 lies below the last used row, 7. It takes the spare height, so the controls stay
    // together at the top.
    grid->setRowStretch(8, 1);
    static_cast<QVBoxLayout *>(m_pageSubsystem->layout())->addLayout(grid);
}

// The editor takes over the widget by adding it to its layout and schedules the previous one for
// deletion. Pass a new widget or null, not the one already held, since that one would be deleted.
// deleteLater lets an old widget finish a signal that may have led here.
void DeviceEditor::setSyncWidget(QWidget *widget)
{
    if (m_syncWidget)
        m_syncWidget->deleteLater();
    m_syncWidget = widget;
    if (widget)
        m_syncSlot->addWidget(widget);
}

Pxl::DeviceObject *DeviceEditor::currentObject() const
{
    return m_object;
}

// Only moves the header's index. The shown object changes through the header's objectSelected
// signal, which the constructor connects to showObject.
void DeviceEditor::selectObject(QObject *object)
{
    m_header->setCurrentIndex(m_devices->proxyRowOf(qobject_cast<Pxl::DeviceObject *>(object)));
}

// Groups are asked first because their equalizers live in m_groupDsp and not in m_dspEditor. For
// any other device a negative dspId means there is no DSP, so the result is null and callers have
// to check it.
EqTableModel *DeviceEditor::currentEqModel() const
{
    if (m_object && qobject_cast<Pxl::SpeakerGroupObject *>(m_object.data()))
        return m_groupDsp->currentEqModel();
    if (!m_object || m_object->dspId() < 0)
        return nullptr;
    return m_dspEditor->currentEqModel();
}

// A group has a title only while the equalizers of its members are in sync; otherwise the result
// is empty. A single device named "Left" with the channel title "Input 1" gives "Left: Input 1".
QString DeviceEditor::currentEqTitle() const
{
    if (!m_object)
        return QString();
    if (auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(m_object.data()))
        return group->isEqInSync() ? tr("%1: EQ").arg(group->name()) : QString();
    if (m_object->dspId() < 0)
        return QString();
    return m_object->name() + QStringLiteral(": ") + m_dspEditor->currentChannelTitle();
}

// Takes over the device to show, or null for none. Calls during a reload are dropped; the handler
// for modelsReloaded makes up for them.
void DeviceEditor::showObject(Pxl::DeviceObject *object)
{
    if (m_manager->isReloading())
        return;
    // These three are also served when the object is unchanged, so showing the same device again
    // refreshes them without setting up the signals and pages a second time.
    m_connector->setObject(object, QString());
    m_warnings->setObject(object);
    m_overlay->setObject(object);
    if (object == m_object.data())
        return;
    // Removes every connection from the old device to this editor in one call, including the ones
    // made below only in developer mode or only for groups. Signals of the old device would
    // otherwise keep changing the pages of the new one.
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    // Has to be set before the calls below, as updateDspList, updateLayout and updateHeadroom read
    // m_object and take no argument.
    m_object = object;
    if (object) {
        connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this, &DeviceEditor::onObjectChanged);
        if (m_developerMode) {
            updateDspList();
            if (auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(object))
                connect(beam, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                        &DeviceEditor::updateDspList);
        }
        if (auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(object)) {
            connect(group, &Pxl::SpeakerGroupObject::mayBeDisplayedInPlotChanged, this,
                    &DeviceEditor::deviceMayBeDisplayedInPlotChanged);
        } else {
            // The selection group is fixed (the header offers no remove): it lives while it is shown
            // and goes as soon as another device is. Posted, so that the removal does not run inside
            // the signal that changed the shown object.
            Pxl::DevicesModel *devices = m_manager->devicesModel();
            // With the model as context object, the call is discarded if the model is destroyed
            // before the event loop gets to it.
            QTimer::singleShot(0, devices, [devices] { devices->dropSelection(); });
        }
    }
    m_audio->setObject(object);
    m_presetLibrary->setDevice(object);
    updateLayout();
    updateHeadroom();
    // The sync widget stands at the top of the page that the overlay covers, so its current height
    // is passed on as the overlay's top offset each time another device is shown.
    if (m_syncWidget)
        m_overlay->setTopOffset(m_syncWidget->height());
    m_audio->updateAmplifier2Controls();
    emit showingObject(object);
    emit deviceMayBeDisplayedInPlotChanged();
}

// Picks the least work for the changed key. A new unique id affects only the setup box, and
// changed members can alter which group pages are possible. Other keys refresh the developer's DSP
// list, except for "dsp.user_preset".
void DeviceEditor::onObjectChanged(const QString &key)
{
    if (key == QLatin1String("dsp.unique_id"))
        updateSetupEnabled();
    else if (key == QLatin1String("m2m.members"))
        updateLayout();
    else if (key != QLatin1String("dsp.user_preset") && m_developerMode)
        updateDspList();
}

void DeviceEditor::updateDspList()
{
    if (!m_object)
        return;
    m_dspsView->setText(Pxa::deviceIdentityStrings(m_object->deviceSpec()).join(QStringLiteral(", ")));
    // Back to the start, because a line edit with a long text would otherwise show its end.
    m_dspsView->setCursorPosition(0);
}

// Shows the level from the simulation together with what limits it. For a device that is not a
// loudspeaker system the box is left alone, since the page it stands on is not shown then.
void DeviceEditor::updateHeadroom()
{
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data());
    if (!system)
        return;
    const std::optional<Pxa::AudioSystem::LimitingLevel> headroom =
        m_simulation ? m_simulation->systemLevel(system) : std::nullopt;
    // No simulation and no result for this system are treated alike: the minimum makes the box
    // read "Not Calculated". A calculated level of -200 or less would look the same, as the box
    // clamps it to its minimum.
    if (!headroom) {
        m_headroomBox->setValue(m_headroomBox->minimum());
        return;
    }
    QString cause;
    switch (headroom->limitedBy) {
    case Pxa::AudioSystem::LimitingLevel::BandLimiter:
        cause = tr("limiter");
        break;
    case Pxa::AudioSystem::LimitingLevel::SpeakerPower:
        cause = tr("speaker max");
        break;
    case Pxa::AudioSystem::LimitingLevel::DspInput:
        cause = tr("input clip");
        break;
    }
    // The suffix carries the cause, so a level of 12.3 limited by SpeakerPower reads "12.3 dB ->
    // speaker max".
    m_headroomBox->setSuffix(tr(" dB -> %1").arg(cause));
    m_headroomBox->setValue(headroom->level);
}

// Null is allowed and takes the simulation away; the closing updateHeadroom then resets the box
// for a loudspeaker system. The old simulation is disconnected first, so its late signals no
// longer trigger updates.
void DeviceEditor::setSimulation(Pxl::Simulation *simulation)
{
    if (m_simulation)
        disconnect(m_simulation, nullptr, this, nullptr);
    m_simulation = simulation;
    if (simulation) {
        connect(simulation, &Pxl::Simulation::audioSystemChanged, this, &DeviceEditor::updateHeadroom);
        connect(simulation, &Pxl::Simulation::inputSignalChanged, this, &DeviceEditor::updateHeadroom);
    }
    updateHeadroom();
}

// Links hovering in both directions: an element in the DSP editor highlights its band in the plot,
// and a hovered band highlights its row in the table. The connection handles are stored because
// one link does not involve this object as sender or receiver and the other ends in a lambda, so
// neither could be removed singly by naming a slot here.
void DeviceEditor::setSpectrum(EqGui *spectrum)
{
    for (const QMetaObject::Connection &connection : qAsConst(m_spectrumConnections))
        disconnect(connection);
    m_spectrumConnections.clear();
    m_spectrum = spectrum;
    if (!spectrum)
        return;
    m_spectrumConnections << connect(m_dspEditor, &DspPresetEditor::eqElementHovered, spectrum,
                                     &EqGui::setHighlightedBand);
    // The model is looked up at each hover and not captured, since it changes with the shown
    // device and, for groups, comes from another editor.
    m_spectrumConnections << connect(spectrum, &EqGui::eqHovered, this, [this](int row) {
        if (!m_object)
            return;
        if (EqTableModel *model = currentEqModel())
            model->setHighlightedRow(row);
    });
}

std::shared_ptr<Pxa::Filter> DeviceEditor::currentFir() const
{
    return m_audio->currentFir();
}

// The setup can be changed only while the device has no unique id. This runs again when
// "dsp.unique_id" changes and whenever the setup model has been given a new system.
void DeviceEditor::updateSetupEnabled()
{
    m_setupBox->setEnabled(!(m_object && m_object->uniqueId().has_value()));
}

// Decides what is visible for the shown object and binds the matching editors. The decisions are
// collected in a PageLayout first and applied in one go, so the tool box does not pass through
// intermediate states.
void DeviceEditor::updateLayout()
{
    if (m_manager->isReloading())
        return;
    m_header->updateButtons();
    PageLayout layout;
    // Read before any page is inserted or removed, because the current page may be one of those
    // that go. applyPageLayout looks for this tag again at the end.
    if (QWidget *current = m_toolBox->currentWidget())
        layout.currentTag = current->property("tag").toString();
    Pxl::DeviceObject *object = m_object;
    // Editors of another kind let go of their object.
    if (!qobject_cast<Pxl::SpeakerGroupObject *>(object))
        bindGroupParts(nullptr);
    if (!qobject_cast<Pxl::LoudspeakerSystemObject *>(object))
        bindComponentEditors(nullptr, -1);
    if (!object) {
        applyPageLayout(layout);
        return;
    }
    auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(object);
    // An empty group leaves the pages as they are. Once members arrive, the change of
    // "m2m.members" reaches onObjectChanged, which calls this method again.
    if (group && group->isEmpty())
        return;
    layout.cloneEnabled = !group && object->category() != Pxl::DeviceObject::VirtualMatrix;
    m_routingEditor->setObject(object);
    const bool hasDsp = object->dspId() >= 0;
    layout.showAudioControl = layout.showPresetLibrary = hasDsp;
    if (hasDsp) {
        // The header is shared by all devices, so the validator has to be taken off again for a
        // device without a DSP.
        m_header->setNameValidator(m_nameValidator);
        m_dspEditor->setObject(object);
    } else {
        m_header->setNameValidator(nullptr);
    }
    if (qobject_cast<Pxl::LoudspeakerSystemObject *>(object)) {
        // Set when the speaker definition is missing. The layout has been filled for that case by
        // then and is applied as it stands.
        bool stop = false;
        applyLoudspeakerRules(layout, &stop);
        if (stop) {
            applyPageLayout(layout);
            return;
        }
    } else if (group) {
        layout.showGroupMembers = true;
        bindGroupParts(group);
        const QVector<Pxl::LoudspeakerSystemObject *> members = group->members();
        if (!members.isEmpty()) {
            // One member without a DSP is enough to hide the common audio page. With dspId values
            // of 4, 7 and -1, allDsp ends up false, while the speaker and simulation pages are
            // still shown.
            bool allDsp = true;
            for (Pxl::LoudspeakerSystemObject *member : members)
                allDsp = allDsp && member->dspId() >= 0;
            layout.showGroupAudio = allDsp;
            layout.showGroupSpeaker = layout.showGroupSimulation = true;
        }
    } else if (object->category() == Pxl::DeviceObject::Amplifier2) {
        layout.showAmplifier2Controls = true;
    } else {
        m_dspEditor->setLeastHeight(400);
        layout.showAmplifierControls = true;
        m_audio->updateBasePresets();
        m_audio->updateInputSelector();
    }
    applyPageLayout(layout);
    // Pages are inserted with an empty icon, and the current index need not change when that
    // happens, so the icons are set here explicitly.
    updateToolBoxIcons();
    // Comes last: the filterset and setup boxes got new rows while their signals were blocked, so
    // the object's values have to be written into them again.
    m_connector->updateWidgets();
}

// Fills in the part of the layout that depends on the speaker definition and binds the component
// editor for the system's category. The shown object must be a loudspeaker system; updateLayout
// checks this before the call, and the cast result is used without a test.
void DeviceEditor::applyLoudspeakerRules(PageLayout &layout, bool *stop)
{
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data());
    Pxl::ScenarioSpeakerLibrary *library = m_manager->speakerLibrary();
    const QString type = system->systemType();
    const Pxl::ScenarioSpeakerLibrary::SystemInfo info =
        library ? library->systemInfo(type) : Pxl::ScenarioSpeakerLibrary::SystemInfo();
    // Covers a missing library as well as a type that the library does not know, as both leave the
    // id empty. The code below can therefore use library without checking it.
    if (info.systemId.isEmpty()) {
        layout.showAudioControl = false;
        layout.cloneEnabled = false;
        layout.showMissingDefinition = true;
        // updateLayout releases these editors only for other kinds of device. Here the object is a
        // loudspeaker system, so they would keep the one shown before.
        bindComponentEditors(nullptr, -1);
        *stop = true;
        return;
    }
    const Pxl::ScenarioSpeakerLibrary::DspSystemInfo dsp = library->dspSystemInfo(type);
    if (!dsp.filtersetIds.isEmpty()) {
        // The definition fixes the filterset in one of two ways. If there are setups, the first
        // one decides by naming a filterset or not, and the rules are not looked at. Without
        // setups, any filterset rule is enough.
        const bool predetermined = !info.setupIds.isEmpty()
                                       ? !library->setupFilterInfo(type, info.setupIds.first()).filterset.isEmpty()
                                       : !info.filtersetRules.isEmpty();
        // A fixed filterset hides the selector from ordinary users. In developer mode it stays
        // visible but disabled, so the value can be read and not changed.
        layout.showFiltersetSelector = !predetermined || m_developerMode;
        layout.filtersetSelectorEnabled = !predetermined;
    }
    layout.showSpeaker = layout.showSimulation = true;
    const bool beam = system->isSystemCategory3Or4();
    layout.showBeamControls = beam;
    layout.showSpeakerGain = !beam;
    layout.showInputRouting = !beam;
    // Set directly and not through the PageLayout, because these are rows inside the speaker page
    // and not pages of their own.
    m_dspsLabel->setVisible(m_developerMode && system->dspId() >= 0);
    m_dspsView->setVisible(m_developerMode && system->dspId() >= 0);
    m_dspEditor->setLeastHeight(200);

    const int category = system->systemCategory();
    // Categories 0 and 3 use the rigging editor, 1 and 4 the cluster editor, and the rest the
    // single speaker editor. bindComponentEditors repeats this mapping, and the two have to agree,
    // or the visible editor would have no object. For category 4, cluster is true, so
    // m_clusterEditor is both shown and bound.
    const bool splayed = category == 0 || category == 3;
    const bool cluster = category == 1 || category == 4;
    m_speakerStack->setCurrentWidget(splayed ? m_riggingPlace : cluster ? m_clusterEditor : m_singleSpeakerPlace);
    m_setupLabel->setVisible(category != 2);
    m_setupBox->setVisible(category != 2);
    bindComponentEditors(system, category);

    const Pxl::SpeakerLibrary *descriptions = m_configuration ? m_configuration->speakerLibrary() : nullptr;
    const Pxl::SpeakerSystemDescription description =
        descriptions ? descriptions->speakerSystems().value(type) : Pxl::SpeakerSystemDescription();
    {
        // Exchanging the rows can move the current index of the box. Blocked signals keep that
        // from being passed on as a choice made by the user; updateLayout restores the display
        // afterwards. The same holds for the setup box below.
        const QSignalBlocker blocker(m_filtersetSelector);
        m_filtersets->setSystemDescription(description);
    }
    if (m_setups) {
        const QSignalBlocker blocker(m_setupBox);
        m_setups->setSystem(description);
    }
    updateSetupEnabled();
}

// Brings tool box and widgets in line with the layout. Pages that are already in place are left
// untouched, so a change of device does not rebuild the whole box.
void DeviceEditor::applyPageLayout(const PageLayout &layout)
{
    const struct
    {
        QWidget *page;
        QString title;
        bool shown;
    } pages[] = {{m_pageDsp, tr("Audio Control"), layout.showAudioControl},
                 {m_pagePreset, tr("Preset Library"), layout.showPresetLibrary},
                 {m_pageSpeaker, tr("Speaker"), layout.showSpeaker},
                 {m_pageSubsystem, tr("Simulation"), layout.showSimulation},
                 {m_pageRouting, tr("Input Routing"), layout.showInputRouting},
                 {m_groupAudio, tr("Audio Control"), layout.showGroupAudio},
                 {m_groupSpeaker, tr("Speaker"), layout.showGroupSpeaker},
                 {m_groupSimulation, tr("Simulation"), layout.showGroupSimulation}};
    // Counts the shown pages so far and thus gives the index for the next insertion. This works
    // because pages enter in table order and unwanted ones are removed on the way. If only Speaker
    // and Simulation are present and all of the first four are wanted, Audio Control goes in at 0
    // and Preset Library at 1; the other two are found and raise the count to 4.
    int position = 0;
    for (const auto &entry : pages) {
        const int index = m_toolBox->indexOf(entry.page);
        if (entry.shown) {
            if (index < 0)
                m_toolBox->insertItem(position, entry.page, QIcon(), entry.title);
            ++position;
        } else if (index >= 0) {
            // The page's scroll area goes later; until then it would keep
            // resizing the page, against the page's new place.
            for (QWidget *parent = entry.page->parentWidget(); parent && parent != m_toolBox;
                 parent = parent->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(parent)) {
                    area->takeWidget();
                    break;
                }
            }
            // removeItem takes the page out without deleting it, so the same page can be inserted
            // again for a later device.
            m_toolBox->removeItem(index);
            entry.page->hide();
        }
    }
    m_clone->setEnabled(layout.cloneEnabled);
    m_missingDsd->setVisible(layout.showMissingDefinition);
    m_gainBox->setVisible(layout.showSpeakerGain);
    m_speakerGainLabel->setVisible(layout.showSpeakerGain);
    m_beamGroup->setVisible(layout.showBeamControls);
    m_filtersetSelector->setVisible(layout.showFiltersetSelector);
    m_filtersetSelector->setEnabled(layout.filtersetSelectorEnabled);
    m_ampWidget->setVisible(layout.showAmplifierControls);
    m_groupMemberList->setVisible(layout.showGroupMembers);
    m_amp2Widget->setVisible(layout.showAmplifier2Controls);
    // Reopens the kind of page that was open before. Going from a single system to a group, the
    // tag "hw" leads from pageSpeaker to groupSpeakerPage. If no page has the tag, the tool box
    // keeps its own choice.
    for (int i = 0; i < m_toolBox->count(); ++i) {
        if (m_toolBox->widget(i)->property("tag").toString() == layout.currentTag) {
            m_toolBox->setCurrentIndex(i);
            break;
        }
    }
}

// The open page gets the up arrow, the others the down arrow. Both icons are static, so they are
// loaded at the first call and stay the same for the rest of the program run, even if the style
// changes.
void DeviceEditor::updateToolBoxIcons()
{
    static const QIcon up = deviceEditorIcon(QStringLiteral("chevronup32"), true);
    static const QIcon down = deviceEditorIcon(QStringLiteral("chevrondown32"), true);
    for (int i = 0; i < m_toolBox->count(); ++i)
        m_toolBox->setItemIcon(i, i == m_toolBox->currentIndex() ? up : down);
}

// Reached from the simulation page and from the DSP editor. It serves single loudspeaker systems
// only; the group editors send their own autoEqDialogRequested, which buildGroupParts passes on
// directly.
void DeviceEditor::requestAutoEq()
{
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data());
    if (!system)
        return;
    auto *autoEqs = qobject_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel());
    const int row = system->autoEqRow();
    // A missing model or a negative row gives null without asking the model. That case is logged
    // and no dialog is requested.
    Pxl::AutoEqObject *autoEq = autoEqs && row >= 0 ? autoEqs->autoEqAt(row) : nullptr;
    if (autoEq)
        emit autoEqDialogRequested(autoEq);
    else
        qCCritical(lcScenarioEditors) << "Auto EQ for" << system->name() << "not found";
}

// Sets up the second family of pages, used when a speaker group is shown. They stay outside the
// tool box until updateLayout finds a group with members.
void DeviceEditor::buildGroupParts()
{
    m_memberModel = new SpeakerGroupMemberListModel(m_mapper, this);
    m_groupMemberList->setObjectName(QStringLiteral("groupMemberList"));
    m_groupMemberList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_groupMemberList->setMinimumHeight(30);
    m_groupMemberList->setMaximumHeight(70);
    m_groupMemberList->setSelectionMode(QAbstractItemView::NoSelection);
    m_groupMemberList->setFlow(QListView::LeftToRight);
    m_groupMemberList->setWrapping(true);
    m_groupMemberList->setProperty("blockItems", true);
    m_groupMemberList->setResizeMode(QListView::Adjust);
    m_groupMemberList->setSpacing(2);
    m_groupMemberList->setModel(m_memberModel);
    new SyncStateDelegate(m_groupMemberList, QSize(12, 12));
    m_groupMemberList->hide();

    m_groupDsp = new SpeakerGroupEditorDsp(m_manager, this);
    m_groupSpeakerEditor = new SpeakerGroupEditorSpeaker(
        m_actions, m_manager, m_configuration ? m_configuration->speakerLibrary() : nullptr, this);
    m_groupSimulationEditor = new SpeakerGroupEditorSimulation(m_manager, this);
    m_groupAudio = makePage(QStringLiteral("groupAudioPage"), "audio", 6);
    m_groupSpeaker = makePage(QStringLiteral("groupSpeakerPage"), "hw", 6);
    m_groupSimulation = makePage(QStringLiteral("groupSimulationPage"), "sim", 6);
    const struct
    {
        QWidget *page;
        QWidget *editor;
        const char *name;
        const char *tag;
    } pages[] = {{m_groupAudio, m_groupDsp, "groupAudioEditor", "audio"},
                 {m_groupSpeaker, m_groupSpeakerEditor, "groupSpeakerEditor", "hw"},
                 {m_groupSimulation, m_groupSimulationEditor, "groupSimulationEditor", "sim"}};
    for (const auto &page : pages) {
        page.editor->setObjectName(QLatin1String(page.name));
        page.editor->setProperty("tag", QString::fromLatin1(page.tag));
        auto *layout = static_cast<QVBoxLayout *>(page.page->layout());
        layout->addWidget(page.editor);
        layout->addStretch();
    }
    connect(m_groupDsp, &SpeakerGroupEditorDsp::uiStateChanged, this, &DeviceEditor::currentEqChanged);
    connect(m_groupDsp, &SpeakerGroupEditorDsp::autoEqDialogRequested, this, &DeviceEditor::autoEqDialogRequested);
    connect(m_groupSimulationEditor, &SpeakerGroupEditorSimulation::autoEqDialogRequested, this,
            &DeviceEditor::autoEqDialogRequested);
    connect(m_groupDsp, &SpeakerGroupEditorDsp::simulationTabRequested, this, [this] {
        // The simulation page is in the tool box only while the layout shows it, so its presence
        // is checked before switching to it.
        if (m_toolBox->indexOf(m_groupSimulation) >= 0)
            m_toolBox->setCurrentWidget(m_groupSimulation);
    });
    // A reset library may know other component types.
    if (auto *library = dynamic_cast<QAbstractItemModel *>(m_manager->speakerLibrary()))
        connect(library, &QAbstractItemModel::modelReset, this, [this] {
            // First the layout, since a definition may have appeared or vanished and the editors
            // have to be bound anew; then the rigging editor reads the component types for the
            // object it now holds.
            updateLayout();
            m_riggingSubEditor->refreshComponentTypes();
        });
}

// Keeps the four group parts on the same group. Null releases them, which updateLayout does as
// soon as the shown object is not a group.
void DeviceEditor::bindGroupParts(Pxl::SpeakerGroupObject *group)
{
    m_memberModel->setSpeakerGroup(group);
    m_groupDsp->setSpeakerGroup(group);
    m_groupSimulationEditor->setSpeakerGroup(group);
    m_groupSpeakerEditor->setSpeakerGroup(group);
}

// Gives the system to the one editor that fits its category and null to the other two, so a hidden
// editor does not keep working on a device. For category 1 only m_clusterEditor gets it. With a
// null system all three are released, whatever the category; callers pass -1 then.
void DeviceEditor::bindComponentEditors(Pxl::LoudspeakerSystemObject *system, int category)
{
    const bool splayed = category == 0 || category == 3;
    const bool cluster = category == 1 || category == 4;
    m_riggingSubEditor->setObject(splayed ? system : nullptr);
    m_clusterEditor->setObject(cluster ? system : nullptr);
    m_singleSpeakerEditor->setObject(!splayed && !cluster ? system : nullptr);
}

namespace {

// The wait cursor while an export builds its model: shown once, taken back
// once, also when the editor goes before the build ends.
class ExportWaitCursor
{
public:
    ExportWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ExportWaitCursor() { release(); }
    // Not copyable, because each copy would restore the cursor once more in its destructor. The
    // export shares one instance through a shared_ptr instead.
    ExportWaitCursor(const ExportWaitCursor &) = delete;
    ExportWaitCursor &operator=(const ExportWaitCursor &) = delete;
    // Qt keeps override cursors on a stack, and a second restore would remove one that belongs to
    // somebody else. m_held makes later calls do nothing, such as the one from the destructor
    // after a callback has already released the cursor.
    void release()
    {
        if (m_held)
            QApplication::restoreOverrideCursor();
        m_held = false;
    }

private:
    bool m_held = true;
};

} // namespace

void DeviceEditor::showExportFailure(const QString &title, const QString &path, const QString &reason)
{
    qCWarning(lcScenarioEditors).noquote() << "Export to" << path << "failed:" << reason;
    // Both values go in with one arg call. Chained calls would also replace a "%2" that happens to
    // be part of the path.
    PxaGui::Prompter::critical(this, title, tr("The export to %1 failed:\n%2").arg(path, reason));
}

// Ends silently when there is no device, no active preset or no chosen file. Only a failed write
// is reported, with the reason that the writer leaves in error. The XML export below follows the
// same pattern.
void DeviceEditor::exportPresetAsBinary()
{
    Pxa::DPreset *preset = m_object ? m_object->activePreset() : nullptr;
    if (!preset)
        return;
    const QString caption = tr("Export Preset as Binary");
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, caption, QStringLiteral("orv-export.bin"),
                                                           tr("bin-Presets (*.bin)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!DeviceExports::writePresetImage(m_manager->repository(), *preset, path, &error))
        showExportFailure(caption, path, error);
}

void DeviceEditor::exportPresetAsXml()
{
    Pxa::DPreset *preset = m_object ? m_object->activePreset() : nullptr;
    if (!preset)
        return;
    const QString caption = tr("Export Preset as XML");
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, caption, QStringLiteral("orv-export.xml"),
                                                           tr("xml-files (*.xml)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!DeviceExports::writePresetXml(*preset, path, &error))
        showExportFailure(caption, path, error);
}

// Works for beam loudspeaker systems only. The path is asked for first; then the array model is
// built as a future, and the file is written in the finished callback, after this method has
// returned.
void DeviceEditor::exportSpeakerToXglc()
{
    using ArrayPtr = std::shared_ptr<Pxl::BeamsteeringArray>;
    // A guarded pointer, because the system can be deleted while the file dialog is open or the
    // model is being built.
    const QPointer<Pxl::BeamLoudspeakerSystemObject> system =
        qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(m_object.data());
    if (!system)
        return;
    const QString key = QStringLiteral("systemXglcPath");
    QSettings settings;
    const QString folder =
        settings.value(key, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toString();
    const QString caption = tr("Export Speaker to XGLC...");
    const QString path = PxaGui::getSaveFileNameWithSuffix(
        this, caption, DeviceExports::proposedFilePath(folder, system->name(), QStringLiteral(".xglc")),
        tr("Rododuzuva xglc files (*.xglc)"));
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a path is chosen, so the next export proposes it even if
    // this one fails later.
    settings.setValue(key, QFileInfo(path).absolutePath());

    const QFuture<ArrayPtr> build = Pxl::beamArrayFuture(this, system, m_manager->scenario(), true);
    // Held jointly by both callbacks. If neither of them runs, the destructor takes the wait
    // cursor back once the last copy is gone.
    const auto cursor = std::make_shared<ExportWaitCursor>();
    const QPointer<DeviceEditor> self(this);
    const auto finished = [self, system, path, caption, cursor](const QFuture<ArrayPtr> &done) {
        // Released before anything else, so that a failure message further down does not come up
        // under the wait cursor.
        cursor->release();
        ArrayPtr array;
        QString error;
        try {
            // The build has ended, so this does not block. waitForFinished is not const, hence the
            // copy, which shares its state with done.
            QFuture<ArrayPtr>(done).waitForFinished(); // raises what the build ended with
            // A future can finish without a result, and result() must not be called then. array
            // stays null and is handled below as a failed build.
            if (done.resultCount() > 0)
                array = done.result();
        } catch (const Pxa::Exception &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Checked before the result is used, because the writer needs the system as well as the
        // array. A system that is gone or removed from the scenario cancels the export with a log
        // entry only, even if the model was built.
        if (!system || system->isRemoved()) {
            qCWarning(lcScenarioEditors).noquote()
                << "Cancelling export to" << path << "as BLSO unexpectedly deleted";
            return;
        }
        // With the editor gone the export is dropped as well, as there is no window left to report
        // a failure to.
        if (!self)
            return;
        // The message of a caught exception is preferred; the general text is for a build that
        // ended without a result and without an exception.
        if (!array) {
            self->showExportFailure(caption, path,
                                    error.isEmpty() ? tr("The model of the loudspeaker system could not be built.")
                                                    : error);
            return;
        }
        qCDebug(lcScenarioEditors).noquote() << "Exporting to" << path;
        if (!DeviceExports::writeSpeakerXglc(system, *array, path, &error))
            self->showExportFailure(caption, path, error);
    };
    // For a build that was cancelled there is no result to look at, so this only takes back the
    // cursor and reports the failure if the editor still exists.
    const auto canceled = [self, path, caption, cursor]() {
        cursor->release();
        if (self)
            self->showExportFailure(caption, path, tr("The model of the loudspeaker system could not be built."));
    };
    Pxa::observeFuture<ArrayPtr>(this, build, finished, canceled);
}
