/*
 * Edits the input settings on a clone of the device's preset and merges them back on Save. The
 * first show event sets the clone up at once or, if the preset is not available yet, after a
 * resync during which the dialog is disabled. From then on the dialog listens to the live preset:
 * a replaced preset closes it, a destroyed one leads to onDeviceGone(). accept() collects the
 * edits in the clone, copies the listed addresses into a second, fresh clone and puts that into
 * the live preset before the provider commits it.
 */
#include "controller/inputsettings/inputsettingsdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/containers/extendedbusyanimation.h"
#include "common/core/logcategories.h"
#include "common/editors/uipresetconnector.h"
#include "common/prompt/prompter.h"
#include "common/utils/uiscaler.h"
#include "controller/inputmix/inputmixwidget.h"
#include "controller/inputsettings/gainsensitivitywidget.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/inputorder.h"
#include "pxl/sync/presetprovider.h"

namespace TarnixCon {

namespace {

// What Save copies from the dialog's copy into the device's preset, in this order.
const Pxa::TIBA &inputSettingsPatterns()
{
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(
        QStringLiteral("/device/analog-gain,/device/aes-gain,/device/ultimo-gain,/device/fallback-to-aes,"
                       "/device/fallback-to-analog,/device/input[*]/inputtype"));
    return patterns;
}

} // namespace

// Takes over the provider. A null one is accepted here and leads to the device-gone message on the
// first show.
InputSettingsDialog::InputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> presetProvider, QWidget *parent)
    : QDialog(parent)
    , m_presetProvider(std::move(presetProvider))
    , m_tabs(new QTabWidget(this))
    , m_inputMix(new InputMixWidget(this))
    , m_gainSensitivity(new GainSensitivityWidget(this))
    , m_busyAnimation(new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this))
{
    setWindowTitle(tr("Input Settings"));
    setFixedSize(PxaGui::UiScaler::size(QSize(650, 400)));

    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(m_inputMix, tr("Input Mix"));
    m_tabs->addTab(m_gainSensitivity, tr("Gain Sensitivity"));
    m_busyAnimation->setObjectName(QStringLiteral("busyAnimation"));
    m_busyAnimation->setExplanation(tr("Synchronising..."));

    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFixedWidth(PxaGui::px(80));
    auto *saveButton = new QPushButton(tr("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setProperty("ver4_style", QStringLiteral("accent"));
    saveButton->setDefault(true);
    saveButton->setFixedWidth(PxaGui::px(95));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, &InputSettingsDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &InputSettingsDialog::reject);

    // The provider's answer covers the devices whose network inputs can be
    // used: older firmware, or newer firmware with hardware option 0.
    m_inputMix->setNetworkInputsAvailable(m_presetProvider && m_presetProvider->limitsInputSources());
}

// Left to the parent-child clean-up, the connector would be deleted in the QObject destructor,
// after the members and with them the working copy are already gone.
InputSettingsDialog::~InputSettingsDialog()
{
    // The connector refers to the copy; it goes first.
    delete m_connector;
}

void InputSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown again (restored from minimised), the dialog keeps its edits.
    if (m_setUpRequested)
        return;
    // Set before any of the branches, so that a second show event during the resync, or after a
    // failure, does not start the set-up again.
    m_setUpRequested = true;
    if (!m_presetProvider || !m_presetProvider->preset()) {
        onDeviceGone();
        return;
    }
    if (m_presetProvider->availability() == Pxl::PresetProvider::Available) {
        setUpWorkingCopy();
        return;
    }
    setBusy(true);
    // The answer may come after the dialog has been deleted. The guarded pointer lets both
    // callbacks notice that and do nothing.
    const QPointer<InputSettingsDialog> self(this);
    m_presetProvider->resync(
        [self]() {
            if (!self)
                return;
            // The busy state ends before the set-up starts. setUpWorkingCopy() can end in
            // onDeviceGone(), which disables the dialog, and a later setBusy(false) would enable
            // it again.
            self->setBusy(false);
            self->setUpWorkingCopy();
        },
        [self]() {
            if (!self)
                return;
            self->setBusy(false);
            self->onPresetFailed();
        });
}

void InputSettingsDialog::setBusy(bool busy)
{
    m_busyAnimation->setBusy(busy);
    setEnabled(!busy);
}

void InputSettingsDialog::onPresetFailed()
{
    // The loss of the device has its own message, so a failed sync after it adds no second one.
    if (m_deviceGone)
        return;
    const QString text = m_presetProvider->availability() == Pxl::PresetProvider::NotReadable
        ? tr("Application failed to read device state.")
        : tr("Application failed to obtain device state.");
    PxaGui::Prompter::instance().message(this, QMessageBox::Critical, tr("Sync Failure"), text, QMessageBox::Close,
                                         QMessageBox::Close);
    close();
}

