/*
 * Builds a tool box with a page per DSP channel of a preset and ties the page's controls to the
 * preset's values through a UiPresetConnector. setObject and setPreset choose the preset, and
 * rebuild makes the pages afresh, skipping inactive outputs and, for the global preset type,
 * unused inputs. The row methods fill a page according to the items the preset has and record some
 * widgets in lists and maps. Methods such as updateExtMute refresh those recorded widgets when the
 * preset, the scenario's temperature or the speaker presets change.
 */
#include "scenario/device/dsppreseteditor.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBox>
#include <QVBoxLayout>

#include "common/modules/abstractconwindowfactory.h"
#include "common/editors/colourbutton.h"
#include "common/editors/delay192editor.h"
#include "common/editors/delayeditor.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/devicestringvalidator.h"
#include "common/inputs/lineedit.h"
#include "common/models/eqtablemodel.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styledeqtabledelegate.h"
#include "pxa/db/sqlsingeltontable.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/presetprovidera2o.h"
#include "scenario/device/dspchannelremoval.h"
#include "scenario/views/scenariologcategories.h"
#include "scenario/views/scenarioviewhelpers.h"

namespace {

constexpr int kDspEditorGlobalPresetType = 4001;
constexpr double kDspEditorDimOpacity = 0.6;

const QVector<double> &dspEqColumnSizes()
{
    // Shares of the table's width, one per column; they add up to 1 (0.1 + 0.32 + 0.24 + 0.17 +
    // 0.17), which a change to one of them has to preserve.
    static const QVector<double> sizes{0.1, 0.32, 0.24, 0.17, 0.17};
    return sizes;
}

QPushButton *dspCheckableButton(const QString &text, const QString &toolTip, const char *style, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setToolTip(toolTip);
    button->setProperty("ver4_style", QString::fromLatin1(style));
    return button;
}

QIcon dspStyleIcon(const QString &name, bool forTable = false)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    // Without a style instance the button simply goes without an icon.
    return style ? style->icon(name, forTable) : QIcon();
}

QIcon dspMuteIcon()
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->speakerIcon() : QIcon();
}

// An opacity effect that dims the widget while "dimmed" is true.
QGraphicsOpacityEffect *dspDimEffect(QWidget *widget, bool dimmed)
{
    // The opacity is fixed here and callers switch only the enabled flag, since a disabled effect
    // draws the widget at full strength. The widget owns the effect, and callers use the effect as
    // the context of their connections, so these end together with it.
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(kDspEditorDimOpacity);
    effect->setEnabled(dimmed);
    widget->setGraphicsEffect(effect);
    return effect;
}

// Keeps the scroll area that the tool box gives a channel page as high as
// the page needs, so that the page scrolls with the editor around it: a
// scroll area of its own within the editor's would leave the EQ table a
// sliver of a row on a low screen.
class WholePageKeeper : public QObject
{
public:
    WholePageKeeper(QScrollArea *area, QWidget *page) : QObject(page), m_area(area), m_page(page)
    {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page's needs change after construction, as rows are laid out or fonts and styles
        // change, so the filter repeats follow() on those events. The keeper is a child of the
        // page and goes with it.
        page->installEventFilter(this);
        follow();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page
            && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show
                || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange))
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    // The frame takes space at the top and at the bottom: a page that needs 400 pixels in an area
    // with a frame of 1 gives a minimum of 402.
    void follow() { m_area->setMinimumHeight(m_page->minimumSizeHint().height() + 2 * m_area->frameWidth()); }

    QScrollArea *m_area;
    QWidget *m_page;
};

} // namespace

DspPresetEditor::DspPresetEditor(QWidget *parent)
    : QWidget(parent)
    , m_toolBox(new QToolBox(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBox);
}

DspPresetEditor::~DspPresetEditor()
{
    // Runs before QWidget destroys the child widgets, so the connector goes while the controls it
    // was given on the current pages still exist.
    delete m_connector;
}

void DspPresetEditor::setLeastHeight(int height)
{
    m_leastHeight = height;
    updateGeometry();
}

