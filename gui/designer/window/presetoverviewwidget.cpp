/*
 * The side column of the designer: device type, required hardware, vendor and model, bridging mode
 * and the list of presets. Entries by the user go to the project settings or the preset manager,
 * and their signals lead back to the show and update methods, which fill the fields again. Those
 * methods block a field's signals while they set it; otherwise showing a value would count as an
 * entry and be written back or raise a question. A new preset starts as a pending row at the end
 * of the list and is stored when its name is committed.
 */
#include "designer/window/presetoverviewwidget.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QTimer>
#include <QVBoxLayout>

#include "common/inputs/cautiousspinbox.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/prompt/prompter.h"
#include "common/tables/windowstylesheets.h"
#include "designer/presetlist/zorpresetlistview.h"
#include "designer/window/conversionnote.h"
#include "designer/window/devicetypeselector.h"
#include "designer/window/projectmanagementui.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/core/devicetypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/deviceinfo/devicetexts.h"

namespace {

Q_LOGGING_CATEGORY(lcPresetOverview, "gui.designer.presetoverview")

const QColor presetOverviewAttention(170, 0, 90);

bool presetOverviewIsOneOf(int value, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

QList<int> PresetOverviewWidget::offeredVendors()
{
    QList<int> vendors;
    // The value 255 for no vendor is not part of this list; updateVendorBox() adds it as an entry
    // of its own.
    for (int id = 1; id <= 15; ++id)
        vendors.append(id);
    return vendors;
}

QList<QPair<QString, int>> PresetOverviewWidget::bridgingModes(int type)
{
    // The number in each pair is the code stored as "bridging_mode", not the position in the box.
    // The two can differ: for type 137 the entries carry the codes 2, 0 and 1. A type without a
    // case here gets an empty list, which hides the box.
    if (presetOverviewIsOneOf(type, {128, 129, 133, 139, 144, 150, 151, 155, 156}))
        return {{tr("Single Ended"), 0}, {tr("Bridge Tied Load 1(+)+2(-)"), 1}};
    if (type == 132)
        return {{tr("Single Ended"), 0}, {tr("Bridge Tied Load 2(+)+3(-)"), 1}};
    if (presetOverviewIsOneOf(type, {143, 149}))
        return {{tr("Single Ended"), 0}, {tr("Bridge Tied Load 3(+)+4(-)"), 1}};
    if (presetOverviewIsOneOf(type, {136, 145, 152, 153, 157}))
        return {{tr("All Outputs SE"), 0},
                {tr("1(+)+2(-) BTL, 3+4 SE"), 1},
                {tr("1+2 SE, 3(+)+4(-) BTL"), 2},
                {tr("1(+)+2(-) BTL, 3(+)+4(-) BTL"), 3}};
    if (type == 137)
        return {{tr("%1 Routing").arg(Pxl::stringTableText(type)), 2},
                {tr("Single Ended"), 0},
                {tr("Bridge Tied Load 2(+)+3(-)"), 1}};
    return {};
}

PresetOverviewWidget::PresetOverviewWidget(PresetManager *presetManager, Pxl::ProjectSettings *projectSettings,
                                           ProjectManagementUI *projectManagement, QWidget *parent)
    : QWidget(parent),
      m_deviceTypeSelector(new DeviceTypeSelector(this)),
      m_hardwareVersionBox(new CautiousComboBox(this)),
      m_modelUi(new QWidget(this)),
      m_vendorLabel(new QLabel(tr("Vendor"), m_modelUi)),
      m_vendorComboBox(new CautiousComboBox(m_modelUi)),
      m_idLabel(new QLabel(tr("Model Id"), m_modelUi)),
      m_modelIdSpinBox(new CautiousSpinBox(m_modelUi)),
      m_modelLabel(new QLabel(tr("Model Name"), m_modelUi)),
      m_modelNameEdit(new QLineEdit(m_modelUi)),
      m_bridgingModeBox(new CautiousComboBox(this)),
      m_presetList(new ZorPresetListView(this)),
      m_newButton(new QPushButton(QIcon(QStringLiteral(":/resources/mono/plus32.png")), tr("New"), this)),
      m_newMenu(new QMenu(this)),
      m_presetManager(presetManager),
      m_projectSettings(projectSettings),
      m_presets(presetManager->presetList()),
      m_projectManagement(projectManagement),
      m_modelIdTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("presetOverview"));
    // The form.
    m_deviceTypeSelector->setToolTip(tr("Device Type"));
    m_hardwareVersionBox->setObjectName(QStringLiteral("hardwareVersionBox"));
    m_hardwareVersionBox->addItem(tr("Any DSP Version"));
    m_hardwareVersionBox->addItem(tr("Requires DSP v4"));
    m_hardwareVersionBox->setToolTip(tr("Required Hardware Version"));
    m_modelUi->setObjectName(QStringLiteral("modelUi"));
    m_vendorComboBox->setObjectName(QStringLiteral("vendorComboBox"));
    m_modelIdSpinBox->setObjectName(QStringLiteral("modelIdSpinBox"));
    m_modelIdSpinBox->setRange(1, 0xFFFF);
    m_modelIdSpinBox->setDisplayIntegerBase(16);
    m_modelIdSpinBox->setPrefix(QStringLiteral("0x"));
    m_modelIdSpinBox->setToolTip(tr("Vendor Id : Type Id : Product Id"));
    m_modelNameEdit->setObjectName(QStringLiteral("modelNameEdit"));
    m_modelNameEdit->setMaxLength(23);
    m_modelNameEdit->setToolTip(tr("Name of the product"));
    m_modelNameEdit->setPlaceholderText(tr("Enter a name here"));
    m_bridgingModeBox->setObjectName(QStringLiteral("bridgingModeBox"));
    m_bridgingModeBox->setToolTip(tr("Bridging Mode"));
    m_presetList->setObjectName(QStringLiteral("presetList"));
    m_newButton->setObjectName(QStringLiteral("newButton"));
    m_idLabel->setObjectName(QStringLiteral("idLabel"));
    m_modelLabel->setObjectName(QStringLiteral("modelLabel"));