// Reached from a missing preset, from the live preset's destroyed() signal and from Save. The flag
// lets just the first call through, so the message appears once.
void InputSettingsDialog::onDeviceGone()
{
    if (m_deviceGone)
        return;
    m_deviceGone = true;
    // Keeps a late presetChanged from closing the dialog ahead of its message. When destroyed()
    // led here, the QPointer is already null and there is nothing to disconnect.
    if (m_livePreset)
        disconnect(m_livePreset, nullptr, this, nullptr);
    setEnabled(false);
    // The device's objects may be in the middle of their deletion: the
    // message waits for the event loop.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            PxaGui::Prompter::instance().message(
                this, QMessageBox::Warning, tr("Input Settings"),
                tr("The device is no longer available. The input settings have not been saved."),
                QMessageBox::Close, QMessageBox::Close);
            close();
        },
        Qt::QueuedConnection);
}

void InputSettingsDialog::setUpWorkingCopy()
{
    Pxa::DPreset *live = m_presetProvider->preset();
    if (!live) {
        onDeviceGone();
        return;
    }
    if (m_livePreset)
        disconnect(m_livePreset, nullptr, this, nullptr);
    // The old connector refers to the old copy, so it has to be deleted before reset() destroys
    // that copy. On the first run both are null.
    delete m_connector;
    m_connector = nullptr;
    m_workingPreset.reset(live->clone());
    m_livePreset = live;
    try {
        // Changes the copy only. accept() treats its fresh clone the same way before it copies
        // values from one to the other.
        Pxl::removeUnusedInputs(*m_workingPreset, Pxa::TIAddr());
        m_connector = new UiPresetConnector(m_workingPreset.get(), this);
        // A new preset on the device makes the edit meaningless.
        connect(live, &Pxa::DPreset::presetChanged, this, &QWidget::close);
        connect(live, &QObject::destroyed, this, &InputSettingsDialog::onDeviceGone);
        m_gainSensitivity->connectTo(m_connector, m_workingPreset.get());
        // The connection ends with the copy that sends the signal, so a repeated set-up leaves no
        // second handler behind.
        connect(m_workingPreset.get(), &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
            const QString tag = address.lastTag();
            if (tag == QLatin1String("fallback-to-analog") || tag == QLatin1String("fallback-to-aes"))
                m_inputMix->updateFallbacks(*m_workingPreset);
        });
        m_inputMix->load(*m_workingPreset);
        m_connector->updateAll();
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Input settings cannot be shown:" << e.what();
        // Drops whichever of the two connections above were already made, so that a new preset
        // cannot close the dialog underneath the error message.
        disconnect(live, nullptr, this, nullptr);
        PxaGui::Prompter::critical(this, tr("Input Settings"), QString::fromUtf8(e.what()));
        close();
    }
}

void InputSettingsDialog::accept()
{
    Pxa::DPreset *live = m_presetProvider ? m_presetProvider->preset() : nullptr;
    // The edits belong to the preset object that was cloned. If the provider now has a different
    // one or none, they are not written anywhere.
    if (!live || live != m_livePreset) {
        onDeviceGone();
        return;
    }
    if (!m_workingPreset || !m_connector)
        return;

    // The write-back below replaces the preset; that must not close the dialog.
    disconnect(live, nullptr, this, nullptr);
    try {
        // Until here the edits are held outside the copy: the mix is written by apply(), the gains
        // by the deferred widgets. The gains logged below are therefore the new ones.
        m_inputMix->apply(*m_workingPreset);
        m_connector->submitDeferred();
        const double analog = m_workingPreset->value(Pxa::TIAddr{"device", "analog-gain"}).toDouble();
        const double aes = m_workingPreset->value(Pxa::TIAddr{"device", "aes-gain"}).toDouble();
        const double dante = m_workingPreset->value(Pxa::TIAddr{"device", "ultimo-gain"}).toDouble();
        qCDebug(PxaGui::lcController) << "Setting gains"
                                      << "analog:" << analog << ","
                                      << "aes:" << aes << ","
                                      << "dante:" << dante;

        // Starts from the live preset as it is now, not from the dialog's older copy. Values
        // outside inputSettingsPatterns() that have changed since the dialog opened are thereby
        // kept.
        const std::unique_ptr<Pxa::DPreset> copy(live->clone());
        Pxl::removeUnusedInputs(*copy, Pxa::TIAddr());
        Pxa::copyValuesByPatterns(m_workingPreset.get(), copy.get(), inputSettingsPatterns());
        Pxl::orderInputsByOutputs(*copy);
        // The first step that touches the live preset. An exception in any of the steps before it
        // leaves the device's preset as it was.
        live->copyFrom(*copy, true);
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Input settings not saved:" << e.what();
        // The dialog stays open with its edits for another try, so it needs the connections
        // dropped above again.
        connect(live, &Pxa::DPreset::presetChanged, this, &QWidget::close);
        connect(live, &QObject::destroyed, this, &InputSettingsDialog::onDeviceGone);
        PxaGui::Prompter::critical(this, tr("Input Settings"), QString::fromUtf8(e.what()));
        return;
    }
    // The provider belongs to the dialog, so the commit comes before the dialog finishes and its
    // owner may delete it.
    m_presetProvider->commitPreset();
    QDialog::accept();
}

} // namespace TarnixCon