QSize DspPresetEditor::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    // The least height only ever raises the hint: with 420 set, a layout that needs 300 reports
    // 420 and one that needs 500 still reports 500.
    hint.setHeight(std::max(hint.height(), m_leastHeight));
    return hint;
}

void DspPresetEditor::setContext(AbstractConWindowFactory *factory, Pxl::DeviceMapper *mapper,
                                 QSharedPointer<Pxl::DsdDddFacade> speakerPresets, Pxa::SqlSingeltonTable *scenario)
{
    // Call this before setObject. Pages take the temperature and the speaker preset names from
    // here when they are built, and nothing in this method refreshes pages that are already up.
    m_factory = factory;
    m_mapper = mapper;
    m_speakerPresets = speakerPresets;
    m_scenario = scenario;
    if (scenario) {
        connect(scenario, &Pxa::SqlSingeltonTable::somethingChanged, this, [this](const QString &column) {
            if (column == QLatin1String("temperature"))
                updateTemperatures();
        });
    }
    // A reset of the preset list can change the name behind a reference although the preset itself
    // has not changed, so no signal of the preset would bring the button texts up to date.
    if (m_speakerPresets && m_speakerPresets->xoverPresetListModel())
        connect(m_speakerPresets->xoverPresetListModel(), &QAbstractItemModel::modelReset, this,
                &DspPresetEditor::updateSpeakerPresetLabels);
}

void DspPresetEditor::setObject(Pxl::DeviceObject *object)
{
    m_object = object;
    setPreset(object ? object->activePreset() : nullptr);
}

void DspPresetEditor::setPreset(Pxa::DPreset *preset)
{
    // The same preset again needs no work. Null is let through while a connector is left, because
    // m_preset may read null already while the pages of the former preset are still up and have to
    // be cleared.
    if (preset == m_preset.data() && (preset || !m_connector))
        return;
    if (m_preset)
        disconnect(m_preset, nullptr, this, nullptr);
    m_preset = preset;
    if (preset) {
        connect(preset, &Pxa::DPreset::presetChanged, this, &DspPresetEditor::rebuild);
        connect(preset, &Pxa::DPreset::structureChanged, this,
                [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) {
                    // Channels are the direct children of "device", so only a change at that level
                    // alters the set of pages. Changes deeper in the tree, such as inside one
                    // channel, do not throw away the pages and the user's place in them.
                    if (parent.lastTag() == QLatin1String("device"))
                        rebuild();
                });
        connect(preset, &Pxa::DPreset::valueChanged, this, &DspPresetEditor::onPresetValueChanged);
    }
    rebuild();
}

Pxa::DPreset *DspPresetEditor::preset() const
{
    return m_preset;
}

EqTableModel *DspPresetEditor::currentEqModel() const
{
    const int index = m_toolBox->currentIndex();
    // The index of a page is also the index of its model, because createChannelPage appends
    // exactly one model and rebuild adds exactly one page for each call. A page added without a
    // model would shift all later ones. Without pages the tool box reports -1, which gives null.
    return index >= 0 && index < m_eqModels.size() ? m_eqModels.at(index).data() : nullptr;
}

QString DspPresetEditor::currentChannelTitle() const
{
    const int index = m_toolBox->currentIndex();
    return index >= 0 ? m_toolBox->itemText(index) : QString();
}

Pxa::TIAddr DspPresetEditor::channelOfPage(const QWidget *page)
{
    // rebuild stores the address as a property of the page, since page numbers do not match
    // channel indexes once inactive outputs or unused inputs are skipped. A page without the
    // property gives an empty address.
    return page ? page->property("channel").value<Pxa::TIAddr>() : Pxa::TIAddr();
}

QString DspPresetEditor::pageTitle(const Pxa::TIAddr &channel) const
{
    if (!m_preset)
        return QString();
    if (m_preset->presetTypeId() == kDspEditorGlobalPresetType)
        return Pxl::inputCaption(m_preset, channel);
    return Pxl::channelLabel(*m_preset, channel);
}

