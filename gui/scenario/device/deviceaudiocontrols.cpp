/*
 * Builds the amplifier widgets into containers passed in and keeps them in step with the shown
 * object and its working preset. setObject stores the object and bindPreset moves the preset
 * connections, after which the preset's signals refresh the FIR filter, the add-channel button and
 * the sampling rate. Edits travel back by three routes: keys bound through the connector, the
 * amplifier object for the base preset, and a newly made preset provider for the rate and the
 * dialogs. setObject leaves the base preset list and input selector alone, so the caller refreshes
 * them with their own update methods.
 */
#include "scenario/device/deviceaudiocontrols.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

#include "common/editors/uipresetconnector.h"
#include "common/indicators/ledindicator.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/models/inputselectormodel.h"
#include "common/modules/abstractconwindowfactory.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/dsp/filter.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/frequencygrid.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/presetprovidera2o.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/synctexts.h"
#include "pxl/userpresets/pup.h"
#include "scenario/editors/speakergrouppages.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// The input types whose real input the device's user-input choice decides.
constexpr int deviceAudioSelectableTypes[] = {0, 1, 2, 17, 18, 19};

// An empty tip leaves the button without a tooltip, as for "Add Channel...".
QPushButton *deviceAudioButton(const QString &name, const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

const QList<int> &DeviceAudioControls::offeredSampleRateCodes()
{
    static const QList<int> codes{1, 3};
    return codes;
}

// Codes that the selector does not offer still get a name: 5 gives "192 kHz", and 6 gives
// "Unsupported (6)".
QString DeviceAudioControls::sampleRateName(int code)
{
    switch (code) {
    case 0:
        return tr("?", "Sampling Rate");
    case 1:
        return tr("48 kHz", "Sampling Rate");
    case 2:
        return tr("88.2 kHz", "Sampling Rate");
    case 3:
        return tr("96 kHz", "Sampling Rate");
    case 4:
        return tr("176.4 kHz", "Sampling Rate");
    case 5:
        return tr("192 kHz", "Sampling Rate");
    default:
        return tr("Unsupported (%1)", "Sampling Rate").arg(code);
    }
}

double DeviceAudioControls::sampleRateHz(int code)
{
    // The index is the code, so the order must match the cases in sampleRateName: code 3 reads
    // 96000.0. A further code needs an entry here, a higher bound in the next line and a case
    // there. Code 0 yields 0.0 just as an unknown code does, so callers cannot tell the two apart
    // by the result.
    static const double rates[] = {0.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    return code >= 0 && code < 6 ? rates[code] : 0.0;
}

void DeviceAudioControls::showFilterState(LedIndicator *led, const QVariant &state)
{
    if (!led)
        return;
    bool ok = false;
    const int value = state.toInt(&ok);
    // A state that does not convert to an integer becomes -1, which reaches the default case and
    // shows the out-of-sync colour. The tooltip is set before the style is fetched, so the text is
    // right even without a style instance.
    const int v = ok ? value : -1;
    led->setToolTip(Pxl::beamFilterStateText(v));
    GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!style)
        return;
    switch (v) {
    case 0:
        led->setColorImmediately(style->meterBackground());
        break;
    case 1:
        led->setColorImmediately(style->linkIndicatorInSync());
        break;
    // State 2 is the one animated state, running from the syncing to the in-sync colour; 3, 100
    // and 101 show the syncing colour steadily.
    case 2:
        led->animateColor(style->linkIndicatorSyncing(), style->linkIndicatorInSync(), 1000);
        break;
    case 3:
    case 100:
    case 101:
        led->setColorImmediately(style->linkIndicatorSyncing());
        break;
    default:
        led->setColorImmediately(style->linkIndicatorOutOfSync());
        break;
    }
}

// Stops at the first input whose type is in the list: a type of 17 gives true, while a preset with
// just type 3 gives false. A null preset or one without a device item also gives false.
bool DeviceAudioControls::hasSelectableInputType(const Pxa::DPreset *preset)
{
    const Pxa::TIAddr root = Pxa::TIAddr::deviceRoot();
    const Pxa::TreeItem *device = preset && preset->exists(root) ? preset->item(root) : nullptr;
    if (!device)
        return false;
    for (const Pxa::TreeItem *input : device->children(QStringLiteral("input"))) {
        // An absent type must not be read as a number: an empty value converts to 0, which is
        // itself one of the selectable types.
        if (!input->hasChild(QStringLiteral("inputtype")))
            continue;
        const int type = input->childValue(QStringLiteral("inputtype")).toInt();
        for (int selectable : deviceAudioSelectableTypes) {
            if (type == selectable)
                return true;
        }
    }
    return false;
}

// Used both to read the filter in updateFir and to recognise its value changes in bindPreset, so
// the two cannot drift apart.
Pxa::TIAddr DeviceAudioControls::firAddress()
{
    return Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0).child(QStringLiteral("fir"), 0);
}

