/*
 * Edits the routing, name and colour of one channel inside the wizard's working preset.
 * initializePage() writes the defaults and output assignment into the preset and then loads the
 * widgets from it. While the page is open, name and colour go through the connector, output
 * changes are handed on to the input mix, and changes in the preset refresh the affected headers
 * and fallbacks. acceptChannel() finally applies both routing widgets and reorders the channels,
 * which can change the channel's address. m_initialised keeps preset changes away from the widgets
 * until they have been loaded.
 */
#include "controller/wizard/wizardpagerouting.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/containers/contentscrollarea.h"
#include "common/editors/colourbutton.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/devicestringvalidator.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "controller/inputmix/inputmixwidget.h"
#include "controller/outputs/outputconfigurationwidget.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/routing/inputorder.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"

namespace TarnixCon {

namespace {

QFrame *horizontalLine(const QString &name, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Gives the index of the address's last part, or -1 for an empty address, where size() - 1 would
// not be a valid position.
int lastIndexOf(const Pxa::TIAddr &address)
{
    return address.isEmpty() ? -1 : address.at(address.size() - 1).index;
}

} // namespace

WizardPageRouting::WizardPageRouting(Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress,
                                     const Pxa::XoverPresetInfoProvider *xoverPresetListModel, bool isNewChannel,
                                     bool inputCapability, QWidget *parent)
    : QWizardPage(parent)
    , m_preset(preset)
    , m_xoverPresetListModel(xoverPresetListModel)
    , m_channelAddress(channelAddress)
    , m_isNewChannel(isNewChannel)
{
    // Has to come first, because the rest of the constructor uses the widgets created in it.
    buildForm();

    m_outConfigWidget->setCurrentChannel(m_channelAddress);
    m_inputMixWidget->setCurrentChannel(m_channelAddress);
    m_inputMixWidget->setNetworkInputsAvailable(inputCapability);

    // The input mix shows the outputs per row, so it needs the new lists whenever the output
    // configuration changes. The same change can make the page complete or incomplete.
    connect(m_outConfigWidget, &OutputConfigurationWidget::configurationChanged, this, [this]() {
        m_inputMixWidget->setRowOutputLists(m_outConfigWidget->outputLists());
        emit completeChanged();
    });

    m_connector = new UiPresetConnector(preset, this);
    // The two addresses below are given relative to this base, so the name edit works on the same
    // value that initializePage() writes as the channel's "name" child.
    m_connector->setBaseAddress(m_channelAddress);
    m_connector->connectWidget(m_nameEdit, Pxa::TIAddr{"name"});
    m_connector->connectWidget(m_colourButton, Pxa::TIAddr{"colour"});

    connect(preset, &Pxa::DPreset::valueChanged, this, &WizardPageRouting::onPresetValueChanged);
    connect(m_changePresetButton, &QPushButton::clicked, this, &WizardPageRouting::presetChangeRequested);
}

WizardPageRouting::~WizardPageRouting() = default;

// Creates the widgets with the page as parent; adding them to the grid then moves them below the
// content widget, so they scroll with it. Nothing is read from the preset here.
void WizardPageRouting::buildForm()
{
    setObjectName(QStringLiteral("TarnixCon__WizardPageRouting"));
    setWindowTitle(tr("WizardPage"));
    setTitle(tr("Please configure your inputs and outputs"));

    // The page scrolls where its wizard has less room than it asks for.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("routingContent"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PxaGui::ContentScrollArea(content, this));
    auto *grid = new QGridLayout(content);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(9);
    // Keeps the content from being squeezed below the minimum size of its layout, so that a small
    // wizard scrolls instead.
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    m_label = new QLabel(tr("Channel Name"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setProperty("ver4_style", QStringLiteral("secondary"));
    m_label2 = new QLabel(tr("Speaker Preset"), this);
    m_label2->setObjectName(QStringLiteral("label_2"));
    m_label2->setProperty("ver4_style", QStringLiteral("secondary"));
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_label2, 0, 1);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setProperty("blockPos", QStringLiteral("left"));
    // QLineEdit does not take ownership of a validator, so the edit is made its parent and deletes
    // it.
    auto *validator = new Pxl::DeviceStringValidator(m_nameEdit);
    validator->setDeviceKind(Pxa::DeviceIdentity(0, 176, {}), 1);
    m_nameEdit->setValidator(validator);
    PxaGui::enableValidationStyling(m_nameEdit);
    m_colourButton = new ColourButton(this);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    m_colourButton->setProperty("blockPos", QStringLiteral("right"));
    m_colourButton->setText(tr("Color..."));
    m_colourButton->setDialogTitle(tr("Pick Channel Color..."));
    auto *nameLayout = new QHBoxLayout;
    nameLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    nameLayout->setSpacing(0);
    nameLayout->addWidget(m_nameEdit);
    nameLayout->addWidget(m_colourButton);
    grid->addLayout(nameLayout, 2, 0);

    // The text is a placeholder until initializePage() puts in the name of the channel's preset.
    m_presetNameLabel = new QLabel(tr("Main Left"), this);
    m_presetNameLabel->setObjectName(QStringLiteral("presetNameLabel"));
    m_presetNameLabel->setProperty("ver4_style", QStringLiteral("primary"));
    // Speaker and preset names come from the device or a library.
    m_presetNameLabel->setTextFormat(Qt::PlainText);
    m_changePresetButton = new QPushButton(tr("Change"), this);
    m_changePresetButton->setObjectName(QStringLiteral("changePresetButton"));
    m_changePresetButton->setProperty("ver4_style", QStringLiteral("text"));
    auto *presetLayout = new QHBoxLayout;
    presetLayout->setObjectName(QStringLiteral("horizontalLayout"));
    presetLayout->addWidget(m_presetNameLabel);
    presetLayout->addWidget(m_changePresetButton);
    grid->addLayout(presetLayout, 2, 1);

    // The last two arguments are the row and column span: one row high and two columns wide, so
    // the line runs below both the name and the preset.
    grid->addWidget(horizontalLine(QStringLiteral("line"), this), 4, 0, 1, 2);
    auto *outputHeading = new QLabel(tr("<h3>Output Configuration</h3>"), this);
    outputHeading->setObjectName(QStringLiteral("label_4"));
    outputHeading->setProperty("ver4_style", QStringLiteral("heading"));
    grid->addWidget(outputHeading, 5, 0);

    m_outConfigWidget = new OutputConfigurationWidget(this);
    m_outConfigWidget->setObjectName(QStringLiteral("outConfigWidget"));
    // MinimumExpanding lets the widget grow into spare height but not shrink below its size hint.
    // The input mix gets the same policy, so both can use the spare height.
    m_outConfigWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    grid->addWidget(m_outConfigWidget, 6, 0, 1, 2);

    grid->addWidget(horizontalLine(QStringLiteral("line_2"), this), 7, 0, 1, 2);
    auto *inputHeading = new QLabel(tr("<h3>Input Mix</h3>"), this);
    inputHeading->setObjectName(QStringLiteral("label_5"));
    inputHeading->setProperty("ver4_style", QStringLiteral("heading"));
    grid->addWidget(inputHeading, 8, 0);

    m_inputMixWidget = new InputMixWidget(this);
    m_inputMixWidget->setObjectName(QStringLiteral("inputMixWidget"));
    m_inputMixWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    grid->addWidget(m_inputMixWidget, 9, 0, 1, 2);
}

// Keeps the widgets in step with changes made to the preset while the page is open, whether they
// come from the page's own editors or from elsewhere.
void WizardPageRouting::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (!m_initialised || !m_preset)
        return;
    const QString tag = address.lastTag();
    // A "name" counts only below an "input" part, because other parts of the preset may have names
    // too. A "colour" is accepted at any address.
    if ((tag == QLatin1String("name") && address.containsTag(QStringLiteral("input")))
        || tag == QLatin1String("colour")) {
        m_outConfigWidget->refreshChannelHeaders(*m_preset);
        m_inputMixWidget->refreshChannelHeaders(*m_preset);
    } else if (tag == QLatin1String("fallback-to-analog") || tag == QLatin1String("fallback-to-aes")) {
        m_inputMixWidget->updateFallbacks(*m_preset);
    }
}

// QWizard calls this when the page is entered with Next. The preset entry is looked up afresh on
// each call, so a speaker preset chosen on the page before is taken into account.
void WizardPageRouting::initializePage()
{
    if (!m_preset || !m_xoverPresetListModel)
        return;
    Pxa::DPreset &preset = *m_preset;
    const Pxa::XoverPresetInfoList::Info entry =
        Pxl::speakerPresetInfo(preset, m_channelAddress, *m_xoverPresetListModel);

    // An existing channel keeps its name and colour. A new one gets both on each call: a component
    // name of "Sub" gives "My Sub", and the channel's index picks the colour from the cycle, so
    // that neighbouring channels can be told apart.
    if (m_isNewChannel) {
        preset.setValue(m_channelAddress.child(QStringLiteral("name")),
                        tr("My %1").arg(entry.speakerComponentName), true);
        preset.setValue(m_channelAddress.child(QStringLiteral("colour")),
                        GlobalStyleParams::instance()->colourCycleColour(lastIndexOf(m_channelAddress)));
    }

    // Outputs taken for the channel are muted, so that a speaker does not play
    // before the user has checked the new routing.
    Pxl::assignSpeakerPresetOutputs(preset, m_channelAddress, entry, true);
    m_presetNameLabel->setText(Pxl::nameWithParenthesisedDetail(entry));

    // Loading comes after the writes above, so that the widgets start from the assigned outputs
    // and the new name and colour.
    m_inputMixWidget->load(preset);
    m_outConfigWidget->load(preset, *m_xoverPresetListModel);
    m_connector->updateAll();
    // Set last: from here on onPresetValueChanged() may refresh the widgets, which now hold loaded
    // data.
    m_initialised = true;
}

// QWizard calls this when the user goes back. Clearing the flag stops refreshes until
// initializePage() has loaded the widgets again.
void WizardPageRouting::cleanupPage()
{
    // What the page wrote stays in the preset until the page is entered again.
    m_initialised = false;
}

bool WizardPageRouting::isComplete() const
{
    // The output configuration alone decides; the name and the input mix do not hold up the
    // wizard.
    return m_outConfigWidget->isValid();
}

// Returns an empty address if the preset is gone. m_channelAddress is not updated, so the caller
// has to carry on with the returned address.
Pxa::TIAddr WizardPageRouting::acceptChannel()
{
    if (!m_preset)
        return {};
    Pxa::DPreset &preset = *m_preset;
    // Everything still pending is written before the reordering, while m_channelAddress still
    // points at this channel.
    m_outConfigWidget->apply(preset);
    m_inputMixWidget->apply(preset);
    m_connector->submitDeferred();

    // The item is remembered by pointer because its address may change in the next step. If the
    // channel moves from index 5 to index 2, for example, the address read from the item
    // afterwards has index 2. This relies on the reordering keeping the item itself alive.
    const Pxa::TreeItem *channel = preset.item(m_channelAddress);
    Pxl::orderInputsByOutputs(preset);
    return Pxa::TIAddr::fromTreeItem(channel);
}

} // namespace TarnixCon