void DspPresetEditor::rebuild()
{
    // These refer to widgets of the old pages, and the row methods append to them, so leftovers
    // would put models out of step with the page numbers.
    m_eqModels.clear();
    m_delayEditors.clear();
    m_delay192Editors.clear();
    m_muteButtons.clear();
    m_speakerPresetButtons.clear();

    auto *box = new QToolBox(this);
    box->setObjectName(QStringLiteral("dspChannelPages"));
    layout()->replaceWidget(m_toolBox, box);
    m_toolBox->hide();
    // The old box is deleted only when control is back in the event loop, because a control on one
    // of its pages may have set off this rebuild and still be in its own signal handler.
    m_toolBox->deleteLater();
    m_toolBox = box;

    Pxa::DPreset *preset = m_preset;
    if (!preset) {
        delete m_connector;
        m_connector = nullptr;
        return;
    }
    UiPresetConnector *previous = m_connector;
    // The new connector has to be in place before the loop below, as the row methods register
    // their controls with m_connector while each page is made.
    m_connector = new UiPresetConnector(preset, nullptr);
    delete previous;

    const QList<Pxa::TIAddr> channels = preset->addressesMatching(
        Pxa::TIBA{Pxa::TIAddr{"device", "input", Pxa::AnyIndex}, Pxa::TIAddr{"device", "output", Pxa::AnyIndex}});
    const QList<Pxa::TIAddr> hidden =
        preset->presetTypeId() == kDspEditorGlobalPresetType ? Pxl::unusedInputs(*preset) : QList<Pxa::TIAddr>();
    for (const Pxa::TIAddr &channel : channels) {
        if (channel.lastTag() == QLatin1String("output")) {
            // An output gets a page only if it has an "active" item and this is true; a missing
            // item counts as inactive. Inputs are not asked for one.
            const Pxa::TIAddr active = channel.child(QStringLiteral("active"));
            if (!preset->exists(active) || !preset->value(active).toBool())
                continue;
        }
        if (hidden.contains(channel))
            continue;
        QWidget *page = createChannelPage(channel);
        page->setProperty("channel", QVariant::fromValue(channel));
        m_toolBox->addItem(page, QIcon(), pageTitle(channel));
        // QToolBox wraps each page in a scroll area of its own: the page's parent is the viewport
        // and the parent of that is the area. This holds only after addItem, so the keeper cannot
        // be made together with the page.
        if (auto *area = qobject_cast<QScrollArea *>(page->parentWidget() ? page->parentWidget()->parentWidget()
                                                                          : nullptr))
            new WholePageKeeper(area, page);
    }
    // Connected after the loop, because the tool box already changes its current index when it
    // gets its first page. Listeners hear of the new EQ model once, from the emit at the end.
    connect(m_toolBox, &QToolBox::currentChanged, this, [this] {
        updateChevrons();
        emit currentEqChanged();
    });
    // The refresh methods work on the lists and maps that the loop has filled, so they come after
    // it. A row that depends on one of them shows its text or state only from here on.
    updateChevrons();
    updateTemperatures();
    m_connector->updateAll();
    updateExtMute();
    updateSpeakerPresetLabels();
    emit currentEqChanged();
}

void DspPresetEditor::onPresetValueChanged(const Pxa::TIAddr &address)
{
    // The pages are made anew when the base preset changes, as the set of items that decides which
    // rows and pages exist may differ.
    if (address == Pxa::TIAddr{"context", "base-preset"})
        rebuild();
    const QString last = address.lastTag();
    if (last == QLatin1String("name")) {
        // All titles are set again instead of searching for the page of this address; the name may
        // also belong to an item that has no page of its own.
        for (int i = 0; i < m_toolBox->count(); ++i)
            m_toolBox->setItemText(i, pageTitle(channelOfPage(m_toolBox->widget(i))));
    }
    // Every recorded channel is worked out again, not just the one at this address, since a solo
    // on one channel can silence others.
    if (last == QLatin1String("mute") || last == QLatin1String("solo"))
        updateExtMute();
    // Looks for the tag anywhere in the address, as the reference can change through an item below
    // it and not only by its own value.
    if (address.containsTag(QStringLiteral("speaker-preset-ref")))
        updateSpeakerPresetLabels();
}

