/*
 * Lets the user put together a custom controller: name and colour, a list of controls, and an
 * editor page for the selected control's connections. The definition model holds the controls, and
 * its signals drive the status line, the buttons, the device list and the unsaved-changes mark.
 * The result goes to the submission dialog as a new controller or in place of a tracked one, or to
 * a file. A definition comes in through loadDefinition, whichever way it was obtained. Closing,
 * rejecting and loading a file first pass the question about unsaved changes, and sync demands are
 * held while the window is shown.
 */
#include "cuscon/creator/cusconcreatorwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include "common/dialogs/savefiledialog.h"
#include "common/editors/colourbutton.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
#include "common/views/fancytabledelegate.h"
#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "cuscon/connector/cusconconnectorwidgetmulti.h"
#include "cuscon/editors/cuscondefinitionwidgeteq.h"
#include "cuscon/editors/cuscondefinitionwidgetmeter.h"
#include "cuscon/editors/cusconreplacedevicedialog.h"
#include "cuscon/editors/previewwindow.h"
#include "cuscon/submission/cuscondefinitionsubmitdialog.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/core/filenames.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/namevalidator.h"
#include "pxl/cuscon/namevalidatorctl.h"
#include "pxl/cuscon/virtualcuscon.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/sync/syncmanagerbase.h"

using Pxl::Cus::DefinitionModel;

namespace {

const QString creatorTitle = QStringLiteral("Custom Controller Creator");
constexpr int DefaultEqBands = 5;
// The page numbers are the indexes in m_stack, so setupUi has to insert the pages in this order.
constexpr int PageMulti = 0;
constexpr int PageMeter = 1;
constexpr int PageEq = 2;

// Tells whether the edit's text was proposed by the window rather than typed. An edit on which the
// property was never set counts as typed, because an invalid QVariant converts to false.
bool isAutomatic(const QLineEdit *edit)
{
    return edit->property("isAutomatic").toBool();
}

// The first of base + " 1", base + " 2", ... that no name in the list uses;
// the number takes two places, right-aligned.
QString uniqueName(const QString &base, const QStringList &taken, int maxLength)
{
    // Taken names are skipped by counting up, so the loop ends at the first gap: with numbers 1
    // and 3 in use, the result carries 2.
    for (int n = 1;; ++n) {
        // The field width of 2 pads with a space: n = 1 gives a three-character suffix of two
        // spaces and the digit, n = 10 gives one space and "10", and n = 100 grows to four
        // characters.
        const QString suffix = QStringLiteral(" %1").arg(n, 2);
        // The base is shortened, never the number, so the result fits the limit and stays
        // distinct. With a limit of 10, "My Gain Ctl" and n = 1 become "My Gain" plus the
        // three-character suffix, exactly 10 characters.
        const QString candidate = base.left(maxLength - suffix.size()) + suffix;
        if (!taken.contains(candidate, Qt::CaseSensitive))
            return candidate;
    }
}

} // namespace