    auto *form = new QFormLayout(m_modelUi);
    form->setContentsMargins(0, 0, 0, 0);
    // Each label above its field: beside it, the narrow column would show
    // only the end of the model id ("0x04:0084:0007") and of the vendor.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(m_vendorLabel, m_vendorComboBox);
    form->addRow(m_idLabel, m_modelIdSpinBox);
    form->addRow(m_modelLabel, m_modelNameEdit);

    auto *layout = new QVBoxLayout(this);
    // Only the side margins are replaced; top and bottom keep the values of the style.
    layout->setContentsMargins(6, layout->contentsMargins().top(), 6, layout->contentsMargins().bottom());
    layout->addWidget(m_deviceTypeSelector);
    layout->addWidget(m_hardwareVersionBox);
    layout->addWidget(m_modelUi);
    layout->addWidget(m_bridgingModeBox);
    layout->addWidget(m_presetList);
    layout->addWidget(m_newButton);
    resize(250, 498);
    setMinimumSize(250, 220);

    // 1. Set up.
    m_deviceTypeSelector->init(presetManager, projectManagement);
    m_presetList->setModel(m_presets);
    // Column 1 is the one shown, and selectRow() and startNewPreset() build their indexes with the
    // same column.
    m_presetList->setModelColumn(1);
    QAction *defaultAction = m_newMenu->addAction(QIcon(QStringLiteral("://resources/mono/paperplus32.png")),
                                                  tr("Default Preset"));
    defaultAction->setObjectName(QStringLiteral("defaultPresetAction"));
    QAction *cloneAction = m_newMenu->addAction(QIcon(QStringLiteral("://resources/mono/linedpaperplus32.png")),
                                                tr("Clone Current Preset"));
    cloneAction->setObjectName(QStringLiteral("cloneCurrentPresetAction"));
    m_newButton->setMenu(m_newMenu);
    m_modelIdTimer->setSingleShot(true);
    m_modelIdTimer->setInterval(ModelIdDelayMs);