void DspPresetEditor::updateChevrons()
{
    static const QIcon up = dspStyleIcon(QStringLiteral("chevronup32"), true);
    static const QIcon down = dspStyleIcon(QStringLiteral("chevrondown32"), true);
    // The current page points up and the others point down, so each change of page has to go over
    // all of them.
    for (int i = 0; i < m_toolBox->count(); ++i)
        m_toolBox->setItemIcon(i, i == m_toolBox->currentIndex() ? up : down);
}

void DspPresetEditor::updateTemperatures()
{
    if (!m_scenario)
        return;
    const double celsius = m_scenario->value(QStringLiteral("temperature")).toDouble();
    for (const QPointer<DelayEditor> &editor : qAsConst(m_delayEditors))
        if (editor)
            editor->setTemperature(celsius);
    for (const QPointer<PxaGui::Delay192Editor> &editor : qAsConst(m_delay192Editors))
        if (editor)
            editor->setTemperature(celsius);
}

void DspPresetEditor::updateExtMute()
{
    Pxa::DPreset *preset = m_preset;
    if (!preset)
        return;
    for (auto it = m_muteButtons.constBegin(); it != m_muteButtons.constEnd(); ++it) {
        Pxl::ChannelMuteSoloState state;
        // A channel whose state cannot be worked out keeps its last look and is logged; the other
        // channels are still updated.
        try {
            state = Pxl::channelMuteSoloState(*preset, it.key());
        } catch (const std::exception &error) {
            qCWarning(lcScenarioEditors) << "Channel" << it.key().toString() << "has no mute state:" << error.what();
            continue;
        }
        // Styles the input's button before the outputs are compared, so it is right even when
        // their numbers differ. The "extMute" property shows the resulting silence, while the
        // button's checked state stays tied to the channel's own "mute" value.
        if (it->inputMute)
            PxaGui::setBoolStyleProperty(it->inputMute, "extMute", state.silenced);
        // Buttons and states are paired by position alone. If addOutputMuteRows left out an output
        // without "mute" or "solo", there could be 1 button for 2 states, and button 0 might show
        // the state of another output; then none of the outputs is styled.
        if (state.outputSilenced.size() != it->outputMutes.size()) {
            qCWarning(lcScenarioEditors) << "Channel" << it.key().toString()
                                         << "unexpected nOutput mismatch:" << it->outputMutes.size() << "buttons, "
                                         << state.outputSilenced.size() << "chans";
            continue;
        }
        for (int j = 0; j < it->outputMutes.size(); ++j)
            if (it->outputMutes[j])
                PxaGui::setBoolStyleProperty(it->outputMutes[j], "extMute", state.outputSilenced[j]);
    }
}

void DspPresetEditor::updateSpeakerPresetLabels()
{
    Pxa::DPreset *preset = m_preset;
    if (!preset)
        return;
    for (auto it = m_speakerPresetButtons.constBegin(); it != m_speakerPresetButtons.constEnd(); ++it) {
        if (!it.value())
            continue;
        Pxa::XoverPresetInfoList::Info info;
        const Pxa::TreeItem *ref = preset->findItem(it.key().child(QStringLiteral("speaker-preset-ref")));
        // Without a reference or a speaker preset library, info stays as default-made and the text
        // is formed from that, so a name shown earlier does not linger on the button.
        if (ref && m_speakerPresets)
            info = m_speakerPresets->xoverPresetInfo(Pxl::speakerPresetKey(ref));
        it.value()->setText(Pxl::nameWithParenthesisedDetail(info));
    }
}

