/*
 * Binds four combo boxes to the four entries of the preset's output map. The lists are rebuilt
 * from the number of outputs when the preset is replaced or its top-level structure changes, and
 * the connector then selects the stored values again. That order matters: refill() clears the
 * selections, so updateAll() has to follow it.
 */
#include "designer/mv7/mv7channeleditor.h"

#include "common/inputs/cautiouscombobox.h"
#include "common/editors/uipresetconnector.h"
#include "pxa/preset/dpreset.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

void populateMv7ChannelBox(QComboBox *box, int outputCount)
{
    // Clearing and filling change the current index, which the connector could otherwise store as
    // a choice of the user. The former state is put back at the end, so a box blocked by the
    // caller stays blocked.
    const bool blocked = box->blockSignals(true);
    box->clear();
    box->addItem(Mv7ChannelEditor::tr("Default"));
    for (int b = 1; b <= outputCount; ++b)
        box->addItem(Mv7ChannelEditor::tr("Out %1").arg(b));
    box->blockSignals(blocked);
}

Mv7ChannelEditor::Mv7ChannelEditor(Pxa::DPreset *preset, QWidget *parent)
    : QWidget(parent), m_preset(preset), m_connector(new UiPresetConnector(preset, this))
{
    setObjectName(QStringLiteral("Mv7ChannelEditor"));
    setWindowTitle(QStringLiteral("Form"));
    auto *grid = new QGridLayout(this);
    static const char *const boxNames[4] = {"ch1Box", "ch2Box", "ch3Box", "ch4Box"};
    static const char *const labelNames[4] = {"label", "mV7Channel2Label", "mV7Channel3Label", "mV7Channel4Label"};
    for (int k = 0; k < 4; ++k) {
        m_boxes[k] = new CautiousComboBox(this);
        m_boxes[k]->setObjectName(QString::fromLatin1(boxNames[k]));
        auto *label = new QLabel(tr("→ MV7 Channel %1").arg(k + 1), this);
        label->setObjectName(QString::fromLatin1(labelNames[k]));
        // The panel is narrow: each box with its channel label beside it
        // would cut the label, so the label names the box below it.
        grid->addWidget(label, 2 * k, 1);
        grid->addWidget(m_boxes[k], 2 * k + 1, 1);
    }

    m_connector->setBaseAddress(Pxa::TIAddr::deviceRoot());
    refill();
    for (int k = 0; k < 4; ++k) {
        m_connector->connectWidget(m_boxes[k], Pxa::TIAddr{"output-map", k});
        // The box shows value + 1, so that -1 shows "Default"; no selection stores -1.
        m_connector->setConverters(
            m_boxes[k], [](const QVariant &index) { return QVariant(std::max(index.toInt(), 0) - 1); },
            [](const QVariant &value) { return QVariant(value.toInt() + 1); });
    }
    m_connector->updateAll();
    connect(preset, &Pxa::DPreset::presetChanged, this, [this]() {
        refill();
        m_connector->updateAll();
    });
    connect(preset, &Pxa::DPreset::structureChanged, this,
            [this](const Pxa::TIAddr &parentAddress, Pxa::ChangeType, const Pxa::TIAddr &) {
                onStructureChanged(parentAddress);
            });
}

void Mv7ChannelEditor::refill()
{
    const int n = m_preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    for (QComboBox *box : m_boxes)
        populateMv7ChannelBox(box, n);
}

void Mv7ChannelEditor::onStructureChanged(const Pxa::TIAddr &parent)
{
    // Only children directly below the device root can change the number of outputs; changes
    // deeper in the tree leave the lists valid.
    if (parent != Pxa::TIAddr::deviceRoot())
        return;
    refill();
    m_connector->updateAll();
}