    // 2. Connections.
    connect(defaultAction, &QAction::triggered, this, [this] { addPreset(false); });
    connect(cloneAction, &QAction::triggered, this, [this] { addPreset(true); });
    // Each change restarts the single-shot timer, so a number typed digit by digit is written
    // once, after the last change.
    connect(m_modelIdSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), m_modelIdTimer,
            QOverload<>::of(&QTimer::start));
    // Writing the id makes the settings report "model_id", which calls showModelSettings() and
    // brings the prefix with its leading zeros up to date.
    connect(m_modelIdTimer, &QTimer::timeout, this,
            [this] { m_projectSettings->setValue(QStringLiteral("model_id"), m_modelIdSpinBox->value()); });
    connect(m_modelNameEdit, &QLineEdit::editingFinished, this,
            [this] { m_projectSettings->setValue(QStringLiteral("model_name"), m_modelNameEdit->text()); });
    connect(m_vendorComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PresetOverviewWidget::onVendorChanged);
    connect(m_presetList, &ZorPresetListView::sigCurrentChanged, this,
            [this](const QModelIndex &current) { onCurrentPresetChanged(current); });
    // The delegate reports the end of editing in the list. This is the point where a new preset
    // reaches the database.
    connect(m_presetList->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &PresetOverviewWidget::onNameCommitted);
    connect(m_presetList, &ZorPresetListView::deleteRequested, this, &PresetOverviewWidget::onDeleteRequested);
    connect(m_presetList, &ZorPresetListView::presetSwapRequested, this, &PresetOverviewWidget::onSwapRequested);
    connect(m_bridgingModeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PresetOverviewWidget::onBridgingChanged);
    connect(m_hardwareVersionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PresetOverviewWidget::onHardwareVersionChanged);
    connect(presetManager, &PresetManager::projectLoaded, this, [this] {
        selectRow(0);
        updateBridgingModes();
        showModelSettings();
    });
    // A null first part means that the working preset belongs to the project's own list, and the
    // second part is its row. With another source no row matches, so the selection is cleared and
    // no new preset can be started.
    connect(presetManager, &PresetManager::workingPresetAddrChanged, this, [this](const Zor::DesignerPresetAddr &addr) {
        m_newButton->setEnabled(addr.first == nullptr);
        if (addr.first != nullptr)
            selectRow(-1);
        else if (currentRow() != addr.second)
            selectRow(addr.second);
    });
    connect(presetManager, &PresetManager::finishedImportingPresets, this, [this] {
        const Zor::DesignerPresetAddr addr = m_presetManager->workingPresetAddr();
        if (addr.first == nullptr)
            selectRow(addr.second);
    });
    connect(presetManager, &PresetManager::deviceTypeChanged, this, [this] {
        updateBridgingModes();
        updateHardwareVersion();
        updateModelUi();
    });
    // The vendor, the type and the model id are the three parts of the displayed id, so a change
    // of one of them shows all of it again.
    connect(projectSettings, &Pxl::ProjectSettings::somethingChanged, this, [this](const QString &column) {
        if (column == QLatin1String("vendor_id") || column == QLatin1String("device_type_id")
            || column == QLatin1String("model_id"))
            showModelSettings();
    });

    // 3. First state.
    selectRow(0);
    updateVendorBox();
    checkCurrentPreset();
    updateBridgingModes();
    updateHardwareVersion();
    updateModelUi();
    showModelSettings();
}

int PresetOverviewWidget::currentRow() const
{
    const QModelIndex index = m_presetList->currentIndex();
    // Returns -1 when no row is selected; the callers treat that as no preset.
    return index.isValid() ? index.row() : -1;
}

void PresetOverviewWidget::selectRow(int row)
{
    // A negative row clears the selection. onCurrentPresetChanged() ignores the invalid index, so
    // the working preset is not changed by it.
    m_presetList->setCurrentIndex(row >= 0 ? m_presets->index(row, 1) : QModelIndex());
}

void PresetOverviewWidget::checkCurrentPreset()
{
    if (!m_presetList->currentIndex().isValid())
        qCCritical(lcPresetOverview) << "No reference preset selected. The UI state may be inconsistent.";
}

// ---------------------------------------------------------------------------
// Presets

void PresetOverviewWidget::addPreset(bool clone)
{
    // The current preset is saved first, because the steps in the callback move the working
    // address to the new row.
    m_presetManager->saveWorkingPresetThen([this, clone] {
        // Passed on to setWorkingPresetAddr() when the new row becomes current, which sets this
        // move apart from a user's choice of a preset.
        m_updating = true;
        startNewPreset();
        // A clone skips the reset, so the working preset keeps its content and onNameCommitted()
        // stores that under the new name.
        if (!clone)
            m_presetManager->resetWorkingPreset();
        m_updating = false;
    });
}

void PresetOverviewWidget::startNewPreset()
{
    // The row exists only in the model until its name is committed. It is the last one, which is
    // how the other methods recognise it together with hasPendingRow().
    m_presets->appendEmptyRow();
    const QModelIndex index = m_presets->index(m_presets->rowCount() - 1, 1);
    m_presetList->setCurrentIndex(index);
    m_presetList->edit(index);
}