QWidget *DspPresetEditor::createChannelPage(const Pxa::TIAddr &channel)
{
    auto *page = new QWidget(this);
    auto *eqTable = new FixedRelativeColumnSizeTableView(page);
    eqTable->setObjectName(QStringLiteral("eqTable"));
    PxaGui::setUpEqTableView(eqTable);
    // Every band's row shows: the editor around the page scrolls.
    eqTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The table owns the model, so the model dies with its page.
    auto *model = new EqTableModel(eqTable);
    model->setPreset(m_preset, channel);
    eqTable->setModel(model);
    auto *delegate = new StyledEqTableDelegate(eqTable);
    eqTable->setItemDelegate(delegate);
    connect(delegate, &StyledEqTableDelegate::elementHovered, this, &DspPresetEditor::eqElementHovered);
    eqTable->setProperty("hasHeader", true);
    eqTable->setRelativeColumnSizes(dspEqColumnSizes());
    m_eqModels.append(model);

    auto *grid = new QGridLayout;
    // Each row method returns the next free row, or the row it was given when the preset lacks its
    // items. A channel with only a gain and a mute thus has them in rows 0 and 1, without gaps.
    // The order of the calls is the order on the page.
    int row = 0;
    row = addSpeakerPresetRow(channel, grid, row);
    row = addNameColourRow(channel, grid, row);
    row = addGainRow(channel, grid, row);
    row = addDelayRow(channel, grid, row);
    row = addDelay192Row(channel, grid, row);
    row = addFirRow(channel, grid, row);
    row = addMuteRow(channel, grid, row);
    row = addOutputMuteRows(channel, grid, row);
    addBypassEqRow(channel, grid, row, eqTable);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // Most controls were made without a parent. Adding the grid to a layout that is already
    // installed on the page makes the page their parent, so they are deleted along with it.
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(eqTable);
    return page;
}

int DspPresetEditor::addSpeakerPresetRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    if (!m_preset || m_preset->presetTypeId() != kDspEditorGlobalPresetType)
        return row;
    auto *presetButton = new QPushButton;
    presetButton->setObjectName(QStringLiteral("speakerPresetButton"));
    presetButton->setProperty("ver4_style", QStringLiteral("text"));
    // The lambdas keep the channel's address by value, index included. It stays valid because
    // adding or removing a channel under "device" rebuilds the pages and with them these buttons.
    connect(presetButton, &QPushButton::clicked, this, [this, channel] { openSpeakerPresetWizard(channel); });
    m_speakerPresetButtons.insert(channel, presetButton);
    auto *removeButton = new QPushButton;
    removeButton->setObjectName(QStringLiteral("deleteChannelButton"));
    removeButton->setIcon(dspStyleIcon(QStringLiteral("minus32")));
    connect(removeButton, &QPushButton::clicked, this, [this, channel] { deleteChannel(channel); });
    auto *controls = new QHBoxLayout;
    controls->addWidget(presetButton);
    controls->addStretch();
    controls->addWidget(removeButton);
    grid->addWidget(new QLabel(tr("Speaker Preset")), row, 0);
    grid->addLayout(controls, row, 1);
    return row + 1;
}

int DspPresetEditor::addNameColourRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    const Pxa::TIAddr name = channel.child(QStringLiteral("name"));
    const Pxa::TIAddr colour = channel.child(QStringLiteral("colour"));
    // Name and colour share one row, so a channel that has only one of the two gets neither
    // control.
    if (!m_preset->exists(name) || !m_preset->exists(colour))
        return row;
    auto *colourButton = new ColourButton;
    colourButton->setObjectName(QStringLiteral("channelColour"));
    colourButton->setDialogTitle(tr("Pick Channel Colour..."));
    colourButton->setProperty("blockPos", QStringLiteral("right"));
    m_connector->connectWidget(colourButton, colour);

    auto *nameEdit = new PxaGui::LineEdit;
    nameEdit->setObjectName(QStringLiteral("channelName"));
    auto *validator = new Pxl::DeviceStringValidator(nameEdit);
    Pxa::DeviceIdentity identity;
    // Without an object the validator works with a default-made identity.
    if (m_object)
        identity = m_object->deviceSpec();
    validator->setDeviceKind(identity, 1);
    nameEdit->setValidator(validator);
    nameEdit->setProperty("blockPos", QStringLiteral("left"));
    PxaGui::enableValidationStyling(nameEdit);
    m_connector->connectWidget(nameEdit, name);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(0);
    controls->addWidget(nameEdit);
    controls->addWidget(colourButton);
    grid->addWidget(new QLabel(tr("Name/Colour")), row, 0);
    grid->addLayout(controls, row, 1);
    return row + 1;
}