// The three containers must not be null, and ampWidget and amp2Widget must not have a layout yet,
// because each is given one here. As a child of the editor, this object is deleted with it.
DeviceAudioControls::DeviceAudioControls(WidgetModelConnector *connector, QWidget *ampWidget, QWidget *amp2Widget,
                                         QWidget *beamGroup, QWidget *editor)
    : QObject(editor)
    , m_editor(editor)
    , m_inputModel(new Pxl::InputSelectorModel(this))
{
    ampWidget->setProperty("ver4_style", QStringLiteral("transparent"));
    auto *grid = new QGridLayout(ampWidget);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);
    grid->setContentsMargins(0, 0, 0, 0);
    m_typeDisplay = new QLineEdit(ampWidget);
    m_typeDisplay->setObjectName(QStringLiteral("typeDisplay"));
    grid->addWidget(m_typeDisplay, 0, 0, 1, 2);
    m_gainBox = SpeakerGroupPages::masterGainBox(ampWidget);
    auto *gainLabel = new QLabel(tr("Master Gain"), ampWidget);
    gainLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(gainLabel, 1, 0);
    grid->addWidget(m_gainBox, 1, 1);
    m_basePresetSelector = new CautiousComboBox(ampWidget);
    m_basePresetSelector->setObjectName(QStringLiteral("basePresetSelector"));
    m_basePresetSelector->setMinimumWidth(200);
    m_basePresetSelector->setMaximumWidth(300);
    auto *baseLabel = new QLabel(tr("Base Preset"), ampWidget);
    baseLabel->setObjectName(QStringLiteral("label_14"));
    grid->addWidget(baseLabel, 2, 0);
    grid->addWidget(m_basePresetSelector, 2, 1);
    m_inputLabel = new QLabel(tr("Input"), ampWidget);
    m_inputLabel->setObjectName(QStringLiteral("dspInputLabel"));
    m_inputSelector = new QComboBox(ampWidget);
    m_inputSelector->setObjectName(QStringLiteral("dspInputSelector"));
    m_inputSelector->setMinimumWidth(200);
    m_inputSelector->setMaximumWidth(300);
    m_inputSelector->setModel(m_inputModel);
    grid->addWidget(m_inputLabel, 3, 0);
    grid->addWidget(m_inputSelector, 3, 1);

    auto *row = new QHBoxLayout(amp2Widget);
    row->setObjectName(QStringLiteral("horizontalLayout_5"));
    row->setContentsMargins(0, 0, 0, 0);
    m_addChannel = deviceAudioButton(QStringLiteral("addChannelButton"), tr("Add Channel..."), QString(), amp2Widget);
    m_inputs = deviceAudioButton(QStringLiteral("configInputButton"), tr("Inputs..."), tr("Configure Inputs..."),
                                 amp2Widget);
    m_outputs = deviceAudioButton(QStringLiteral("configOutputButton"), tr("Outputs..."),
                                  tr("Configure Outputs..."), amp2Widget);
    m_sampleRate = new QComboBox(amp2Widget);
    m_sampleRate->setObjectName(QStringLiteral("srSelector"));
    row->addWidget(m_addChannel);
    row->addWidget(m_inputs);
    row->addWidget(m_outputs);
    row->addWidget(m_sampleRate);
    // Each item carries the rate in Hz as its data, not the code: code 3 becomes "96 kHz" with
    // 96000.0. onSampleRateChosen writes this data to the preset unchanged.
    for (int code : offeredSampleRateCodes())
        m_sampleRate->addItem(sampleRateName(code), sampleRateHz(code));
    // Adding the first item to an empty combo box selects it. This clears that selection, so no
    // rate is shown before a preset supplies one; the change handler is not connected yet.
    m_sampleRate->setCurrentIndex(-1);
    UiPresetConnector::setUseData(m_sampleRate);

    m_led = new LedIndicator(beamGroup);
    m_led->setObjectName(QStringLiteral("filterStateLed"));
    m_led->setMaximumSize(25, 25);
    // If the group has no box layout, the LED remains its child but is not placed by a layout.
    if (auto *beamLayout = qobject_cast<QBoxLayout *>(beamGroup->layout()))
        beamLayout->insertWidget(0, m_led);

    connector->addReadOnlyLineEdit(QStringLiteral("calc.device_type"), m_typeDisplay);
    connector->addDoubleSpinBox(QStringLiteral("dsp.master_gain"), m_gainBox);
    connector->addComboBoxByData(QStringLiteral("dsp.user_input"), m_inputSelector);
    connector->addCustomWidget(QStringLiteral("calc.filter_state_eff"), m_led,
                               [](QWidget *widget, const QVariant &value) {
                                   showFilterState(qobject_cast<LedIndicator *>(widget), value);
                               });

    // currentIndexChanged also fires when code moves the selection. That is why updateBasePresets
    // blocks the selector's signals and updateSampleRateSelection raises a guard; a new method
    // that sets either selector needs the same care.
    connect(m_basePresetSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeviceAudioControls::onBasePresetChosen);
    connect(m_sampleRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeviceAudioControls::onSampleRateChosen);
    connect(m_addChannel, &QPushButton::clicked, this, &DeviceAudioControls::openAddChannel);
    connect(m_inputs, &QPushButton::clicked, this, &DeviceAudioControls::openInputs);
    connect(m_outputs, &QPushButton::clicked, this, &DeviceAudioControls::openOutputs);
}

