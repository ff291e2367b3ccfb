/*
 * Builds the form for a scenario's title, description, audience and devices and connects it to the
 * database's models. Text passes both ways through the key binder, while the two tables read their
 * models through sorting proxies. A double click is turned into a signal carrying the object
 * behind the row. The constructor creates the widgets first, then attaches models and connections,
 * and shows the stored texts last.
 */
#include "scenario/editors/scenarioeditor.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "common/models/devicestatusmodel.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/filtermodelnovirtualmatrix.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/editors/scenariokeybinder.h"

namespace {

// Column 0 of both tables hands out its row's object under this role, as a QObject pointer.
constexpr int scenarioEditorObjectRole = 258;
// Serves as the row height of both tables and as the width of the devices' column 4, whose cells
// are thus 23 by 23 pixels.
constexpr int scenarioEditorRowHeight = 23;

// The owner becomes the label's parent and deletes it; the caller still has to place the label in
// the grid.
QLabel *scenarioEditorHeading(QWidget *owner, const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(objectName);
    label->setProperty("ver4_style", QStringLiteral("heading"));
    return label;
}

// The headers are hidden but still control the row heights and column widths. Nothing can be
// selected, so code that needs a row must take it from the index a signal delivers.
void setUpScenarioEditorTable(QTableView *table)
{
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(scenarioEditorRowHeight);
    table->setProperty("joinWithBelow", true);
}

} // namespace

// The actions are borrowed: neither the menus nor this widget take ownership of them.
ScenarioEditor::ScenarioEditor(Pxl::ScenarioDbManager *db, QList<QAction *> listenerActions,
                               QList<QAction *> deviceActions, QAction *propertiesAction, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_propertiesAction(propertiesAction)
{
    // Has to come first, since everything below uses the widgets it creates.
    buildForm();
    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_addObjectButton->setIcon(style->icon(QStringLiteral("plus32")));
    m_addDeviceButton->setIcon(style->icon(QStringLiteral("plus32")));
    m_propertiesButton->setIcon(style->icon(QStringLiteral("gear32")));

    m_binder = new ScenarioKeyBinder(db ? db->scenario() : nullptr, this);
    m_binder->bind(QStringLiteral("name"), m_nameEdit);
    m_binder->bind(QStringLiteral("description"), m_descriptionEdit);

    // The audience, grouped by kind; only the name column shows.
    m_listenerProxy = new QSortFilterProxyModel(this);
    if (db)
        m_listenerProxy->setSourceModel(db->listenerObjectsModel());
    // Column 1 is hidden in the view but still orders the rows, and the proxy keeps that order
    // when rows are added later.
    m_listenerProxy->sort(1, Qt::AscendingOrder);
    m_listenerTable->setModel(m_listenerProxy);
    // Of columns 0 to 7 only column 2 stays visible. Hidden columns can still be read through the
    // model, as the double click does with column 0.
    for (int column : {0, 1, 3, 4, 5, 6, 7})
        m_listenerTable->setColumnHidden(column, true);
    m_listenerTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    // The devices without the virtual matrix, with their warning icons,
    // grouped by category.
    m_statusModel = new Pxl::DeviceStatusModel(db ? db->devicesModel() : nullptr, this);
    // Rows pass from the devices model through the status model and this filter to the table, so
    // an index from the table belongs to the filter and not to the devices model.
    m_deviceProxy = new Pxl::FilterModelNoVirtualMatrix(m_statusModel, this);
    m_deviceProxy->sort(1, Qt::AscendingOrder);
    m_devicesTable->setModel(m_deviceProxy);
    // The view does not take ownership of a delegate, so the inner one is made a child of the
    // table.
    m_devicesTable->setItemDelegate(
        new PxaGui::RowWiseHoverDelegateDecorator(new QStyledItemDelegate(m_devicesTable), m_devicesTable));
    for (int column : {0, 1, 3})
        m_devicesTable->setColumnHidden(column, true);
    m_devicesTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // A style's default minimum may be wider than 23 pixels, so it is lowered to let column 4 be
    // that narrow. Column 2 takes the rest: in a viewport 300 pixels wide it gets 277.
    m_devicesTable->horizontalHeader()->setMinimumSectionSize(scenarioEditorRowHeight);
    m_devicesTable->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    m_devicesTable->setColumnWidth(4, scenarioEditorRowHeight);

    // textEdited is emitted for the user's edits only, so showing a stored title does not come
    // back here.
    connect(m_nameEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_binder->write(QStringLiteral("name"), text); });
    // QPlainTextEdit has no signal for user edits alone. This one also fires when the binder shows
    // a value, and the binder's write then drops the call.
    connect(m_descriptionEdit, &QPlainTextEdit::textChanged, this, [this] {
        m_binder->write(QStringLiteral("description"), m_descriptionEdit->toPlainText());
    });
    connect(m_propertiesButton, &QPushButton::clicked, this, [this] {
        // The pointer turns null when the action is deleted elsewhere, and a click then does
        // nothing.
        if (m_propertiesAction)
            m_propertiesAction->trigger();
    });
    // The click lands on a visible column, so the object is fetched from column 0 of the same row.
    // The signal carries null if that cell holds no device.
    connect(m_devicesTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        emit deviceDoubleClicked(qobject_cast<Pxl::DeviceObject *>(
            index.siblingAtColumn(0).data(scenarioEditorObjectRole).value<QObject *>()));
    });
    connect(m_listenerTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        emit listenerDoubleClicked(qobject_cast<Pxl::ListenerObject *>(
            index.siblingAtColumn(0).data(scenarioEditorObjectRole).value<QObject *>()));
    });

    // The button does not own the menu set on it, so this widget is the menu's parent.
    m_listenerMenu = new QMenu(this);
    m_listenerMenu->setObjectName(QStringLiteral("addObjectMenu"));
    m_listenerMenu->addActions(listenerActions);
    m_addObjectButton->setMenu(m_listenerMenu);
    m_deviceMenu = new QMenu(this);
    m_deviceMenu->setObjectName(QStringLiteral("addDeviceMenu"));
    m_deviceMenu->addActions(deviceActions);
    m_addDeviceButton->setMenu(m_deviceMenu);

    // Both fields must be bound by now, because only bound keys are filled.
    m_binder->refresh();
}