int DspPresetEditor::addGainRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    const Pxa::TIAddr gain = channel.child(QStringLiteral("gain"));
    if (!m_preset->exists(gain))
        return row;
    auto *box = new CautiousDoubleSpinBox;
    box->setObjectName(QStringLiteral("channelGain"));
    box->setSuffix(QStringLiteral(" dB"));
    box->setDecimals(1);
    // The box then reports a value when the entry is finished, not at each key: typing -12 does
    // not first write -1 to the preset.
    box->setKeyboardTracking(false);
    m_connector->connectWidget(box, gain);
    m_connector->connectRange(box);
    grid->addWidget(new QLabel(tr("Gain")), row, 0);
    grid->addWidget(box, row, 1);
    return row + 1;
}

int DspPresetEditor::addDelayRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    const Pxa::TIAddr delay = channel.child(QStringLiteral("delay"));
    if (!m_preset->exists(delay))
        return row;
    auto *editor = new DelayEditor;
    editor->setObjectName(QStringLiteral("channelDelay"));
    editor->setVisibleUnits(true, false, false, true);
    editor->setCoarseDecimals(true);
    editor->setUnitBoxesReadOnly(false);
    // Recorded so that updateTemperatures can pass the scenario's temperature on, now and after
    // each change.
    m_delayEditors.append(editor);
    m_connector->connectWidget(editor, delay);
    m_connector->connectRange(editor);
    grid->addWidget(new QLabel(tr("Delay")), row, 0);
    grid->addWidget(editor, row, 1);
    return row + 1;
}

int DspPresetEditor::addDelay192Row(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    const Pxa::TIAddr delay = channel.child(QStringLiteral("delay192"));
    if (!m_preset->exists(delay))
        return row;
    auto *editor = new PxaGui::Delay192Editor;
    editor->setObjectName(QStringLiteral("channelDelay192"));
    m_delay192Editors.append(editor);
    m_connector->connectWidget(editor, delay);
    m_connector->connectRange(editor);
    const Pxa::TIAddr bypass = channel.child(QStringLiteral("bypass-delay"));
    if (m_preset->exists(bypass)) {
        auto *check = new QCheckBox(tr("Delay"));
        check->setObjectName(QStringLiteral("delayActive"));
        // The preset stores the bypass but the box says whether the delay is active, so the value
        // is inverted both ways: a "bypass-delay" of true shows an unticked box, and ticking it
        // writes false.
        const UiPresetConnector::Converter negate = [](const QVariant &v) { return QVariant(!v.toBool()); };
        m_connector->connectWidget(check, bypass);
        m_connector->setConverters(check, negate, negate);
        // Starts from the box as it is now; if the connector ticks it later, toggled brings the
        // dimming into line. The editor is only dimmed and not disabled, so a bypassed delay can
        // still be set.
        QGraphicsOpacityEffect *dim = dspDimEffect(editor, !check->isChecked());
        connect(check, &QCheckBox::toggled, dim, [dim](bool on) { dim->setEnabled(!on); });
        grid->addWidget(check, row, 0);
    } else {
        grid->addWidget(new QLabel(tr("Delay")), row, 0);
    }
    grid->addWidget(editor, row, 1);
    return row + 1;
}

int DspPresetEditor::addFirRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    const Pxa::TIAddr fir = channel.child(QStringLiteral("fir"));
    if (channel.lastTag() != QLatin1String("input") || !m_preset->exists(fir))
        return row;
    auto *label = new QLabel(tr("FIR (set via <a href=\"#\">Auto EQ</a>)"));
    label->setTextFormat(Qt::RichText);
    label->setObjectName(QStringLiteral("firLabel"));
    // The "#" in the label's link leads nowhere; the click is passed on as a signal, and whoever
    // holds the editor opens the dialog.
    connect(label, &QLabel::linkActivated, this, &DspPresetEditor::autoEqDialogRequested);
    auto *reset = new QPushButton(dspStyleIcon(QStringLiteral("recycle32")), tr("Reset FIR"));
    reset->setObjectName(QStringLiteral("resetFirButton"));
    connect(reset, &QPushButton::clicked, this, [this, fir] {
        // Looked up again at the click, since the preset or its item may have gone since the row
        // was made.
        if (m_preset && m_preset->findItem(fir))
            Pxl::resetFirItem(m_preset, fir);
    });
    grid->addWidget(label, row, 0);
    grid->addWidget(reset, row, 1);
    return row + 1;
}

