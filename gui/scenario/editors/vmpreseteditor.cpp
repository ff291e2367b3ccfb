/*
 * Builds a tool box with one channel editor per output address of the matrix's active preset.
 * Changes of the matrix, of the preset's structure or of an auto EQ's name lead to rebuild, which
 * replaces the whole tool box. While a scenario transition is running, rebuild only sets a flag,
 * and the end of the transition triggers the work. setContext has to come before setVirtualMatrix,
 * since the editors receive the simulation while they are built.
 */
#include "scenario/editors/vmpreseteditor.h"

#include <QToolBox>
#include <QVBoxLayout>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiba.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "pxl/scenario/virtualmatrixpresetobject.h"
#include "scenario/editors/virtualmatrixchanneleditor.h"
#include "scenario/editors/virtualmatrixsignalsource.h"

VmPresetEditor::VmPresetEditor(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VmPresetEditor"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_toolBox = new QToolBox(this);
    m_layout->addWidget(m_toolBox);
    if (GlobalStyleParams *style = GlobalStyleParams::instance()) {
        m_upIcon = style->icon(QStringLiteral("chevronup32"), true);
        m_downIcon = style->icon(QStringLiteral("chevrondown32"), true);
    }
}

void VmPresetEditor::setContext(VirtualMatrixSignalSource *simulation, Pxl::ScenarioDbManager *scenario)
{
    m_simulation = simulation;
    m_scenario = scenario;
    if (!scenario)
        return;
    connect(scenario, &Pxl::ScenarioDbManager::transitionFinished, this, [this] {
        if (!m_rebuildPending)
            return;
        // Cleared before the call, because rebuild sets it again if a transition is still open.
        // Several requests during one transition thus end in a single rebuild.
        m_rebuildPending = false;
        rebuild();
    });
    if (Pxl::AbstractPersistentObjectsModel *autoEqs = scenario->autoEqsModel()) {
        connect(autoEqs, &Pxl::AbstractPersistentObjectsModel::objectChanged, this,
                [this](int, const QString &key) {
                    // Changes to other keys of an auto EQ leave the editors alone.
                    if (key == QLatin1String("name"))
                        rebuild();
                });
    }
}

void VmPresetEditor::setVirtualMatrix(QObject *object)
{
    auto *matrix = qobject_cast<Pxl::VirtualMatrixObject *>(object);
    // Null is let through, so that clearing the matrix also empties the tool box.
    if (matrix == m_object && matrix)
        return;
    // The handles are kept because these connections start at the preset, not at the matrix;
    // otherwise the previous preset would still trigger rebuilds.
    for (const QMetaObject::Connection &connection : qAsConst(m_presetConnections))
        disconnect(connection);
    m_presetConnections.clear();
    m_object = matrix;
    if (m_object) {
        if (Pxa::DPreset *preset = m_object->activePreset()) {
            m_presetConnections << connect(preset, &Pxa::DPreset::structureChanged, this,
                                           [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) {
                                               // Only changes directly below "device" count here;
                                               // those deeper in the tree, under an output for
                                               // example, do not rebuild.
                                               if (parent == Pxa::TIAddr{"device"})
                                                   rebuild();
                                           });
            m_presetConnections << connect(preset, &Pxa::DPreset::presetChanged, this, &VmPresetEditor::rebuild);
        }
    }
    rebuild();
}

void VmPresetEditor::rebuild()
{
    if (m_scenario && m_scenario->transitionDepth() > 0) {
        m_rebuildPending = true;
        return;
    }
    ++m_rebuilds;
    auto *box = new QToolBox(this);
    m_layout->replaceWidget(m_toolBox, box);
    m_toolBox->hide();
    // Deletion waits for the event loop, so a signal handler of an old child widget that led here
    // can still return. Hiding the box keeps it out of sight until then.
    m_toolBox->deleteLater();
    m_toolBox = box;
    // The list does not own the editors; the old ones are destroyed along with their tool box.
    m_editors.clear();
    if (!m_object)
        return;
    Pxa::DPreset *preset = m_object->activePreset();
    Pxl::VirtualMatrixPresetObject *presetObject = m_object->presetObject();
    if (!preset)
        return;
    const QList<Pxa::TIAddr> outputs =
        preset->addressesMatching(Pxa::makeAddressPatternList({"device", "output", Pxa::AnyIndex}));
    for (const Pxa::TIAddr &output : outputs) {
        auto *editor = new VirtualMatrixChannelEditor(this);
        // The simulation goes first so that setChannel can already show the levels.
        editor->setSimulation(m_simulation);
        editor->setChannel(m_object, output);
        connect(editor, &VirtualMatrixChannelEditor::eqElementHovered, this, &VmPresetEditor::eqElementHovered);
        const int index = output.at(output.size() - 1).index;
        m_toolBox->addItem(editor, presetObject ? presetObject->outputName(index) : QString());
        m_editors.append(editor);
    }
    // Connected after the loop, because adding the first item already changes the current index.
    // Listeners therefore get one signal per rebuild, sent below when the list of editors is
    // complete.
    connect(m_toolBox, &QToolBox::currentChanged, this, [this] {
        updateItemIcons();
        emit currentEqChanged();
    });
    updateItemIcons();
    emit currentEqChanged();
}

void VmPresetEditor::updateItemIcons()
{
    // The open item gets the up icon and the others the down icon; with three items and index 1,
    // only the middle one points up.
    for (int i = 0; i < m_toolBox->count(); ++i)
        m_toolBox->setItemIcon(i, i == m_toolBox->currentIndex() ? m_upIcon : m_downIcon);
}

// Null while the tool box is empty. The model belongs to the open channel editor, so a pointer to
// it must not be kept across a rebuild.
DynamicEqTableModel *VmPresetEditor::currentEqModel() const
{
    auto *editor = qobject_cast<VirtualMatrixChannelEditor *>(m_toolBox->currentWidget());
    return editor ? editor->eqModel() : nullptr;
}