DeviceAudioControls::~DeviceAudioControls() = default;

// The configuration and factory are kept as raw pointers, so they must stay alive until replaced
// by another call here or until this object is gone. Nothing is refreshed: a new mapper takes
// effect at the next updateInputSelector or makeProvider.
void DeviceAudioControls::setContext(Pxl::DeviceMapper *mapper, Pxl::ScenarioConfiguration *configuration,
                                     AbstractConWindowFactory *factory)
{
    m_mapper = mapper;
    m_configuration = configuration;
    m_factory = factory;
}

// Gives null once the object is gone, even if its preset still exists.
Pxa::DPreset *DeviceAudioControls::preset() const
{
    return m_object && m_preset ? m_preset.data() : nullptr;
}

// Null is accepted: the old object is disconnected, its preset released and its filter dropped.
// Passing the same object again keeps the key connection but still picks up a changed working
// preset.
void DeviceAudioControls::setObject(Pxl::DeviceObject *object)
{
    if (object != m_object.data()) {
        disconnect(m_objectConnection);
        m_object = object;
        if (object) {
            m_objectConnection = connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                         [this](const QString &key) {
                                             if (key != QLatin1String("dsp.user_preset"))
                                                 return;
                                             // A new base preset may come with a new working preset.
                                             bindPreset();
                                             updateBasePresets();
                                             updateInputSelector();
                                         });
        }
    }
    // The preset has to be bound first, because updateFir reads it through preset().
    bindPreset();
    updateFir();
}

void DeviceAudioControls::bindPreset()
{
    // A negative dspId counts as having no working preset, so activePreset is not asked for.
    Pxa::DPreset *current = m_object && m_object->dspId() >= 0 ? m_object->activePreset() : nullptr;
    // A preset that was destroyed has already turned m_preset into null while its old connections
    // are still listed. Comparing pointers alone would then see null equal to null and return; the
    // test for an empty list lets the cleanup below run.
    if (current == m_preset.data() && (current || m_connections.isEmpty()))
        return;
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_preset = current;
    if (!current)
        return;
    m_connections << connect(current, &Pxa::DPreset::presetChanged, this, [this] {
        updateFir();
        updateAmplifier2Controls();
    });
    // Inputs are direct children of the device, and their number decides whether the rate can be
    // changed. Changes deeper in the tree are ignored here.
    m_connections << connect(current, &Pxa::DPreset::structureChanged, this,
                             [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) {
                                 if (parent.lastTag() == QLatin1String("device"))
                                     updateAmplifier2Controls();
                             });
    m_connections << connect(current, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
        if (address == firAddress())
            updateFir();
        if (address.lastTag() == QLatin1String("samplerate"))
            updateSampleRateSelection();
    });
}