void PresetOverviewWidget::onCurrentPresetChanged(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    // Must be worked out before the address is set below, as it asks whether the preset being left
    // is the pending one.
    const bool wasPending =
        m_presets->hasPendingRow() && m_presetManager->workingPresetAddr().second == m_presets->rowCount() - 1;
    m_presetManager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, current.row()), m_updating);
    // Leaving the pending row without a committed name discards it. With five rows, the last one
    // pending, a click on row 2 removes row 4; selecting row 4 itself keeps it.
    if (wasPending && current.row() != m_presets->rowCount() - 1)
        m_presets->clearPendingRow();
}

void PresetOverviewWidget::onNameCommitted(QWidget *editor)
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit)
        return;
    const int row = currentRow();
    // The last row while one is pending is a new preset and has to be added; any other valid row
    // exists already and is only renamed.
    if (m_presets->hasPendingRow() && row == m_presets->rowCount() - 1) {
        m_updating = true;
        QString name = lineEdit->text().trimmed();
        // A new preset cannot have an empty name, so blanks alone are replaced by a default text.
        if (name.isEmpty())
            name = tr("<Unnamed Preset>");
        // Stores the working preset's content, which is either the default or the clone that
        // addPreset() left there.
        if (!m_presets->addPreset(name, *m_presetManager->workingPreset()))
            qCCritical(lcPresetOverview).noquote()
                << "onEditingFinished: setRecord failed:" << m_presets->lastError().text();
        // Reads the table again, so that the row comes from the database instead of being pending.
        // The selection is set again afterwards, still under m_updating.
        if (!m_presets->select())
            qCCritical(lcPresetOverview).noquote()
                << "onEditingFinished: select failed:" << m_presets->lastError().text();
        selectRow(row);
        m_updating = false;
    } else if (row >= 0) {
        if (!m_presets->setName(row, lineEdit->text()))
            qCCritical(lcPresetOverview).noquote()
                << "Setting name in database failed:" << m_presets->lastError().text();
    }
}

void PresetOverviewWidget::onDeleteRequested(int row)
{
    // Read before the removal, since the selection may move when the row disappears.
    const int current = currentRow();
    m_presetManager->removePreset(row);
    // Keeps the same preset selected: with row 3 current, deleting row 1 selects row 2, and
    // deleting row 5 leaves row 3. If the current row itself is deleted, the one before it is
    // selected, or row 0 when there is none before it.
    selectRow(std::max(current < row ? current : current - 1, 0));
    checkCurrentPreset();
}

void PresetOverviewWidget::onSwapRequested(int rowA, int rowB)
{
    const int current = currentRow();
    m_presetManager->movePreset(rowA, rowB);
    // The selection follows the preset, not the position: with row 2 current, swapping rows 2 and
    // 3 selects row 3. A row not involved in the swap stays selected.
    selectRow(current == rowA ? rowB : current == rowB ? rowA : current);
    checkCurrentPreset();
}

// ---------------------------------------------------------------------------
// Vendor and model

int PresetOverviewWidget::projectVendor() const
{
    // 255 stands for no vendor. It also covers a project without the model columns and values
    // outside 0 to 255, so callers need to test only one value.
    if (!m_projectSettings->hasModelColumns())
        return 255;
    const int vendor = m_projectSettings->vendorId();
    return vendor < 0 || vendor > 255 ? 255 : vendor;
}

void PresetOverviewWidget::updateVendorBox()
{
    // Clearing and filling change the current index, which onVendorChanged() would otherwise write
    // to the project.
    const QSignalBlocker blocker(m_vendorComboBox);
    m_vendorComboBox->clear();
    m_vendorComboBox->addItem(tr("NOT SET"), 255);
    m_vendorComboBox->setItemData(0, presetOverviewAttention, Qt::ForegroundRole);
    for (int vendor : offeredVendors())
        m_vendorComboBox->addItem(Pxl::vendorIdDisplayName(quint8(vendor)), vendor);
    m_vendorComboBox->setCurrentIndex(m_vendorComboBox->findData(projectVendor()));
}

