/*
 * Lets the user edit an assignment that reaches the live preset only on Save. The constructor
 * fills the widget from a clone without unused inputs; accept repeats that removal on a new clone,
 * applies the edits, orders the inputs, copies the result back and commits it. A preset change
 * from elsewhere closes the dialog in between. After a successful accept, acceptedChannelAddress
 * translates a channel's address into the new input order.
 */
#include "controller/outputs/outputsettingsdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/utils/uiscaler.h"
#include "controller/outputs/outputconfigurationwidget.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/logcategories.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/inputorder.h"
#include "pxl/sync/presetprovider.h"

namespace TarnixCon {

OutputSettingsDialog::OutputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> presetProvider,
                                           const Pxa::XoverPresetInfoProvider &infoProvider,
                                           const Pxa::TIAddr &channelAddress, QWidget *parent)
    : QDialog(parent)
    , m_presetProvider(std::move(presetProvider))
    , m_widget(new OutputConfigurationWidget(this))
    , m_saveButton(new QPushButton(tr("Save"), this))
    , m_channelAddress(channelAddress)
{
    setWindowTitle(tr("Output Settings"));
    setFixedSize(PxaGui::UiScaler::size(QSize(650, 400)));

    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("ver4_style", QStringLiteral("accent"));
    m_saveButton->setDefault(true);
    m_saveButton->setFixedWidth(PxaGui::px(95));
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFixedWidth(PxaGui::px(80));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(m_saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_widget);
    layout->addLayout(buttons);

    connect(m_saveButton, &QPushButton::clicked, this, &OutputSettingsDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &OutputSettingsDialog::reject);
    // Connected before the load below, whose model reset sets the button's state for the first
    // time.
    connect(m_widget, &OutputConfigurationWidget::configurationChanged, this,
            [this]() { m_saveButton->setEnabled(m_widget->isValid()); });

    Pxa::DPreset *preset = m_presetProvider ? m_presetProvider->preset() : nullptr;
    // With nothing to edit the table stays empty and only Cancel can be used.
    if (!preset) {
        m_saveButton->setEnabled(false);
        return;
    }
    // The rows describe the preset as it was when loaded; after a change from elsewhere, saving
    // them would overwrite newer values.
    connect(preset, &Pxa::DPreset::presetChanged, this, &QWidget::close);

    // The model keeps its own rows; the copy is only needed to fill it.
    const std::unique_ptr<Pxa::DPreset> copy(preset->clone());
    const Pxa::TIAddr current = Pxl::removeUnusedInputs(*copy, m_channelAddress);
    m_widget->load(*copy, infoProvider);
    if (!current.isEmpty())
        m_widget->setCurrentChannel(current);
}

OutputSettingsDialog::~OutputSettingsDialog() = default;

void OutputSettingsDialog::accept()
{
    Pxa::DPreset *preset = m_presetProvider ? m_presetProvider->preset() : nullptr;
    if (!preset)
        return;
    // The write-back below replaces the preset; that must not close the dialog.
    disconnect(preset, nullptr, this, nullptr);

    try {
        const std::unique_ptr<Pxa::DPreset> copy(preset->clone());
        // The same removal as in the constructor, so that the row numbers written as input
        // references meet the inputs they were loaded from.
        Pxl::removeUnusedInputs(*copy, m_channelAddress);
        m_widget->apply(*copy);
        m_inputOrder = Pxl::orderInputsByOutputs(*copy);
        // Comes last, so a failure in the steps above leaves the live preset untouched.
        preset->copyFrom(*copy, true);
    } catch (const Pxa::Exception &e) {
        qCWarning(Pxl::lcRouting).noquote() << "Output settings not saved:" << e.what();
        // Restores the connection removed above, as the dialog stays open with its edits and must
        // again close on a change from elsewhere.
        connect(preset, &Pxa::DPreset::presetChanged, this, &QWidget::close);
        return;
    }
    m_presetProvider->commitPreset();
    QDialog::accept();
}

Pxa::TIAddr OutputSettingsDialog::acceptedChannelAddress(const Pxa::TIAddr &address) const
{
    const int index = address.isEmpty() ? -1 : address.at(address.size() - 1).index;
    // The list holds old indexes by new position: with 2, 0, 1 the old input 2 becomes 0 and the
    // old input 0 becomes 1. An index not in the list yields -1, as does any index before a
    // successful accept.
    return Pxa::inputAddress(m_inputOrder.indexOf(index));
}

} // namespace TarnixCon