// Listeners fetch the result with currentFir() when currentFirChanged arrives, so m_fir is set
// before the signal is sent. A rebuilt filter is announced each time; the loss of one is announced
// once, so going between two objects without a filter sends nothing.
void DeviceAudioControls::updateFir()
{
    Pxa::DPreset *current = preset();
    const Pxa::TreeItem *item = current && current->exists(firAddress()) ? current->item(firAddress()) : nullptr;
    if (item) {
        const double fs = Pxa::sampleRateOf(current);
        std::shared_ptr<Pxa::Filter> fir;
        try {
            // The frequency grid depends on the preset's sampling rate. If building throws, the
            // error is logged and the code falls through to the removal below, so the previous
            // object's filter does not stay on show.
            fir = Pxa::firFilterFromTreeItem(item, Pxa::FrequencyGrid::withPoints(fs, 8193u), true);
        } catch (const std::exception &error) {
            qCWarning(lcScenarioEditors) << "FIR of" << (m_object ? m_object->name() : QString())
                                         << "not shown:" << error.what();
        }
        if (fir) {
            m_fir = std::move(fir);
            emit currentFirChanged();
            return;
        }
    }
    if (m_fir) {
        m_fir.reset();
        emit currentFirChanged();
    }
}

void DeviceAudioControls::updateAmplifier2Controls()
{
    updateAddChannelEnabled();
    updateSampleRateEnabled();
}

// Without a preset the button keeps its last state. Otherwise one unassigned output is enough to
// enable it, and none disables it.
void DeviceAudioControls::updateAddChannelEnabled()
{
    if (Pxa::DPreset *current = preset())
        m_addChannel->setEnabled(Pxl::unassignedOutputCount(*current) > 0);
}