bool DspPresetEditor::allowsOutputRows(const Pxa::TIAddr &channel) const
{
    if (channel.lastTag() != QLatin1String("input") || !m_preset || !m_preset->description())
        return false;
    // Asks what this type of preset may contain, not what it contains now. addMuteRow and
    // addOutputMuteRows both rely on this answer, so that the input's button and its outputs'
    // buttons are recorded for the same channels.
    const Pxa::PresetDescription *description = m_preset->description();
    return description->isAddressAllowed(Pxa::TIAddr{"device", "output", "input-ref"})
        && description->isAddressAllowed(Pxa::TIAddr{"device", "output", "speaker-component-channel-id"});
}

int DspPresetEditor::addMuteRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    const Pxa::TIAddr mute = channel.child(QStringLiteral("mute"));
    if (!m_preset->exists(mute))
        return row;
    auto *controls = new QHBoxLayout;
    QString label = tr("Mute");
    const Pxa::TIAddr solo = channel.child(QStringLiteral("solo"));
    if (m_preset->exists(solo)) {
        auto *soloButton = dspCheckableButton(QStringLiteral("S"), tr("Solo"), "action", nullptr);
        soloButton->setObjectName(QStringLiteral("channelSolo"));
        m_connector->connectWidget(soloButton, solo);
        controls->addWidget(soloButton);
        // The label names just the controls that are there: "Mute" alone, "Solo/Mute",
        // "Mute/Polarity" or "Solo/Mute/Polarity".
        label = tr("Solo/") + label;
    }
    auto *muteButton = dspCheckableButton(QString(), tr("Mute"), "mute", nullptr);
    muteButton->setObjectName(QStringLiteral("channelMute"));
    muteButton->setIcon(dspMuteIcon());
    m_connector->connectWidget(muteButton, mute);
    controls->addWidget(muteButton);
    const Pxa::TIAddr polarity = channel.child(QStringLiteral("phase-inversion"));
    if (m_preset->exists(polarity)) {
        auto *polarityButton = dspCheckableButton(QString(), tr("Invert Polarity"), "action", nullptr);
        polarityButton->setObjectName(QStringLiteral("channelPolarity"));
        polarityButton->setIcon(dspStyleIcon(QStringLiteral("phaseinvert32")));
        m_connector->connectWidget(polarityButton, polarity);
        controls->addWidget(polarityButton);
        label += tr("/Polarity");
    }
    controls->addStretch();
    // Only inputs that can have output rows are recorded. For other channels the button shows its
    // own value and updateExtMute never touches it.
    if (allowsOutputRows(channel))
        m_muteButtons[channel].inputMute = muteButton;
    auto *labelWidget = new QLabel(label);
    labelWidget->setObjectName(QStringLiteral("muteLabel"));
    grid->addWidget(labelWidget, row, 0);
    grid->addLayout(controls, row, 1);
    return row + 1;
}

int DspPresetEditor::addOutputMuteRows(const Pxa::TIAddr &channel, QGridLayout *grid, int row)
{
    if (!allowsOutputRows(channel))
        return row;
    QMap<int, Pxa::TIAddr> outputs;
    try {
        outputs = Pxl::outputAddrsByComponentChannel(*m_preset, channel);
    } catch (const std::exception &error) {
        qCWarning(lcScenarioEditors) << "Channel" << channel.toString() << "lists no outputs:" << error.what();
        return row;
    }
    // The map runs in ascending order of the component channel, and the buttons are appended in
    // that order. updateExtMute relies on it when it pairs them with the states by position.
    for (const Pxa::TIAddr &output : qAsConst(outputs)) {
        const Pxa::TIAddr mute = output.child(QStringLiteral("mute"));
        const Pxa::TIAddr solo = output.child(QStringLiteral("solo"));
        if (!m_preset->exists(mute) || !m_preset->exists(solo))
            continue;
        auto *soloButton = dspCheckableButton(QStringLiteral("S"), tr("Solo"), "action", nullptr);
        soloButton->setObjectName(QStringLiteral("outputSolo"));
        m_connector->connectWidget(soloButton, solo);
        auto *muteButton = dspCheckableButton(QString(), tr("Mute"), "mute", nullptr);
        muteButton->setObjectName(QStringLiteral("outputMute"));
        muteButton->setIcon(dspMuteIcon());
        m_connector->connectWidget(muteButton, mute);
        m_muteButtons[channel].outputMutes.append(muteButton);
        auto *controls = new QHBoxLayout;
        controls->addWidget(soloButton);
        controls->addWidget(muteButton);
        controls->addStretch();
        // Indexes count from 0 but the label from 1, so output index 0 reads "OUT 1".
        auto *label = new QLabel(tr("OUT %1").arg(output.at(output.size() - 1).index + 1));
        label->setObjectName(QStringLiteral("outputRowLabel"));
        grid->addWidget(label, row, 0);
        grid->addLayout(controls, row, 1);
        ++row;
    }
    return row;
}