ScenarioEditor::~ScenarioEditor() = default;

// Defined here because turning the pointer into a QTableView needs the full class, which the
// header only declares.
QTableView *ScenarioEditor::devicesTable() const
{
    return m_devicesTable;
}

// Creates and places the widgets without touching any data. Grid rows 7 to 9 stay empty.
void ScenarioEditor::buildForm()
{
    setObjectName(QStringLiteral("ScenarioEditor"));
    resize(361, 663);
    setWindowTitle(tr("Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    grid->addWidget(scenarioEditorHeading(this, QStringLiteral("descriptionLabel_2"), tr("<h3>Title</h3>")), 0, 0);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setProperty("important", true);
    grid->addWidget(m_nameEdit, 1, 0);
    grid->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    grid->addWidget(scenarioEditorHeading(this, QStringLiteral("descriptionLabel"), tr("<h3>Description</h3>")), 3,
                    0);
    m_descriptionEdit = new QPlainTextEdit(this);
    m_descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    m_descriptionEdit->setPlaceholderText(tr("Where does this installation happen? What is it used for?"));
    m_descriptionEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_descriptionEdit->setMinimumSize(0, 80);
    // The width is Qt's largest widget size and thus no limit, while equal minimum and maximum
    // heights hold the field at 80 pixels.
    m_descriptionEdit->setMaximumSize(16777215, 80);
    grid->addWidget(m_descriptionEdit, 4, 0);
    grid->addWidget(scenarioEditorHeading(this, QStringLiteral("label"), tr("<h3>Audience</h3>")), 5, 0);

    auto *listenerLayout = new QVBoxLayout();
    listenerLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    // No spacing and no bottom margin, so that the table and its button touch; -1 keeps the
    // default margin on the other sides.
    listenerLayout->setSpacing(0);
    listenerLayout->setContentsMargins(-1, -1, -1, 0);
    m_listenerTable = new QTableView(this);
    m_listenerTable->setObjectName(QStringLiteral("listenerTable"));
    setUpScenarioEditorTable(m_listenerTable);
    listenerLayout->addWidget(m_listenerTable);
    m_addObjectButton = new QPushButton(tr("Add"), this);
    m_addObjectButton->setObjectName(QStringLiteral("addObjectButton"));
    m_addObjectButton->setProperty("joinWithAbove", true);
    listenerLayout->addWidget(m_addObjectButton);
    grid->addLayout(listenerLayout, 6, 0);

    grid->addWidget(scenarioEditorHeading(this, QStringLiteral("label_3"), tr("<h3>Devices</h3>")), 10, 0);
    auto *deviceLayout = new QVBoxLayout();
    deviceLayout->setObjectName(QStringLiteral("verticalLayout"));
    deviceLayout->setSpacing(0);
    deviceLayout->setContentsMargins(-1, -1, -1, 0);
    m_devicesTable = new RowWiseHoverTableView(this);
    m_devicesTable->setObjectName(QStringLiteral("devicesTable"));
    // Delivers mouse moves while no button is pressed, which following the pointer from row to row
    // needs.
    m_devicesTable->setMouseTracking(true);
    setUpScenarioEditorTable(m_devicesTable);
    deviceLayout->addWidget(m_devicesTable);
    m_addDeviceButton = new QPushButton(tr("Add"), this);
    m_addDeviceButton->setObjectName(QStringLiteral("addDeviceButton"));
    m_addDeviceButton->setProperty("joinWithAbove", true);
    deviceLayout->addWidget(m_addDeviceButton);
    grid->addLayout(deviceLayout, 11, 0);

    grid->addWidget(scenarioEditorHeading(this, QStringLiteral("label_4"), tr("<h3>Advanced</h3>")), 12, 0);
    m_propertiesButton = new QPushButton(tr("Edit further properties..."), this);
    m_propertiesButton->setObjectName(QStringLiteral("propertiesButton"));
    grid->addWidget(m_propertiesButton, 13, 0);
}
