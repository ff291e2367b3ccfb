/*
 * Binds six rows of widgets, each with a source box, a label and a phase button, to the hardware
 * outputs of a preset. setPreset replaces the connector, binds the rows and finally calls
 * refillSources, which writes the entries into the boxes and lets the connector restore the stored
 * choices. The same refill runs again when the preset is exchanged or the children of the device
 * root change.
 */
#include "designer/editors/zorchanneleditor.h"

#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiouscombobox.h"
#include "pxa/preset/dpreset.h"
#include "pxl/rules/outputlayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

ZorChannelEditor::ZorChannelEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZorChannelEditor"));
    setWindowTitle(QStringLiteral("Form"));
    resize(196, 192);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    for (int r = 0; r < HardwareOutputs; ++r) {
        // Wheel turns change a source only while its box has the focus.
        auto *box = new CautiousComboBox(this);
        // Names and captions count from 1, while addresses and accessors count from 0: row 0 holds
        // "chBox_1" and belongs to hardware output 0.
        box->setObjectName(QStringLiteral("chBox_%1").arg(r + 1));
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *label = new QLabel(tr("→ HWOut %1").arg(r + 1), this);
        label->setObjectName(QStringLiteral("label_%1").arg(r + 1));
        auto *phase = new QToolButton(this);
        phase->setObjectName(QStringLiteral("phaseButton_%1").arg(r + 1));
        phase->setCheckable(true);
        phase->setIcon(QIcon(QStringLiteral(":/resources/mono/col-2b1803/phaseinvert32.png")));
        phase->setToolTip(tr("Phase Invert"));
        grid->addWidget(box, r, 1);
        grid->addWidget(label, r, 2);
        grid->addWidget(phase, r, 3);
        m_boxes << box;
        m_labels << label;
        m_phaseButtons << phase;
    }
}

void ZorChannelEditor::setPreset(Pxa::DPreset *preset)
{
    // Removes every connection from the old preset to this editor, the lambda for structure
    // changes included. Otherwise the old preset would go on triggering refills.
    if (m_preset)
        disconnect(m_preset, nullptr, this, nullptr);
    delete m_connector;
    m_connector = nullptr;
    m_preset = preset;
    // A null preset ends the binding here; the boxes are not emptied.
    if (!preset)
        return;
    m_connector = new UiPresetConnector(preset, this);

    // Shown and usable while the preset has the hardware output.
    const UiPresetConnector::StateFunction present = [](const UiPresetConnector::PresetProxy &proxy) {
        return proxy.value(proxy.addressOf()).isValid() ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    };
    for (int h = 0; h < HardwareOutputs; ++h) {
        const Pxa::TIAddr output{"device", "hardwareoutput", h};
        const Pxa::TIAddr map = output.child(QStringLiteral("output-map"));
        // A label has no value to edit, so it gets just the address and the state function, enough
        // to vanish with its row.
        UiPresetConnector::setWidgetAddress(m_labels.at(h), map);
        m_connector->setStateFunction(m_labels.at(h), present);
        // The converters shift by one: a stored 2 selects row 3, "Out 3", and row 0 is stored as
        // -1. A box without a current row reports -1, which the lower bound also turns into -1.
        m_connector->connectWidgetWithState(m_boxes.at(h), map, present);
        // Row k stands for output k - 1, row 0 ("Off") for -1.
        m_connector->setConverters(
            m_boxes.at(h), [](const QVariant &row) { return QVariant(std::max(row.toInt() - 1, -1)); },
            [](const QVariant &value) { return QVariant(value.toInt() + 1); });
        m_connector->connectWidgetWithState(m_phaseButtons.at(h), output.child(QStringLiteral("phase-inversion")),
                                            present);
    }
    connect(preset, &Pxa::DPreset::presetChanged, this, &ZorChannelEditor::refillSources);
    connect(preset, &Pxa::DPreset::structureChanged, this,
            [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) {
                if (parent == Pxa::TIAddr::deviceRoot())
                    refillSources();
            });
    refillSources();
}

void ZorChannelEditor::refillSources()
{
    if (!m_preset || !m_connector)
        return;
    const int outputs = Pxl::physicalOutputCount(*m_preset);
    for (QComboBox *box : qAsConst(m_boxes)) {
        // Clearing and filling move the current row to -1 and then to 0. Unblocked, these steps
        // would be signalled like choices of the user.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItem(tr("Off"));
        for (int k = 1; k <= outputs; ++k)
            box->addItem(tr("Out %1").arg(k));
    }
    // Each box now stands on "Off", so the stored sources have to be put back after the loop.
    m_connector->updateAll();
}