void DeviceAudioControls::updateSampleRateEnabled()
{
    Pxa::DPreset *current = preset();
    if (!current)
        return;
    // The rate can be chosen only while the device has no inputs. With one input the selector is
    // disabled but still shows the preset's rate.
    m_sampleRate->setEnabled(current->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input")) == 0);
    updateSampleRateSelection();
}

void DeviceAudioControls::updateSampleRateSelection()
{
    Pxa::DPreset *current = preset();
    if (!current)
        return;
    // Setting the widget can emit currentIndexChanged at once, and onSampleRateChosen would then
    // write the displayed rate back and commit it. The guard is up just for that call.
    m_sampleRateGuard = true;
    UiPresetConnector::setWidgetValue(m_sampleRate, Pxa::sampleRateOf(current));
    m_sampleRateGuard = false;
}

// Ends early for objects other than an Amplifier2Object, since makeProvider gives them no
// provider. The value is written to the provider's preset, and commitPreset is reached only if it
// was accepted.
void DeviceAudioControls::onSampleRateChosen()
{
    if (m_sampleRateGuard || m_sampleRate->currentIndex() < 0)
        return;
    std::unique_ptr<Pxl::PresetProvider> provider = makeProvider();
    Pxa::DPreset *target = provider ? provider->preset() : nullptr;
    if (!target)
        return;
    const QVariant rate = m_sampleRate->currentData(Qt::UserRole);
    if (!target->setValue(Pxa::TIAddr::deviceRoot().child(QStringLiteral("samplerate")), rate)) {
        qCWarning(lcScenarioEditors) << "Sampling rate" << rate << "refused by the preset of"
                                     << (m_object ? m_object->name() : QString());
        // The selector already shows the refused rate, so it is put back to the one in the working
        // preset.
        updateSampleRateSelection();
        return;
    }
    provider->commitPreset();
}

void DeviceAudioControls::updateBasePresets()
{
    auto *amplifier = qobject_cast<Pxl::AmplifierGenericObject *>(m_object.data());
    if (!amplifier)
        return;
    // Swapping the model and setting the index both move the selection. Unblocked, that would run
    // onBasePresetChosen and change the amplifier's base preset merely by showing it.
    const QSignalBlocker blocker(m_basePresetSelector);
    m_basePresetSelector->clear();
    Pxl::DbManager *definition = amplifier->dspDefinition();
    if (!definition || !definition->presetModel()) {
        qCWarning(lcScenarioEditors) << "Cannot access DDD for" << amplifier->name();
        return;
    }
    m_basePresetSelector->setModel(definition->presetModel());
    m_basePresetSelector->setModelColumn(1);
    Pxa::DPreset *current = amplifier->activePreset();
    if (!current)
        return;
    const Pxa::PresetInfoList::Index address = Pxl::Pup::basePresetAddr(*current);
    qCDebug(lcScenarioEditors) << "bpi is at" << address;
    // The row number is taken to be the base preset index, and onBasePresetChosen relies on the
    // same rule in reverse. The model must therefore list presets in index order from row 0.
    m_basePresetSelector->setCurrentIndex(address.index);
}

void DeviceAudioControls::onBasePresetChosen(int row)
{
    auto *amplifier = qobject_cast<Pxl::AmplifierGenericObject *>(m_object.data());
    // Row -1 means no selection. The upper bound protects the quint8 cast below, where row 256
    // would wrap to 0 and choose the first preset.
    if (!amplifier || row < 0 || row > 0xFF)
        return;
    amplifier->changeActiveBasePreset(Pxa::PresetInfoList::Index(quint8(row), false, 0));
}

void DeviceAudioControls::updateInputSelector()
{
    auto *amplifier = qobject_cast<Pxl::AmplifierObject *>(m_object.data());
    if (!amplifier || amplifier->dspId() < 0)
        return;
    // Judged by the base preset, not the working preset. For other objects, or a negative dspId,
    // the method has returned above and the visibility stays as it was.
    const bool selectable = hasSelectableInputType(amplifier->basePreset());
    m_inputLabel->setVisible(selectable);
    m_inputSelector->setVisible(selectable);
    if (!selectable)
        return;
    // The connector binds this selector to "dsp.user_input", so refilling it must not look like a
    // choice by the user.
    const QSignalBlocker blocker(m_inputSelector);
    QByteArray sources;
    Pxl::AbstractMappedDevice *mapped = m_mapper ? m_mapper->mappedDevice(amplifier) : nullptr;
    if (Pxa::Device *device = mapped ? mapped->device() : nullptr) {
        for (int source : Pxl::inputSources(device->deviceData())) {
            // The model takes one byte per source; without this check 256 would be cut to 0 and
            // appear as a different source. With no mapped device the list stays empty.
            if (source >= 0 && source <= 0xFF)
                sources.append(char(source));
        }
    }
    m_inputModel->setInputSources(sources);
    // The sources must be set first, as findData searches the model's rows. If the stored input is
    // not among them it returns -1, and nothing is selected.
    m_inputSelector->setCurrentIndex(m_inputSelector->findData(amplifier->userInput(), Qt::UserRole));
}

// Null for anything but an Amplifier2Object, so callers must test the result. The mapped device
// may be null and is passed on as such.
std::unique_ptr<Pxl::PresetProvider> DeviceAudioControls::makeProvider() const
{
    auto *amplifier = qobject_cast<Pxl::Amplifier2Object *>(m_object.data());
    if (!amplifier)
        return nullptr;
    Pxl::AbstractMappedDevice *mapped = m_mapper ? m_mapper->mappedDevice(amplifier) : nullptr;
    return std::make_unique<Pxl::PresetProviderA2o>(amplifier, mapped);
}

void DeviceAudioControls::closeWithObject(QWidget *dialog)
{
    // Tied to the object shown when the dialog opens: showing another object later does not close
    // it. With the dialog as receiver, the connection ends by itself if the dialog is destroyed
    // first.
    if (dialog && m_object)
        connect(m_object, &QObject::destroyed, dialog, &QWidget::close);
}

void DeviceAudioControls::openAddChannel()
{
    std::unique_ptr<Pxl::PresetProvider> provider = makeProvider();
    if (!provider || !m_factory)
        return;
    QSharedPointer<Pxl::DsdDddFacade> library;
    if (m_configuration)
        library = m_configuration->builtInLibFacade();
    // The wizard is opened even with a null library, unlike the output dialog. Ownership of the
    // provider passes to the factory call.
    closeWithObject(m_factory->createAddChannelWizard(std::move(provider), Pxa::TIAddr(), library, m_editor));
}

void DeviceAudioControls::openInputs()
{
    std::unique_ptr<Pxl::PresetProvider> provider = makeProvider();
    if (!provider || !m_factory)
        return;
    closeWithObject(m_factory->createInputSettingsDialog(std::move(provider), m_editor));
}

void DeviceAudioControls::openOutputs()
{
    std::unique_ptr<Pxl::PresetProvider> provider = makeProvider();
    QSharedPointer<Pxl::DsdDddFacadeBuiltInLib> library =
        m_configuration ? m_configuration->builtInLibFacade() : QSharedPointer<Pxl::DsdDddFacadeBuiltInLib>();
    // The library is handed over by reference, so a null one has to stop here. The local shared
    // pointer keeps it alive during the call.
    if (!provider || !m_factory || !library)
        return;
    closeWithObject(m_factory->createOutputSettingsDialog(std::move(provider), *library, m_editor));
}