void PresetOverviewWidget::onVendorChanged(int index)
{
    const int vendor = quint8(m_vendorComboBox->itemData(index).toInt());
    const bool crossoverPresets = m_presetManager->presetTypeId() == 4000;
    // For the vendors 255 and 1 the id field is disabled, so the user could not correct an id left
    // from another vendor; the default replaces it. It is written before the vendor, so whatever
    // reacts to the new vendor finds the matching id.
    if (vendor == 255 || vendor == 1 || crossoverPresets)
        m_projectSettings->setValue(QStringLiteral("model_id"), Pxl::defaultModelIdForVendor(vendor));
    m_projectSettings->setValue(QStringLiteral("vendor_id"), vendor);
    // Comes after both settings are written, so the presets are adapted with the new vendor in
    // place.
    if (crossoverPresets)
        m_presetManager->adaptPresetsToDeviceType();
}

void PresetOverviewWidget::showModelSettings()
{
    // Drops a typed id that is not written yet: the field is about to show the stored one.
    m_modelIdTimer->stop();
    {
        // Without the blocker, setting the stored id would start the timer and write the same
        // value back.
        const QSignalBlocker blocker(m_modelIdSpinBox);
        m_modelIdSpinBox->setValue(m_projectSettings->modelId());
        // Needs the new value in the field, because the number of leading zeros depends on its
        // text.
        updateModelIdPrefix();
    }
    {
        const QSignalBlocker blocker(m_modelNameEdit);
        m_modelNameEdit->setText(m_projectSettings->modelName());
    }
    // Holds until the end of the method. An unblocked change would run onVendorChanged(), which
    // writes the settings and so leads back here.
    const QSignalBlocker blocker(m_vendorComboBox);
    const int vendor = m_projectSettings->hasModelColumns() ? m_projectSettings->vendorId() : 255;
    m_vendorComboBox->setCurrentIndex(m_vendorComboBox->findData(vendor));
    const bool attention = !m_projectSettings->hasModelColumns() || vendor < 0 || vendor >= 255;
    m_vendorComboBox->setStyleSheet(attention ? PxaGui::WindowStyleSheets::accentText() : QString());
}

void PresetOverviewWidget::updateModelIdPrefix()
{
    const int vendor = m_projectSettings->hasModelColumns() ? m_projectSettings->vendorId() : 255;
    // The prefix supplies the zeros that the spin box does not print. Vendor 4, type 132 and model
    // id 7 give the prefix "0x04:0084:000", and with the field's own "7" the user reads
    // "0x04:0084:0007". An id of four digits needs no zeros.
    const int missingDigits = std::max(0, 4 - m_modelIdSpinBox->cleanText().size());
    m_modelIdSpinBox->setPrefix(QStringLiteral("0x%1:%2:%3")
                                    .arg(vendor & 0xFF, 2, 16, QLatin1Char('0'))
                                    .arg(m_projectSettings->deviceTypeId(), 4, 16, QLatin1Char('0'))
                                    .arg(QString(missingDigits, QLatin1Char('0'))));
    const int effectiveVendor = projectVendor();
    // Without a vendor, and for vendor 1, the id is not the user's to choose; onVendorChanged()
    // sets the default for both.
    m_modelIdSpinBox->setEnabled(effectiveVendor != 255 && effectiveVendor != 1);
    // 0xFFFF is the upper end of the field's range and marks the generic id, so it is highlighted
    // and the tooltip asks for another one before an export.
    if (m_modelIdSpinBox->value() == 0xFFFF) {
        m_modelIdSpinBox->setStyleSheet(PxaGui::WindowStyleSheets::accentText());
        m_modelIdSpinBox->setToolTip(tr("Generic Model ID for device type,\nchange for DDD export."));
    } else {
        m_modelIdSpinBox->setStyleSheet(QString());
        m_modelIdSpinBox->setToolTip(tr("Vendor Id : Type Id : Product Id"));
    }
}

void PresetOverviewWidget::updateModelUi()
{
    const int type = m_presetManager->deviceTypeId();
    const bool noModel = type == 134 || type == 64;
    m_modelUi->setVisible(!noModel);
    // With the form hidden the user could not change a vendor, so the setting goes back to 255.
    if (noModel)
        m_projectSettings->setValue(QStringLiteral("vendor_id"), 255);
    const bool packet = m_presetManager->presetTypeId() == 4000;
    // For these presets the form is reduced to the vendor and the name, which is then labelled as
    // the packet's.
    m_modelIdSpinBox->setVisible(!packet);
    m_idLabel->setVisible(!packet);
    m_modelLabel->setText(packet ? tr("Packet Name") : tr("Model Name"));
}