int DspPresetEditor::addBypassEqRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row, QTableView *eqTable)
{
    const Pxa::TIAddr bypass = channel.child(QStringLiteral("bypass-eq"));
    if (!m_preset->exists(bypass))
        return row;
    auto *button = new QPushButton(tr("Bypass EQ"));
    button->setObjectName(QStringLiteral("bypassEq"));
    button->setCheckable(true);
    m_connector->connectWidget(button, bypass);
    // The first state comes from the preset, later ones from the button. Here true means dimmed,
    // the reverse of the delay's tick box, because the button stands for the bypass itself.
    QGraphicsOpacityEffect *dim = dspDimEffect(eqTable, m_preset->value(bypass).toBool());
    connect(button, &QPushButton::toggled, dim, [dim](bool on) { dim->setEnabled(on); });
    grid->addWidget(new QLabel(tr("Bypass EQ")), row, 0);
    grid->addWidget(button, row, 1);
    return row + 1;
}

std::unique_ptr<Pxl::PresetProvider> DspPresetEditor::makeProvider() const
{
    auto *amplifier = qobject_cast<Pxl::Amplifier2Object *>(m_object.data());
    // Other kinds of device have no provider; the callers take null as a sign to do nothing.
    if (!amplifier)
        return nullptr;
    // A missing mapper only leaves the mapped device null; the provider is made all the same.
    Pxl::AbstractMappedDevice *mapped = m_mapper ? m_mapper->mappedDevice(amplifier) : nullptr;
    return std::make_unique<Pxl::PresetProviderA2o>(amplifier, mapped);
}

void DspPresetEditor::openSpeakerPresetWizard(const Pxa::TIAddr &channel)
{
    std::unique_ptr<Pxl::PresetProvider> provider = makeProvider();
    if (!provider || !m_factory)
        return;
    QWidget *wizard = m_factory->createAddChannelWizard(std::move(provider), channel, m_speakerPresets, this);
    // The wizard works on a preset of this object, so it must not stay open after the object is
    // gone.
    if (wizard && m_object)
        connect(m_object, &QObject::destroyed, wizard, &QWidget::close);
}

void DspPresetEditor::deleteChannel(const Pxa::TIAddr &channel)
{
    std::unique_ptr<Pxl::PresetProvider> provider = makeProvider();
    if (!provider || !m_preset)
        return;
    const QString name = m_preset->value(channel.child(QStringLiteral("name"))).toString();
    const bool confirmed = PxaGui::Prompter::instance().confirm(
        this, QMessageBox::Question, tr("Apply Changes?"), tr("Delete Channel \"%1\"?").arg(name), tr("Delete"));
    // The preset may have gone while the question was open.
    if (!confirmed || !m_preset || !provider->preset())
        return;
    // The removal touches several items, the channel and the references to it, so it is done on a
    // clone. If the channel is not found, the real preset is left as it was.
    std::unique_ptr<Pxa::DPreset> clone(m_preset->clone());
    if (!removeDspChannel(*clone, channel))
        return;
    // The finished result goes into the provider's preset in one step and is committed after that;
    // committing first would pass on the preset with the channel still in it.
    provider->preset()->copyFrom(*clone, true);
    provider->commitPreset();
}