// Builds the models first, then the widgets, then the connections, and fills in the initial
// proposals last. The order matters: setupUi hands the models to the views, and the proposals at
// the end rely on the connected signals and on the "isAutomatic" marks.
CusConCreatorWindow::CusConCreatorWindow(Pxl::DeviceManager *deviceManager, Pxl::Cus::Manager *manager,
                                         const Pxa::DeviceConfigRepo *deviceConfigRepo, QWidget *parent)
    : QDialog(parent)
    , m_deviceManager(deviceManager)
    , m_manager(manager)
    , m_deviceConfigRepo(deviceConfigRepo)
{
    // These objects must exist before setupUi, which sets the definition model on the list and
    // passes the model and m_virtualCusCon to the EQ page.
    m_definitionModel = new DefinitionModel(deviceManager, manager, this);
    m_nameValidator = new Pxl::Cus::NameValidator(manager, this);
    m_ctlNameValidator = new Pxl::Cus::NameValidatorCtl(m_definitionModel, this);
    m_virtualCusCon = new Pxl::Cus::VirtualCusCon(m_definitionModel, this);

    setupUi();
    m_submitDialog = new CusConDefinitionSubmitDialog(manager, this);
    m_replaceDeviceDialog = new CusConReplaceDeviceDialog(m_definitionModel, this);
    // As small as a laptop's screen needs, as far as the layout lets it.
    setMinimumSize(PxaGui::UiScaler::size(QSize(700, 500)).boundedTo(PxaGui::availableFirstShowSize(this)));
    m_controllerNameEdit->setValidator(m_nameValidator);
    m_controlNameEdit->setValidator(m_ctlNameValidator);
    m_colourButton->setText(tr("Colour..."));
    m_colourButton->setDialogTitle(tr("Pick a colour for this Custom Controller..."));
    m_colourButton->setValue(QColor(Qt::green));

    connect(m_controlNameEdit, &QLineEdit::textChanged, this, &CusConCreatorWindow::updateAddControlButton);
    connect(m_ctlNameValidator, &QValidator::changed, this, &CusConCreatorWindow::updateAddControlButton);
    // textEdited fires for typing but not for setText, so a proposal set by the window leaves the
    // mark alone, while the first keystroke of the user ends the automatic naming of this edit.
    connect(m_controlNameEdit, &QLineEdit::textEdited, this,
            [this] { m_controlNameEdit->setProperty("isAutomatic", false); repolish(m_controlNameEdit); });
    connect(m_controllerNameEdit, &QLineEdit::textEdited, this,
            [this] { m_controllerNameEdit->setProperty("isAutomatic", false); repolish(m_controllerNameEdit); });
    // The validator learns the new type before a name is proposed, because setting the text runs
    // updateAddControlButton, which validates against that type. The explicit update at the end
    // covers the case where the text stays the same and textChanged does not fire.
    connect(m_controlTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        m_ctlNameValidator->setCtlType(static_cast<Pxa::CusConCtlType>(index));
        proposeControlName();
        updateAddControlButton();
    });
    // Fires for proposed names as well as typed ones, so code that sets the name without meaning
    // an edit has to call clearDirty afterwards.
    connect(m_controllerNameEdit, &QLineEdit::textChanged, this, [this] {
        updateStatus();
        markDirty();
    });
    connect(m_nameValidator, &QValidator::changed, this, &CusConCreatorWindow::updateStatus);
    connect(m_definitionModel, &DefinitionModel::modelStateChanged, this, &CusConCreatorWindow::updateStatus);
    connect(m_colourButton, &ColourButton::valueChanged, this, &CusConCreatorWindow::markDirty);
    connect(m_definitionModel, &DefinitionModel::definitionActuallyChanged, this, &CusConCreatorWindow::markDirty);
    connect(m_definitionModel, &DefinitionModel::controlledDevicesChanged, this,
            &CusConCreatorWindow::refreshDeviceList);
    connect(m_definitionModel, &QAbstractItemModel::rowsInserted, this, &CusConCreatorWindow::updateAddControlButton);
    connect(m_definitionModel, &QAbstractItemModel::rowsRemoved, this, &CusConCreatorWindow::updateAddControlButton);
    connect(m_definitionModel, &QAbstractItemModel::modelReset, this, &CusConCreatorWindow::updateAddControlButton);
    // The selection model belongs to the model set in setupUi. Setting another model on the list
    // would create a new selection model, and this connection would no longer see the selection.
    connect(m_controlsList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CusConCreatorWindow::showEditorPage);
    // Removing a row above the selected one shifts its number without a selection change: with row
    // 3 selected, removing row 1 makes it row 2. The pages are bound by row number, so they have
    // to be bound again.
    connect(m_definitionModel, &QAbstractItemModel::rowsRemoved, this, &CusConCreatorWindow::showEditorPage);
    // A model reset clears the selection without emitting selectionChanged, so the editor would
    // otherwise keep showing a control that is gone.
    connect(m_definitionModel, &QAbstractItemModel::modelReset, this, &CusConCreatorWindow::showEditorPage);
    connect(m_addControlButton, &QPushButton::clicked, this, &CusConCreatorWindow::addControl);
    connect(m_okButton, &QPushButton::clicked, this, &CusConCreatorWindow::accept);
    connect(m_replaceCusConButton, &QPushButton::clicked, this, [this] { submit(true); });
    // Buttons without a member pointer are looked up by the object names given in setupUi. Both
    // places must use the same string, or findChild returns null and the button does nothing.
    connect(findChild<QPushButton *>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(findChild<QPushButton *>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            &CusConCreatorWindow::saveToFile);
    connect(findChild<QPushButton *>(QStringLiteral("loadButton")), &QPushButton::clicked, this,
            &CusConCreatorWindow::loadFromFile);
    connect(findChild<QPushButton *>(QStringLiteral("editValuesButton")), &QPushButton::clicked, this,
            &CusConCreatorWindow::editValues);
    connect(m_replaceDeviceButton, &QPushButton::clicked, m_replaceDeviceDialog, &QDialog::show);
    // The editor pages ask for a replacement of one particular device and pass its unique id,
    // whereas the "Replace Device" button opens the same dialog without a preselected one.
    const auto replaceDevice = [this](uint32_t uniqueId) { m_replaceDeviceDialog->showForUniqueId(uniqueId); };
    connect(m_pageMulti, &CusConConnectorWidgetMulti::replaceDeviceRequested, this, replaceDevice);
    connect(m_pageMeter, &CusConDefinitionWidgetMeter::replaceDeviceRequested, this, replaceDevice);
    connect(m_pageEq, &CusConDefinitionWidgetEq::replaceDeviceRequested, this, replaceDevice);
    // The submitted state counts as saved. A fresh name is proposed for the next controller, which
    // marks the window as changed through textChanged, so clearDirty has to come last.
    connect(m_submitDialog, &CusConDefinitionSubmitDialog::completed, this, [this] {
        m_controllerNameEdit->setProperty("isAutomatic", true);
        proposeControllerName();
        clearDirty();
    });
    connect(m_submitDialog, &CusConDefinitionSubmitDialog::finished, this,
            [this](CusConDefinitionSubmitDialog::Result result) { onSubmitFinished(result); });

    m_stack->setCurrentIndex(PageMulti);
    // Both marks must be set before the proposals below, since proposeControllerName and
    // proposeControlName return at once for an edit that is not marked automatic.
    m_controllerNameEdit->setProperty("isAutomatic", true);
    m_controlNameEdit->setProperty("isAutomatic", true);
    // No index change is signalled for the entry the box starts with, so the validator is given
    // the initial type by hand.
    m_ctlNameValidator->setCtlType(static_cast<Pxa::CusConCtlType>(m_controlTypeBox->currentIndex()));
    proposeControllerName();
    proposeControlName();
    refreshDeviceList();
    updateReplaceTarget();
    updateAddControlButton();
    updateStatus();
    showEditorPage();
    // The proposed controller name has just marked the window as changed through textChanged. A
    // window the user has not touched must not ask about saving.
    m_dirty = false;
    retitle();
}

