/*
 * Forms the shared page of a preset editor: one section per output, shown as tabs or as group
 * boxes, and a button whose menu copies settings to other presets. setupPage builds a fixed number
 * of sections once, and refresh then shows as many as the working preset has outputs. What goes
 * into a section is left to buildOutputPage, updateOutputPage and clearOutputPage. Signals of the
 * preset lead back to refresh, or to the lighter refreshOutputStates when a value merely affects
 * titles and availability. While blockReason returns a nonzero code, the glass overlay, if there
 * is one, covers the page.
 */
#include "designer/frame/abstractconfigurationwidget.h"

#include "common/indicators/plusminuswidget.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlError>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/indicators/plusminuswidget.h"
#include "designer/frame/configurationglassoverlay.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace {

const char *const kConfigurationRowProperty = "presetRow";

// Decides whether the plus and minus buttons are shown. The id 0, used when no amplifier is known,
// is not in the list, so the buttons stay hidden then.
bool configurationAllowsOutputEdits(int hardwareId)
{
    return hardwareId == 65 || hardwareId == 134 || hardwareId == 135 || hardwareId == 154 || hardwareId == 176;
}

} // namespace

AbstractConfigurationWidget::AbstractConfigurationWidget(PresetManager *presetManager, bool withTabs,
                                                         bool withGlassOverlay, QWidget *parent)
    : QWidget(parent),
      m_presetManager(presetManager),
      m_scrollArea(new QScrollArea(this)),
      m_copyButton(new QPushButton(this)),
      m_copyMenu(new QMenu(this)),
      m_content(new QWidget),
      m_contentLayout(new QVBoxLayout(m_content)),
      m_workingPreset(presetManager->workingPreset())
{
    m_scrollArea->setObjectName(QStringLiteral("configurationScrollArea"));
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyMenu->setObjectName(QStringLiteral("copyMenu"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    // The content was created without a parent; the scroll area takes ownership of it here.
    m_scrollArea->setWidget(m_content);
    m_scrollArea->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scrollArea);
    layout->addWidget(m_copyButton);

    // The other methods test m_tabWidget to tell the tab layout from the group box layout.
    if (withTabs) {
        m_tabWidget = new QTabWidget(m_content);
        m_tabWidget->setObjectName(QStringLiteral("outputTabs"));
        // The pair of plus and minus buttons in the tab bar's corner.
        m_addRemove = new PlusMinusWidget(m_tabWidget);
        m_addRemove->setObjectName(QStringLiteral("plusMinus"));
        m_tabWidget->setCornerWidget(m_addRemove, Qt::TopRightCorner);
        connect(m_addRemove, &PlusMinusWidget::plusClicked, this, &AbstractConfigurationWidget::addOutput);
        connect(m_addRemove, &PlusMinusWidget::minusClicked, this, &AbstractConfigurationWidget::removeOutput);
        connect(m_tabWidget, &QTabWidget::currentChanged, this, &AbstractConfigurationWidget::currentOutputTabChanged);
    }
    if (withGlassOverlay) {
        // The overlay belongs to no layout, so refresh and resizeEvent set its geometry by hand.
        m_glassOverlay = new ConfigurationGlassOverlay(this);
        connect(m_glassOverlay, &ConfigurationGlassOverlay::unblockedByUser, this, &AbstractConfigurationWidget::unblock);
    }
    // The menu is rebuilt each time it opens, so its names and enabled entries match the preset
    // list of that moment.
    connect(m_copyMenu, &QMenu::aboutToShow, this, &AbstractConfigurationWidget::rebuildCopyMenu);
}

AbstractConfigurationWidget::~AbstractConfigurationWidget() = default;

QString AbstractConfigurationWidget::outputLabel(int index) const
{
    return Pxl::outputChannelLabel(*m_workingPreset, index);
}

// Meant to run once per page: a second call would append the sections and connect the preset's
// signals again. The connections follow the building, so their handlers find the full list of
// sections.
void AbstractConfigurationWidget::setupPage()
{
    if (QWidget *header = headerWidget())
        m_contentLayout->addWidget(header);
    if (m_tabWidget) {
        qCDebug(Pxl::lcDesigner).noquote() << "Init tab widget..";
        m_contentLayout->addWidget(m_tabWidget);
    }
    // Sections are built for outputs the preset lacks, too. Adding an output later then needs no
    // new widgets, just a section to be shown.
    for (int index = 0; index < SectionCount; ++index) {
        QWidget *section = nullptr;
        if (m_tabWidget) {
            section = new QWidget(m_content);
        } else {
            // outputLabel asks the preset about an output, so one that does not exist gets a plain
            // title: with 4 outputs, index 4 becomes "Out 5".
            const bool exists = index < Pxl::outputCount(*m_workingPreset);
            section = new QGroupBox(exists ? outputLabel(index) : tr("Out %1").arg(index + 1), m_content);
        }
        section->setObjectName(QStringLiteral("outputSection%1").arg(index));
        buildOutputPage(section, index);
        m_outputSections.append(section);
        // Group boxes enter the layout at once. With tabs the section stays hidden until refresh
        // inserts it into the tab widget.
        if (!m_tabWidget)
            m_contentLayout->addWidget(section);
        else
            section->hide();
    }
    if (QWidget *footer = footerWidget())
        m_contentLayout->addWidget(footer);
    m_contentLayout->addStretch();

    m_copyButton->setText(copyButtonText());
    m_copyButton->setMenu(m_copyMenu);
    afterOutputWidgetsInitialized();

    connect(m_workingPreset, &Pxa::DPreset::presetChanged, this, &AbstractConfigurationWidget::refresh);
    // Queued, so the handler runs after control returns to the event loop. When addOutput changes
    // the structure and then reapplies the rules, the page is refreshed from the finished result,
    // not from a state in between.
    connect(
        m_workingPreset, &Pxa::DPreset::structureChanged, this,
        [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) { onStructureChanged(parent); },
        Qt::QueuedConnection);
    connect(m_workingPreset, &Pxa::DPreset::valueChanged, this, &AbstractConfigurationWidget::onValueChanged);
    refresh();
}

// Gives -1 without tabs, for an index beyond the sections, and for a section that is not a tab at
// the moment.
int AbstractConfigurationWidget::tabOfSection(int index) const
{
    return m_tabWidget ? m_tabWidget->indexOf(m_outputSections.value(index)) : -1;
}

// Brings the page in line with the preset: block state, sections, plus and minus buttons, then
// titles and availability. It can run repeatedly, since tabs are inserted or removed just where
// they differ from the wanted state.
void AbstractConfigurationWidget::refresh()
{
    const int code = blockReason();
    // A block covers the page but does not end the refresh; the sections below are updated all the
    // same.
    if (code != 0) {
        qCDebug(Pxl::lcDesigner).noquote() << "Block because" << code;
        m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (m_glassOverlay) {
            m_glassOverlay->setGeometry(rect());
            m_glassOverlay->showReason(code);
        }
    } else if (m_glassOverlay) {
        m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_glassOverlay->hide();
    }

    const int n = Pxl::outputCount(*m_workingPreset);
    // Outputs beyond the number of built sections are not shown.
    for (int index = 0; index < std::min(n, int(m_outputSections.size())); ++index) {
        updateOutputPage(index);
        if (m_tabWidget) {
            if (tabOfSection(index) < 0) {
                // Tabs keep output order: a new tab goes after those of lower outputs.
                int position = 0;
                for (int lower = 0; lower < index; ++lower)
                    position += tabOfSection(lower) >= 0 ? 1 : 0;
                m_tabWidget->insertTab(position, m_outputSections.at(index), outputLabel(index));
            }
        } else {
            m_outputSections.at(index)->show();
        }
    }
    // Clears and hides the sections without an output, from the last down to n; with 4 outputs it
    // stops after index 4. If there are at least as many outputs as sections, the loop does not
    // run.
    for (int index = SectionCount - 1; index >= n; --index) {
        clearOutputPage(index);
        if (m_tabWidget) {
            const int tab = tabOfSection(index);
            // removeTab does not delete the page widget, so the section can be inserted again when
            // the output returns.
            if (tab >= 0)
                m_tabWidget->removeTab(tab);
            m_outputSections.at(index)->hide();
        } else {
            m_outputSections.at(index)->hide();
        }
    }

    if (m_addRemove) {
        const Pxa::AmplifierCharacteristic *amplifier = Pxl::amplifierCharacteristic(*m_workingPreset);
        const int hardwareId = amplifier ? amplifier->hardwareId() : 0;
        const bool visible = configurationAllowsOutputEdits(hardwareId);
        m_addRemove->setVisible(visible);
        if (visible) {
            const Pxa::TreeItemDescription *device = m_workingPreset->itemDescription(QStringLiteral("device"));
            const Pxa::ChildSpec spec =
                device ? device->childSpec(QStringLiteral("output")) : Pxa::ChildSpec();
            // Without a description of the device, the limits of a default ChildSpec apply.
            int maximum = spec.maxCount;
            // Hardware 154 gets at most 4 outputs even if the description allows more: a maximum
            // of 6 becomes 4, while one of 3 stays 3.
            if (hardwareId == 154)
                maximum = std::min(maximum, 4);
            // Plus is disabled as soon as the maximum is reached: with n = 4 and a maximum of 4
            // the test fails. Minus likewise needs more outputs than the minimum.
            m_addRemove->setPlusEnabled(n < maximum);
            m_addRemove->setMinusEnabled(m_workingPreset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"))
                                         > spec.minCount);
        }
    }
    afterRefresh();
    // Runs after the sections are in place, because newly inserted tabs need their enabled state
    // as well.
    refreshOutputStates();
}

// Renews the titles and takes outputs that count as off out of use. A tab is disabled but stays in
// the bar, which keeps tab numbers equal to output indices; a group box is hidden altogether.
void AbstractConfigurationWidget::refreshOutputStates()
{
    const int n = std::min(Pxl::outputCount(*m_workingPreset), int(m_outputSections.size()));
    for (int index = 0; index < n; ++index) {
        const Pxa::TIAddr inputType = Pxl::outputAddr(index).child(QStringLiteral("inputtype"));
        // An output without an "inputtype" counts as not off, as does one with a value other than
        // 16.
        const bool inputOff = m_workingPreset->exists(inputType) && m_workingPreset->value(inputType).toInt() == 16;
        const bool isVirtual = !Pxl::isPhysicalOutputAt(*m_workingPreset, index);
        // Each reason counts only if the page asks for it, so the same preset can show an output
        // on one page and hide it on another.
        const bool off = (hidesOutputsWithInputOff() && inputOff) || (hidesVirtualOutputs() && isVirtual);
        if (m_tabWidget) {
            const int tab = tabOfSection(index);
            if (tab >= 0) {
                m_tabWidget->setTabText(tab, outputLabel(index));
                m_tabWidget->setTabEnabled(tab, !off);
            }
        } else if (auto *box = qobject_cast<QGroupBox *>(m_outputSections.at(index))) {
            box->setTitle(outputLabel(index));
            box->setVisible(!off);
        }
    }
    afterOutputStates();
}

void AbstractConfigurationWidget::onStructureChanged(const Pxa::TIAddr &parent)
{
    // Changes deeper in the tree do not alter the number of outputs, so they cause no refresh.
    if (parent != Pxa::TIAddr{"device"})
        return;
    refresh();
    refreshOutputStates();
}

// Reacts to the two values that decide whether an output is off. An "inputtype" elsewhere in the
// tree is ignored, hence the test for "output" in its address.
void AbstractConfigurationWidget::onValueChanged(const Pxa::TIAddr &address)
{
    const QString tag = address.lastTag();
    if (tag == QLatin1String("virtual")
        || (tag == QLatin1String("inputtype") && address.containsTag(QStringLiteral("output"))))
        refreshOutputStates();
}

// The tab number serves as the output index. This holds because refresh inserts the tabs without
// gaps and in output order. With group boxes there is no current output, and the result is -1.
int AbstractConfigurationWidget::currentOutputIndex() const
{
    return m_tabWidget ? m_tabWidget->currentIndex() : -1;
}

void AbstractConfigurationWidget::setCurrentOutputIndex(int index)
{
    if (m_tabWidget)
        m_tabWidget->setCurrentIndex(index);
}

// For a block whose reason may have gone away: it refreshes if the overlay is still visible while
// blockReason already returns 0. Otherwise, and without an overlay, nothing happens.
void AbstractConfigurationWidget::refreshIfUnblocked()
{
    if (m_glassOverlay && m_glassOverlay->isVisible() && blockReason() == 0)
        refresh();
}

// onUnblockedByUser comes first so that it can remove the reason for the block. If blockReason
// still returns a nonzero code afterwards, the final refresh shows the overlay again.
void AbstractConfigurationWidget::unblock()
{
    onUnblockedByUser();
    if (m_glassOverlay)
        m_glassOverlay->hide();
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    refresh();
}

void AbstractConfigurationWidget::rebuildCopyMenu()
{
    m_copyMenu->clear();
    Pxl::PresetListSqlModel *list = m_presetManager->presetList();
    const int working = m_presetManager->workingPresetAddr().second;
    const int outputs = Pxl::outputCount(*m_workingPreset);
    for (int row = 0; row < list->rowCount(); ++row) {
        // The working preset is the source of the copy and is not offered as a target.
        if (row == working)
            continue;
        QAction *action = m_copyMenu->addAction(list->presetName(row));
        action->setProperty(kConfigurationRowProperty, row);
        const Pxa::DPreset *preset = list->presetAt(row);
        // A target needs as many outputs as the working preset: with 4 here, a preset with 6 is
        // listed but disabled. So is a row for which the list returns no preset.
        action->setEnabled(preset && Pxl::outputCount(*preset) == outputs);
        // The row is captured by value, since the loop variable is gone when the action fires.
        connect(action, &QAction::triggered, this, [this, row] { copyToRow(row); });
    }
}

// Works on a separate copy of the target preset: reads it, lets copySettingsTo write into it and
// then replaces the row as a whole. If reading throws, the method logs the error and returns with
// the row unchanged. A failed replacement is logged too, but not reported to the caller.
void AbstractConfigurationWidget::copyToRow(int row)
{
    qCDebug(Pxl::lcDesigner).noquote() << "Copy requested for Preset" << row;
    std::unique_ptr<Pxa::DPreset> copy;
    try {
        copy = m_presetManager->presetCopyAt(row, false);
    } catch (const std::exception &error) {
        qCWarning(Pxl::lcDesigner).noquote() << "The preset of row" << row << "cannot be read:" << error.what();
        return;
    }
    copySettingsTo(*copy);
    if (!m_presetManager->presetList()->replacePreset(row, *copy))
        qCWarning(Pxl::lcDesigner).noquote() << "Copying to preset row" << row << "failed:"
                                             << m_presetManager->presetList()->lastError().text();
}

// The output is added before the rules are applied, so that they cover it as well. Preset type
// 2000 also gets its output map reset, after the rules. The page is not touched here; it follows
// through the queued structureChanged handler.
void AbstractConfigurationWidget::addOutput()
{
    qCDebug(Pxl::lcDesigner).noquote() << "Adding output:" << Pxl::physicalOutputCount(*m_workingPreset) + 1
                                       << "real outputs";
    Pxl::addPhysicalOutput(*m_workingPreset);
    Pxl::reapplyOutputRules(*m_workingPreset);
    Pxl::reapplyPresetRules(*m_workingPreset);
    if (m_workingPreset->presetTypeId() == 2000)
        Pxl::resetOutputMap(*m_workingPreset);
}

// Mirrors addOutput with the output rules and, for type 2000, the map reset, but does not call
// reapplyPresetRules. The section of the lost output is cleared by the refresh that the structure
// change brings.
void AbstractConfigurationWidget::removeOutput()
{
    qCDebug(Pxl::lcDesigner).noquote() << "Removing output:" << Pxl::physicalOutputCount(*m_workingPreset) - 1
                                       << "outputs left";
    Pxl::removePhysicalOutput(*m_workingPreset);
    Pxl::reapplyOutputRules(*m_workingPreset);
    if (m_workingPreset->presetTypeId() == 2000)
        Pxl::resetOutputMap(*m_workingPreset);
}

// Keeps the overlay over the whole widget, including the copy button below the scroll area.
void AbstractConfigurationWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_glassOverlay)
        m_glassOverlay->setGeometry(rect());
}

// Ties the content's width to the viewport. The horizontal scroll bar is always off, so content
// wider than the viewport would be cut off with no way to reach it. The filter just listens: the
// base call returns false, and the scroll area still handles the event itself.
bool AbstractConfigurationWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::PolishRequest:
        case QEvent::LayoutRequest:
            m_content->setFixedWidth(m_scrollArea->viewport()->width());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