// ---------------------------------------------------------------------------
// Hardware version and bridging

void PresetOverviewWidget::updateHardwareVersion()
{
    const bool offered = Pxl::isZorAmpType(m_presetManager->deviceTypeId());
    m_hardwareVersionBox->setVisible(offered);
    // For other types the box is hidden and the stored features stay untouched.
    if (!offered)
        return;
    const QSignalBlocker blocker(m_hardwareVersionBox);
    // The box shows a single bit, 0x100: entry 1 when it is set, entry 0 when it is clear.
    m_hardwareVersionBox->setCurrentIndex((m_projectSettings->requiredHwFeatures() & 0x100u) ? 1 : 0);
}

void PresetOverviewWidget::onHardwareVersionChanged(int index)
{
    // Starts from the stored value, so the other feature bits are kept: 0x103 becomes 0x003 with
    // entry 0 and is 0x103 again with entry 1.
    unsigned int features = m_projectSettings->requiredHwFeatures();
    if (index == 1)
        features |= 0x100u;
    else
        features &= ~0x100u;
    m_projectSettings->setValue(QStringLiteral("required_hw_features"), QVariant::fromValue<quint32>(features));
}

void PresetOverviewWidget::updateBridgingModes()
{
    const QList<QPair<QString, int>> modes = bridgingModes(m_presetManager->deviceTypeId());
    if (modes.isEmpty()) {
        m_bridgingModeBox->hide();
        return;
    }
    m_bridgingModeBox->show();
    // Covers the filling and the selection below. Without it, adding the first entry would already
    // run onBridgingChanged() and ask the user about a conversion.
    const QSignalBlocker blocker(m_bridgingModeBox);
    m_bridgingModeBox->clear();
    for (const auto &mode : modes)
        m_bridgingModeBox->addItem(mode.first, mode.second);
    showBridgingModeFromProject();
}

void PresetOverviewWidget::showBridgingModeFromProject()
{
    // A configuration without "bridging_mode" counts as code 0.
    const int code = m_projectSettings->deviceConfiguration().value(QStringLiteral("bridging_mode")).toInt(0);
    const int index = m_bridgingModeBox->findData(code);
    // The code is looked up among the item data. For type 137 code 1 is found at position 2, and
    // code 0 at position 1. A code that the box does not offer gives -1 and falls back to the
    // first entry.
    m_bridgingModeBox->setCurrentIndex(index > 0 ? index : 0);
}

void PresetOverviewWidget::onBridgingChanged(int index)
{
    // Holds the code of the chosen entry. Nothing is changed in the project until the user has
    // answered.
    const QJsonObject configuration{{QStringLiteral("bridging_mode"), m_bridgingModeBox->itemData(index).toInt()}};
    const QMap<QMessageBox::StandardButton, QString> texts{
        {QMessageBox::Yes, tr("Convert to New Configuration")},
        {QMessageBox::No, tr("Start a New Project")},
        {QMessageBox::Cancel, tr("Cancel")},
    };
    // The amplifier is described with the new mode, not the current one, so that the question can
    // name the outputs that would be left without a channel after the conversion.
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().messageWithButtonTexts(
        this, QMessageBox::Question, tr("Changing Device Configuration"),
        conversionQuestion(tr("Should I convert the presets in the current project to the new bridging mode?"),
                           *m_presetManager->workingPreset(),
                           Pxa::AmplifierCharacteristic(m_presetManager->deviceTypeId(),
                                                        configuration.value(QStringLiteral("bridging_mode")).toInt())),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, texts);
    if (answer == QMessageBox::Yes) {
        m_presetManager->applyDeviceConfiguration(configuration);
    } else if (answer == QMessageBox::No) {
        // A new project can still be declined, and then the configuration must not be applied.
        if (m_projectManagement->newProject(true)) {
            // The new project takes over the chosen mode first and is cleared after that.
            m_presetManager->applyDeviceConfiguration(configuration);
            m_presetManager->clearProject();
        } else {
            // The user kept the project after all: the box shows its mode.
            const QSignalBlocker blocker(m_bridgingModeBox);
            showBridgingModeFromProject();
        }
    } else {
        // Cancelled: the box already shows the new entry and has to go back to the project's mode.
        // The blocker keeps this from asking again.
        const QSignalBlocker blocker(m_bridgingModeBox);
        showBridgingModeFromProject();
    }
}