CusConCreatorWindow::~CusConCreatorWindow() = default;

// Null when no preview is open: the window deletes itself on closing, and the guarded pointer then
// clears itself.
CusConUI::PreviewWindow *CusConCreatorWindow::previewWindow() const
{
    return m_previewWindow.data();
}

// The existing controller that "Replace" would overwrite, or null when there is none, for example
// after loading from a file or once that controller is being erased.
Pxl::Cus::DeviceSyncer *CusConCreatorWindow::trackedSyncer() const
{
    return m_trackedSyncer.data();
}

// Lays the window out on a grid of three equal columns: captions in row 0, name and device list in
// row 2, a line in row 5, the controls list beside the editor stack in row 7, and the buttons in
// row 9. The left column holds what belongs to the list, the editor spans the other two. Needs the
// definition model and m_virtualCusCon, and leaves the connections to the constructor.
void CusConCreatorWindow::setupUi()
{
    PxaGui::resizeWithinScreen(this, QSize(936, 625));
    auto *grid = new QGridLayout(this);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);

    grid->addWidget(new QLabel(tr("Controller Name"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Controlled Devices"), this), 0, 1);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    m_controllerNameEdit = new QLineEdit(this);
    m_controllerNameEdit->setObjectName(QStringLiteral("controllerNameEdit"));
    m_controllerNameEdit->setPlaceholderText(tr("Enter a name here"));
    m_controllerNameEdit->setToolTip(tr("Choose a unique name to identify this controller"));
    m_controllerNameEdit->setWhatsThis(tr("The name chosen for the Custom Controller is used to identify it inside "
                                          "the network.  Therefore, it has to be unique."));
    m_controllerNameEdit->setProperty("blockPos", QStringLiteral("left"));
    m_colourButton = new ColourButton(this);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    m_colourButton->setProperty("blockPos", QStringLiteral("right"));
    m_colourButton->button()->setProperty("blockPos", QStringLiteral("right"));
    nameRow->addWidget(m_controllerNameEdit, 1);
    nameRow->addWidget(m_colourButton);
    grid->addLayout(nameRow, 2, 0);

    auto *devicesRow = new QHBoxLayout;
    devicesRow->setSpacing(0);
    m_devicesListEdit = new QLineEdit(this);
    m_devicesListEdit->setObjectName(QStringLiteral("devicesListEdit"));
    m_devicesListEdit->setReadOnly(true);
    m_devicesListEdit->setPlaceholderText(tr("No devices controlled so far"));
    m_devicesListEdit->setWhatsThis(tr("Devices appear in this list as soon as you connect any controls to them."));
    m_devicesListEdit->setProperty("blockPos", QStringLiteral("left"));
    m_replaceDeviceButton = new QPushButton(tr("Replace Device"), this);
    m_replaceDeviceButton->setObjectName(QStringLiteral("replaceDeviceButton"));
    m_replaceDeviceButton->setProperty("blockPos", QStringLiteral("right"));
    devicesRow->addWidget(m_devicesListEdit, 1);
    devicesRow->addWidget(m_replaceDeviceButton);
    grid->addLayout(devicesRow, 2, 1, 1, 2);

    grid->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 0);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line_2"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 5, 0, 1, 3);
    grid->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), 6, 0);

    auto *controlsColumn = new QVBoxLayout;
    controlsColumn->setSpacing(0);
    m_controlsList = new RowWiseHoverTableView(this);
    m_controlsList->setObjectName(QStringLiteral("controlsList"));
    m_controlsList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_controlsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_controlsList->setShowGrid(false);
    m_controlsList->setProperty("hasHeader", true);
    m_controlsList->setProperty("joinWithBelow", true);
    m_controlsList->verticalHeader()->hide();
    // Must come before anything asks for the list's selection model, which setModel replaces.
    m_controlsList->setModel(m_definitionModel);
    m_controlsList->setItemDelegate(
        new PxaGui::RowWiseHoverDelegateDecorator(new QStyledItemDelegate(m_controlsList), m_controlsList));
    // A column delegate takes precedence over the one set for the whole view, so the remove column
    // is drawn and operated by this delegate and the other columns by the row-wise one.
    m_controlsList->setItemDelegateForColumn(DefinitionModel::RemoveColumn,
                                             new PxaGui::FancyTableDelegate(m_controlsList));
    m_controlsList->horizontalHeader()->setSectionsClickable(false);
    m_controlsList->horizontalHeader()->setSectionResizeMode(DefinitionModel::NameColumn, QHeaderView::Stretch);
    // The fixed width equals the default row height, which makes the cells of the remove column
    // square, while the name column takes the width left over.
    const int square = m_controlsList->verticalHeader()->defaultSectionSize();
    m_controlsList->horizontalHeader()->setSectionResizeMode(DefinitionModel::RemoveColumn, QHeaderView::Fixed);
    m_controlsList->horizontalHeader()->resizeSection(DefinitionModel::RemoveColumn, square);
    controlsColumn->addWidget(m_controlsList, 1);

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(0);
    m_controlNameEdit = new QLineEdit(this);
    m_controlNameEdit->setObjectName(QStringLiteral("controlNameEdit"));
    m_controlNameEdit->setPlaceholderText(tr("Enter a name here"));
    m_controlNameEdit->setToolTip(tr("Name for the control to be added"));
    m_controlNameEdit->setWhatsThis(tr("The name of the control to be added next."));
    m_controlNameEdit->setProperty("blockPos", QStringLiteral("bottom-left"));
    m_controlTypeBox = new QComboBox(this);
    m_controlTypeBox->setObjectName(QStringLiteral("controlTypeBox"));
    // The order is part of the logic: the index is cast directly to Pxa::CusConCtlType and also
    // picks the default name in proposeControlName. A new type has to take the same position in
    // all three places.
    m_controlTypeBox->addItems({tr("Gain"), tr("Delay"), tr("Mute"), tr("Level Meter"), tr("Parametric EQ")});
    m_controlTypeBox->setWhatsThis(tr("The type of the control to be added next."));
    m_controlTypeBox->setProperty("blockPos", QStringLiteral("centre"));
    m_addControlButton = new QPushButton(GlobalStyleParams::instance()->icon(QStringLiteral("plus32")), QString(), this);
    m_addControlButton->setObjectName(QStringLiteral("addControlButton"));
    m_addControlButton->setToolTip(tr("Add Control"));
    m_addControlButton->setWhatsThis(tr("Click this button to add another control to this Custom Controller."));
    m_addControlButton->setProperty("blockPos", QStringLiteral("bottom-right"));
    // Makes Enter in the name edit add the control, so that several controls can be entered from
    // the keyboard one after the other.
    m_addControlButton->setDefault(true);
    addRow->addWidget(m_controlNameEdit, 1);
    addRow->addWidget(m_controlTypeBox);
    addRow->addWidget(m_addControlButton);
    controlsColumn->addLayout(addRow);
    grid->addLayout(controlsColumn, 7, 0);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("controlDefinitionStack"));
    m_pageMulti = new CusConConnectorWidgetMulti(m_stack);
    m_pageMulti->setObjectName(QStringLiteral("definitionPageMulti"));
    m_pageMulti->setDeviceSelectionModel(m_definitionModel->deviceSelectionModel());
    m_pageMeter = new CusConDefinitionWidgetMeter(m_stack);
    m_pageMeter->setObjectName(QStringLiteral("definitionPageMeter"));
    m_pageEq = new CusConDefinitionWidgetEq(m_stack);
    m_pageEq->setObjectName(QStringLiteral("definitionPageEq"));
    m_pageEq->setModels(m_definitionModel, m_virtualCusCon, m_definitionModel->deviceSelectionModel());
    // insertWidget appends when the index lies beyond the end, so the pages get the intended
    // indexes only when inserted in ascending order.
    m_stack->insertWidget(PageMulti, m_pageMulti);
    m_stack->insertWidget(PageMeter, m_pageMeter);
    m_stack->insertWidget(PageEq, m_pageEq);
    grid->addWidget(m_stack, 7, 1, 1, 2);
    // The row with the list and the editor takes the extra height when the window grows.
    grid->setRowStretch(7, 1);
    grid->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 0);

    auto *buttons = new QHBoxLayout;
    auto *save = new QPushButton(tr("Save to File"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    auto *load = new QPushButton(tr("Load from File"), this);
    load->setObjectName(QStringLiteral("loadButton"));
    m_warningLabel = new QLabel(tr("Warning!"), this);
    m_warningLabel->setObjectName(QStringLiteral("warningLabel"));
    m_warningLabel->setWordWrap(true);
    m_warningLabel->setMaximumWidth(300);
    m_warningLabel->setProperty("isAlert", true);
    auto *editValues = new QPushButton(tr("Edit Values"), this);
    editValues->setObjectName(QStringLiteral("editValuesButton"));
    m_replaceCusConButton = new QPushButton(this);
    m_replaceCusConButton->setObjectName(QStringLiteral("replaceCusConButton"));
    m_replaceCusConButton->setProperty("ver4_style", QString());
    m_okButton = new QPushButton(tr("Create Controller"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setProperty("important", true);
    m_okButton->setProperty("ver4_style", QStringLiteral("accent"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(save);
    buttons->addWidget(load);
    buttons->addStretch();
    buttons->addWidget(m_warningLabel, 1);
    buttons->addWidget(editValues);
    buttons->addWidget(m_replaceCusConButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 9, 0, 1, 3);
}

// Overrides the dialog's accept so that OK starts a submission instead of closing the window.
// Closing is left to onSubmitFinished.
void CusConCreatorWindow::accept()
{
    submit(false);
}

// Reached by the Cancel button and the Escape key. If the user cancels the question or the saving
// fails, the window stays open with its contents.
void CusConCreatorWindow::reject()
{
    // QDialog::reject hides the window without a close event.
    if (canClose())
        QDialog::reject();
}

// Hands a snapshot of the form to the submission dialog: definition, devices, current values and,
// when replacing, the tracked controller. It returns once the dialog has been started, and the
// outcome arrives through the dialog's completed and finished signals.
void CusConCreatorWindow::submit(bool replace)
{
    const QString name = m_controllerNameEdit->text();
    const QColor colour = m_colourButton->colour();
    // The model returns a definition owned by the caller. Releasing it into a shared pointer lets
    // the submission keep it after this method has returned.
    QSharedPointer<const Pxa::CusConDefinition> definition(m_definitionModel->definition(name, colour).release());
    const QVector<Pxa::Device *> devices = m_definitionModel->devices();
    setFormEnabled(false);
    // A null syncer asks for a new controller. It is also what gets passed if the tracked one has
    // vanished in the meantime, since the guarded pointer is then null.
    m_submitDialog->start(QList<Pxa::Device *>(devices.begin(), devices.end()), definition,
                          replace ? m_trackedSyncer.data() : nullptr, m_virtualCusCon->values());
}

// The form behind the submission dialog takes no input while it runs; the
// dialog itself lies over the window and stays usable.
void CusConCreatorWindow::setFormEnabled(bool enabled)
{
    // Disabling a widget disables its children too, so direct children suffice. Child windows such
    // as an open preview are left alone, and the submission dialog is excluded by name because it
    // has to stay usable whether or not it is a window of its own.
    for (QWidget *widget : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget != m_submitDialog && !widget->isWindow())
            widget->setEnabled(enabled);
    }
}

// Going back to the creator keeps the window open for further editing, any other result closes it.
// After a completed submission the changes are already cleared, so that close asks nothing;
// otherwise closeEvent still asks about unsaved changes.
void CusConCreatorWindow::onSubmitFinished(int result)
{
    setFormEnabled(true);
    if (result != CusConDefinitionSubmitDialog::BackToCreator)
        close();
}

// Builds a control from the name edit and the type box and appends it through the model. The
// button leading here is enabled only for an acceptable name and fewer than MaxControls controls.
void CusConCreatorWindow::addControl()
{
    Pxa::CusConCtlDefinition control;
    control.name = m_controlNameEdit->text().toLatin1();
    control.type = static_cast<Pxa::CusConCtlType>(m_controlTypeBox->currentIndex());
    // A parametric EQ starts with DefaultEqBands bands; the other types keep the defaults of the
    // definition struct.
    if (control.type == Pxa::EqParametric)
        control.defaultValueEq = Pxl::Cus::defaultEqValue(DefaultEqBands);
    const int row = m_definitionModel->addControl(control);
    // The name just used is now taken, so the edit returns to automatic naming even if the user
    // had typed it. Proposing after the add lets the number move on, from "My Gain Ctl" 1 to 2.
    m_controlNameEdit->setProperty("isAutomatic", true);
    repolish(m_controlNameEdit);
    proposeControlName();
    // A negative row means that the model added nothing, so the selection stays as it is.
    // Otherwise selecting the new row opens its editor page.
    if (row >= 0)
        m_controlsList->selectRow(row);
}

// Replaces the whole editing state by the given definition. With trackSyncer set, the controller
// of the same id becomes the target of the "Replace" button. Values are optional; without them
// none are passed to m_virtualCusCon. Unsaved changes are discarded without a question, so a
// caller who cares has to ask first, as loadFromFile does.
void CusConCreatorWindow::loadDefinition(const Pxa::CusConDefinition &definition, bool trackSyncer,
                                         const std::optional<Pxa::CusConValues> &values)
{
    // Drops the connections from the former target to this window, including the lambda below.
    // Otherwise its state changes would still reach updateStatus, and loading the same controller
    // twice would connect it twice.
    if (m_trackedSyncer)
        disconnect(m_trackedSyncer, nullptr, this, nullptr);
    // Cleared before the name is set, because setText runs updateStatus, which would otherwise
    // compare the new name with the former target.
    m_trackedSyncer.clear();
    m_definitionModel->setDefinition(definition);
    m_controllerNameEdit->setText(definition.displayName());
    m_controlNameEdit->setProperty("isAutomatic", true);
    m_colourButton->setValue(definition.colour());
    if (trackSyncer && m_manager) {
        m_trackedSyncer = m_manager->syncerByName(definition.id());
        // The manager may know no controller of this id. The window then offers creation only.
        if (m_trackedSyncer) {
            connect(m_trackedSyncer, &Pxl::Cus::DeviceSyncer::stateChanged, this, [this](bool definitionState) {
                // The signal tells which state has changed; the status line and buttons depend on
                // the definition state alone.
                if (definitionState)
                    updateStatus();
            });
        }
    }
    // The names in use come from the model, so this has to follow setDefinition.
    proposeControlName();
    updateReplaceTarget();
    updateStatus();
    showEditorPage();
    // Values go in after the definition, because m_virtualCusCon works on the definition model and
    // they belong to the controls just set there.
    if (values)
        m_virtualCusCon->setValues(*values);
    // Setting the model, name and colour above can each mark the window as changed, so the mark is
    // taken back at the very end.
    clearDirty();
}

// Resets the window to an empty green controller without a replace target. The empty name set by
// loadDefinition is then replaced by a proposal, which needs the automatic mark first and
// clearDirty afterwards.
void CusConCreatorWindow::startOver()
{
    loadDefinition(Pxa::CusConDefinition(QString(), QColor(Qt::green)), false);
    m_controllerNameEdit->setProperty("isAutomatic", true);
    m_controlNameEdit->setProperty("isAutomatic", true);
    proposeControllerName();
    proposeControlName();
    clearDirty();
}

namespace {

const QString pathSetting = QStringLiteral("cusConPath");

// Loading and saving share one remembered directory. Until a file has been loaded or saved
// successfully, the user's documents folder is used.
QString defaultDirectory()
{
    const QString stored = QSettings().value(pathSetting).toString();
    return stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : stored;
}

QString fileFilter()
{
    return QObject::tr("Custom Controller (*.%1)").arg(QStringLiteral("hycd"));
}

} // namespace

// Replaces the current state by a definition from a file, after offering to save unsaved changes.
// The current definition stays in place when the user cancels or the file cannot be read.
void CusConCreatorWindow::loadFromFile()
{
    if (!canClose())
        return;
    const QString path = PxaGui::Prompter::instance().openFileName(
        this, tr("Load Custom Controller from File..."), defaultDirectory(), fileFilter(), nullptr);
    if (path.isEmpty())
        return;
    const Pxl::Cus::CusConFileContent content = Pxl::Cus::loadCusConFile(path);
    // A missing definition means the file was unreadable. Missing values are no error: the
    // definition is then loaded without them.
    if (!content.first) {
        PxaGui::Prompter::critical(this, tr("Unreadable Custom Controller"),
                                   tr("The file \"%1\" could not be read as a Custom Controller definition.")
                                       .arg(path));
        return;
    }
    std::optional<Pxa::CusConValues> values;
    if (content.second)
        values = *content.second;
    // A definition from a file is not tied to an existing controller, so it is loaded untracked
    // and the "Replace" button disappears.
    loadDefinition(*content.first, false, values);
    QSettings().setValue(pathSetting, QFileInfo(path).absolutePath());
}

// Returns true only when the file has been written. Cancelling the file dialog and a failed write
// both give false, which askSave passes on so that the window does not close over unsaved work.
bool CusConCreatorWindow::saveToFile()
{
    const QString name = m_controllerNameEdit->text();
    // The controller name may hold characters that a file name cannot, so it is converted before
    // it is proposed.
    const QString proposed = QDir(defaultDirectory()).filePath(Pxa::toSafeFileName(name));
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, tr("Save Custom Controller to File..."), proposed,
                                                           fileFilter());
    if (path.isEmpty())
        return false;
    const std::unique_ptr<Pxa::CusConDefinition> definition =
        m_definitionModel->definition(name, m_colourButton->colour());
    const Pxa::CusConValues values = m_virtualCusCon->values();
    // Failure to write is reported by an exception. It is caught here because this runs as a slot,
    // and exceptions must not pass through Qt's event loop. The mark for unsaved changes stays
    // set.
    try {
        Pxl::Cus::saveCusConFile(*definition, &values, path);
    } catch (const std::exception &error) {
        qCWarning(Pxl::lcCusCon).noquote() << "CusCon definitinon" << path << "couldn't be written:" << error.what();
        PxaGui::Prompter::critical(this, tr("Failed Saving Custom Controller"),
                                   tr("The Custom Controller \"%1\" could not be saved to %2.").arg(name, path));
        return false;
    }
    QSettings().setValue(pathSetting, QFileInfo(path).absolutePath());
    clearDirty();
    return true;
}

// Returns true when the caller may go on: the state was saved or the user gave it up. Discarding
// clears the mark, so a second check on the way out does not ask again.
bool CusConCreatorWindow::askSave(bool cancelAllowed)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Discard;
    if (cancelAllowed)
        buttons |= QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().message(
        this, QMessageBox::Question, tr("Save Custom Controller?"),
        tr("Do you want to save the current editing state before closing this window?"), buttons,
        QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        return saveToFile();
    case QMessageBox::Discard:
        clearDirty();
        return true;
    // Covers Cancel, and whatever else the prompt returns, as a wish to stay.
    default:
        return false;
    }
}

// Asks only when there are unsaved changes, and may therefore open a dialog and block until it is
// answered.
bool CusConCreatorWindow::canClose()
{
    return !m_dirty || askSave(true);
}

// Settles the event itself instead of calling QDialog::closeEvent, which would go through reject
// and its own check.
void CusConCreatorWindow::closeEvent(QCloseEvent *event)
{
    if (!m_dirty) {
        event->accept();
        return;
    }
    if (askSave(true))
        event->accept();
    else
        event->ignore();
}

// Requests the sync data of the devices already known and then of each one found while the window
// is visible. hideEvent undoes both.
void CusConCreatorWindow::showEvent(QShowEvent *event)
{
    Pxl::Cus::DeviceSelectionModel *selection = m_definitionModel->deviceSelectionModel();
    for (Pxa::Device *device : selection->devices())
        addSyncDemand(device);
    // Show events can arrive more than once without a hide in between. Dropping the earlier
    // connection keeps deviceFound from being handled twice.
    disconnect(m_deviceFoundConnection);
    m_deviceFoundConnection = connect(selection, &Pxl::Cus::DeviceSelectionModel::deviceFound, this,
                                      &CusConCreatorWindow::addSyncDemand);
    QDialog::showEvent(event);
}

void CusConCreatorWindow::hideEvent(QHideEvent *event)
{
    disconnect(m_deviceFoundConnection);
    // Destroying the demand objects gives them up, so a hidden window holds none. The next show
    // event builds them anew.
    m_syncDemands.clear();
    QDialog::hideEvent(event);
}

// Holds one demand per sync manager, for devices whose manager reports amplifier generation 2.
// Devices without a sync manager, and windows without a device manager, are skipped.
void CusConCreatorWindow::addSyncDemand(Pxa::Device *device)
{
    if (!m_deviceManager)
        return;
    Pxl::SyncManagerBase *sync = m_deviceManager->syncManager(device);
    if (!sync || sync->amplifierGeneration() != 2)
        return;
    // The same device can come again through a repeated show event or deviceFound, so a manager
    // that already has a demand is left alone.
    for (const auto &demand : m_syncDemands) {
        if (demand->manager() == sync)
            return;
    }
    m_syncDemands.push_back(std::make_unique<Pxl::SyncCategoryDemand>(sync, QSet<int>{4}));
}

// Keeps at most one preview open and brings it to the front when asked again. It works on
// m_virtualCusCon, so the values edited there are the ones that submit and saveToFile read.
void CusConCreatorWindow::editValues()
{
    if (m_previewWindow) {
        m_previewWindow->raise();
        m_previewWindow->activateWindow();
        return;
    }
    m_previewWindow = new CusConUI::PreviewWindow(m_virtualCusCon, m_deviceConfigRepo, this);
    // Deleting on close resets the guarded pointer, which lets the next call open a new preview.
    m_previewWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_previewWindow->show();
}

void CusConCreatorWindow::markDirty()
{
    if (m_dirty)
        return;
    m_dirty = true;
    retitle();
}

void CusConCreatorWindow::clearDirty()
{
    m_dirty = false;
    retitle();
}

void CusConCreatorWindow::retitle()
{
    setWindowTitle(m_dirty ? creatorTitle + QLatin1Char('*') : creatorTitle);
}

// Enables adding while the name is acceptable and the list has room. Runs on changes of the name,
// the type, the validator and the model's rows, as each of them can change the answer.
void CusConCreatorWindow::updateAddControlButton()
{
    // validate takes its arguments by non-const reference, so it works on a copy and cannot alter
    // the edit.
    QString text = m_controlNameEdit->text();
    int pos = 0;
    const bool acceptable = m_ctlNameValidator->validate(text, pos) == QValidator::Acceptable;
    const int count = m_definitionModel->rowCount();
    m_addControlButton->setEnabled(acceptable && count < MaxControls);
    // With no controls yet, adding one is the next step, so the button carries the accent until
    // the list has its first row.
    m_addControlButton->setProperty("ver4_style", count == 0 ? QStringLiteral("accent") : QString());
    repolish(m_addControlButton);
    repolish(m_controlNameEdit);
}

// Fills in a free name for the selected type unless the user has typed one. Calling it again is
// harmless to typed text, so callers need not check.
void CusConCreatorWindow::proposeControlName()
{
    if (!isAutomatic(m_controlNameEdit))
        return;
    static const QStringList defaults{QStringLiteral("My Gain Ctl"), QStringLiteral("My Delay Ctl"),
                                      QStringLiteral("My Mute Button"), QStringLiteral("My Level Meter"),
                                      QStringLiteral("My Parametric EQ")};
    const int type = m_controlTypeBox->currentIndex();
    if (type < 0 || type >= defaults.size()) {
        m_controlNameEdit->clear();
        return;
    }
    m_controlNameEdit->setText(
        uniqueName(defaults.at(type), m_definitionModel->controlNames(), DefinitionModel::MaxNameLength));
}

// Proposes a name from the current time down to the second, which makes names proposed in
// different seconds differ. A typed name is left alone.
void CusConCreatorWindow::proposeControllerName()
{
    if (!isAutomatic(m_controllerNameEdit))
        return;
    m_controllerNameEdit->setText(
        QStringLiteral("CusCon %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
}

// Fits the buttons and the name validator to the presence of a tracked controller. Has to be
// called whenever m_trackedSyncer is set or cleared; it does not update the enabled states, which
// updateStatus does.
void CusConCreatorWindow::updateReplaceTarget()
{
    if (m_trackedSyncer) {
        const QString name = m_trackedSyncer->definition().displayName();
        m_nameValidator->setOwnName(name);
        m_okButton->setText(tr("Create New Controller"));
        m_replaceCusConButton->setText(tr("Replace \"%1\"").arg(name));
        m_replaceCusConButton->setVisible(true);
    } else {
        m_replaceCusConButton->setVisible(false);
        m_nameValidator->setOwnName(QString());
        m_okButton->setText(tr("Create Controller"));
    }
}

// Derives the warning text and the state of the OK and "Replace" buttons from the model state, the
// name and the tracked controller. It also drops a target that is going away. Since it recomputes
// everything from scratch, it can be called at any time and in any order.
void CusConCreatorWindow::updateStatus()
{
    if (m_trackedSyncer) {
        const Pxl::Cus::DefinitionState state = m_trackedSyncer->definitionState();
        // A controller that is being erased can no longer be replaced. The pointer is cleared
        // before updateReplaceTarget, so that the latter takes its branch without a target and
        // hides the button.
        if (state == Pxl::Cus::BeingErased || state == Pxl::Cus::Erased) {
            disconnect(m_trackedSyncer, nullptr, this, nullptr);
            m_trackedSyncer.clear();
            updateReplaceTarget();
        }
    }
    QString text = m_controllerNameEdit->text();
    int pos = 0;
    const bool nameOk = m_nameValidator->validate(text, pos) == QValidator::Acceptable;
    const bool sameName = m_trackedSyncer && m_controllerNameEdit->text() == m_trackedSyncer->definition().displayName();
    const bool targetOffline = m_trackedSyncer && m_trackedSyncer->definitionState() == Pxl::Cus::Offline;

    auto show = [this](const QString &message, bool alert) {
        m_warningLabel->setText(message);
        m_warningLabel->setProperty("isAlert", alert);
        repolish(m_warningLabel);
    };
    // Both start out disabled, so each state other than AllValid blocks submission without saying
    // so in its case.
    bool okEnabled = false;
    bool replaceEnabled = false;
    switch (m_definitionModel->modelState()) {
    case DefinitionModel::NoDevices:
        show(tr("To create a Custom Controller, start by adding controls and connecting them to device parameters."),
             false);
        break;
    case DefinitionModel::TooManyDevices:
        show(tr("Custom Controller cannot control more than %1 devices").arg(DefinitionModel::MaxDevices), true);
        break;
    case DefinitionModel::DevicesOffline:
        show(tr("Some of the devices scheduled for this Custom Controller are offline."), true);
        break;
    case DefinitionModel::ControlsInvalid:
        show(tr("Some of the Control definitions are not in a valid state."), true);
        break;
    // With an online target "A": the name "A" allows replacing only, a valid new name "B" allows
    // both creating and replacing, and an invalid name allows neither. With the target offline,
    // "B" still allows creating.
    case DefinitionModel::AllValid:
        if (!nameOk) {
            show(tr("Please enter a valid Controller Name that is unique in the current Network."), true);
        } else if (sameName) {
            show(tr("Replace the existing Controller or change name to create a new one."), false);
            replaceEnabled = !targetOffline;
        } else {
            m_warningLabel->clear();
            okEnabled = true;
            replaceEnabled = !targetOffline;
        }
        break;
    }
    m_okButton->setEnabled(okEnabled);
    m_replaceCusConButton->setEnabled(replaceEnabled);
    repolish(m_controllerNameEdit);
    // The accent marks the likelier action: replacing when the name equals the target's, creating
    // otherwise.
    m_okButton->setProperty("ver4_style", sameName ? QString() : QStringLiteral("accent"));
    m_replaceCusConButton->setProperty("ver4_style", sameName ? QStringLiteral("accent") : QString());
    repolish(m_okButton);
    repolish(m_replaceCusConButton);
    m_replaceDeviceButton->setEnabled(!m_definitionModel->devices().isEmpty());
}

// Shows the devices that the controls are connected to, joined by commas. Replacing a device needs
// at least one, so the button follows the list.
void CusConCreatorWindow::refreshDeviceList()
{
    QStringList names;
    for (const Pxa::Device *device : m_definitionModel->devices())
        names << device->displayName();
    m_devicesListEdit->setText(names.join(QStringLiteral(", ")));
    m_replaceDeviceButton->setEnabled(!names.isEmpty());
}

// Binds the editor page of the selected control's type to its row and shows it. Without a
// selection the multi page is shown disabled and its connection model is taken away, so it does
// not keep pointing at a control that may be gone.
void CusConCreatorWindow::showEditorPage()
{
    const QModelIndexList rows = m_controlsList->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        m_stack->setEnabled(false);
        m_stack->setCurrentIndex(PageMulti);
        m_pageMulti->setConnectionModel(nullptr);
        return;
    }
    const int row = rows.first().row();
    const Pxa::CusConCtlType type = m_definitionModel->control(row).control.type;
    switch (type) {
    case Pxa::Gain:
    case Pxa::Delay:
    case Pxa::Mute:
        m_stack->setEnabled(true);
        // The model is set before the page is switched, so the page comes up already showing the
        // connections of this row.
        m_pageMulti->setConnectionModel(m_definitionModel->connectionModel(row));
        m_stack->setCurrentIndex(PageMulti);
        break;
    case Pxa::LevelMeter:
        m_stack->setEnabled(true);
        m_pageMeter->setConnectionModel(m_definitionModel->connectionModel(row));
        m_stack->setCurrentIndex(PageMeter);
        break;
    case Pxa::EqParametric:
        m_stack->setEnabled(true);
        m_pageEq->setControl(row);
        m_stack->setCurrentIndex(PageEq);
        break;
    default:
        qCWarning(Pxl::lcCusCon).noquote() << "Unknown definitiontype"
                                   << (type == Pxa::NOTSET ? QStringLiteral("NOTSET") : QString::number(type));
        break;
    }
}

// A style sheet evaluates dynamic properties when a widget is polished, so after changing one such
// as "isAlert" or "ver4_style" the look is refreshed only by polishing again.
void CusConCreatorWindow::repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
