/*
 * Shows one subsystem in a form and keeps the form in step with it. A selection in the header or a
 * reset of the subsystems model leads to selectRow(), which rebinds the connector and the
 * warnings, swaps the connections to the object and calls refresh(). refresh() enables the form,
 * points the channel editor at the matching virtual matrix output and refilters the speaker list.
 * Changed speakers arrive in onObjectChanged(); during a database transition they are only noted,
 * and onTransitionFinished() catches up.
 */
#include "scenario/autoeq/autoeqeditor.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/inputs/cautiouscombobox.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/htmldelegate.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/autoeq/autoeqdialog.h"
#include "scenario/autoeq/autoeqwarninglistmodel.h"
#include "scenario/editors/objecteditorheader.h"
#include "scenario/editors/simulationsignalsource.h"
#include "scenario/editors/virtualmatrixchanneleditor.h"
#include "scenario/editors/widgetmodelconnector.h"

AutoEqEditor::FilterSpeakersProxyModel::FilterSpeakersProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The speakers change with "calc.speakers", which the editor holds back
    // during a transition; the rows' own changes leave the filter alone.
    setDynamicSortFilter(false);
}

void AutoEqEditor::FilterSpeakersProxyModel::setAutoEqObject(Pxl::AutoEqObject *object)
{
    m_object = object;
    // Refilters even when the object is the same one, because its speaker ids may have changed.
    // refreshSpeakerFilter() depends on this.
    invalidateFilter();
}

bool AutoEqEditor::FilterSpeakersProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    auto *devices = qobject_cast<Pxl::AbstractPersistentObjectsModel *>(sourceModel());
    // Without a subsystem, or with a source model of another kind, every row is rejected, so the
    // list is empty instead of showing all devices.
    if (!m_object || !devices)
        return false;
    // Rows are matched by the device's id and not by position, so the order of the devices does
    // not matter.
    return m_object->speakerIds().contains(devices->idAt(sourceRow));
}

AutoEqEditor::AutoEqEditor(Pxl::ScenarioDbManager *dbManager, Pxl::SystemConnectedDevicesModel *connectedDevices,
                           QWidget *parent)
    : QWidget(parent)
    , m_dbManager(dbManager)
    , m_autoEqsModel(dbManager ? qobject_cast<Pxl::AutoEqsModel *>(dbManager->autoEqsModel()) : nullptr)
    , m_speakersProxy(new FilterSpeakersProxyModel(this))
    , m_warningModel(new AutoEqWarningListModel(this))
    , m_connectedDevices(connectedDevices)
    , m_dialog(new AutoEqDialog(dbManager, connectedDevices, this))
    , m_connector(new WidgetModelConnector(this))
{
    // Has to come first: the rest of the constructor fills and connects the widgets created there.
    // Without a database manager the form is still built, but it stays without data.
    buildForm();
    if (dbManager && dbManager->devicesModel())
        m_speakersProxy->setSourceModel(dbManager->devicesModel());
    m_speakersList->setModel(m_speakersProxy);
    m_speakersList->setModelColumn(2);
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_applyButton->setIcon(style->icon(QStringLiteral("wand32")));
    // The channel's signal as the scenario's simulation computes it.
    auto *simulation = dbManager ? qobject_cast<Pxl::Simulation *>(dbManager->simulation()) : nullptr;
    m_vmChannelEditor->setSimulation(simulation ? new SimulationSignalSource(simulation, this) : nullptr);
    if (dbManager && dbManager->listenerObjectsModel()) {
        m_listenerSelector->setModel(dbManager->listenerObjectsModel());
        m_listenerSelector->setModelColumn(2);
    }
    // Registered once; afterwards selectRow() only exchanges the object behind the connector.
    m_connector->addComboBoxByData(QStringLiteral("listener_object_id"), m_listenerSelector);
    m_warningList->setModel(m_warningModel);
    // The list takes up room only while there are warnings. Its visibility follows resets of the
    // warning model alone, so the initial state is set by hand below.
    connect(m_warningModel, &QAbstractItemModel::modelReset, this,
            [this] { m_warningList->setVisible(m_warningModel->rowCount() > 0); });
    m_warningList->setVisible(false);

    // Connected before setUp(), so that a selection made by the header while it is being set up
    // would already reach selectRow().
    connect(m_header, &ObjectEditorHeader::objectSelected, this, &AutoEqEditor::selectRow);
    connect(m_header, &ObjectEditorHeader::removeRequested, this, [this] {
        if (m_current)
            m_current->removeFromDb();
    });
    m_newAction = new QAction(tr("... new Subsystem"), this);
    m_newAction->setObjectName(QStringLiteral("newSubsystemAction"));
    connect(m_newAction, &QAction::triggered, this, [this] {
        if (!m_autoEqsModel)
            return;
        GlobalStyleParams *style = GlobalStyleParams::instance();
        // White stands in twice: here when there is no style object, and below when the style's
        // property is unset or holds no valid colour.
        const QColor colour = style ? style->property("primaryCurveColour").value<QColor>() : QColor(Qt::white);
        m_autoEqsModel->createDefaultAutoEq(colour.isValid() ? colour : QColor(Qt::white));
    });
    m_header->setUp(m_connector, m_autoEqsModel, 1, {m_newAction});
    if (m_autoEqsModel) {
        // A new subsystem is brought up at once; when several rows arrive together, the first of
        // them is chosen.
        connect(m_autoEqsModel, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int) { m_header->setCurrentIndex(first); });
        connect(m_autoEqsModel, &QAbstractItemModel::modelReset, this, [this] {
            m_header->setCurrentIndex(0);
            // Called directly because setting index 0 need not signal anything if the header was
            // at 0 before. If it did signal, this second call finds the same object and merely
            // updates the widgets.
            selectRow(0);
        });
    }
    connect(m_applyButton, &QPushButton::clicked, this, [this] { showAutoEqDialog(m_current); });
    // The proxy passes the role through to the devices model, so the index needs no mapping to a
    // source row. Anything that is not a device object is dropped by the cast.
    connect(m_speakersList, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        auto *object = qobject_cast<Pxl::DeviceObject *>(
            index.data(Pxl::AbstractPersistentObjectsModel::ObjectRole).value<Pxl::AbstractPersistentObject *>());
        if (object)
            emit deviceDoubleClicked(object);
    });
    // Puts the form into its disabled state when no subsystem has been selected yet.
    refresh();
    // An index of -1 in the selector becomes row 0. With an empty model nothing is selected and
    // the form stays disabled.
    if (m_autoEqsModel && m_autoEqsModel->rowCount() > 0)
        selectRow(m_header->objectSelector()->currentIndex() >= 0 ? m_header->objectSelector()->currentIndex() : 0);
}

// Creates the widgets and their layout without any data. The header and the warning list lie
// outside the scroll area, so they remain in view while the rows between them scroll.
void AutoEqEditor::buildForm()
{
    setObjectName(QStringLiteral("AutoEqEditor"));
    setWindowTitle(QStringLiteral("Form"));
    resize(337, 771);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_header = new ObjectEditorHeader(this);
    m_header->setObjectName(QStringLiteral("headerWidget"));
    m_header->setMinimumHeight(35);
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_header);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setMinimumHeight(400);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents follow the width of the view, so scrolling is needed in height only.
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *rows = new QVBoxLayout(contents);
    rows->setObjectName(QStringLiteral("scrollAreaLayout"));
    rows->setSizeConstraint(QLayout::SetMinAndMaxSize);
    rows->setContentsMargins(0, 0, 6, 0);

    // This widget and the next start with an empty layout without margins, so they add no height
    // of their own until something is put into them.
    m_targetCurveWidget = new QWidget(contents);
    m_targetCurveWidget->setObjectName(QStringLiteral("targetCurveWidget"));
    (new QGridLayout(m_targetCurveWidget))->setContentsMargins(0, 0, 0, 0);
    m_srcCurveWidget = new QWidget(contents);
    m_srcCurveWidget->setObjectName(QStringLiteral("srcCurveWidget"));
    (new QVBoxLayout(m_srcCurveWidget))->setContentsMargins(0, 0, 0, 0);
    auto *headingSpeakers = new QLabel(tr("<h3>Speakers</h3>"), contents);
    headingSpeakers->setObjectName(QStringLiteral("headingSpeakers"));
    // A dynamic property that style sheet rules can select on. It is set while building because a
    // change after polishing would not restyle the widget by itself.
    headingSpeakers->setProperty("ver4_style", QStringLiteral("heading"));
    m_speakersList = new QListView(contents);
    m_speakersList->setObjectName(QStringLiteral("associatedSpeakersList"));
    // Speakers cannot be selected, but the view still emits doubleClicked, which the constructor
    // turns into deviceDoubleClicked().
    m_speakersList->setSelectionMode(QAbstractItemView::NoSelection);
    auto *headingChannel = new QLabel(tr("<h3>Virtual Matrix Channel</h3>"), contents);
    headingChannel->setObjectName(QStringLiteral("headingSpeakers_2"));
    headingChannel->setProperty("ver4_style", QStringLiteral("heading"));
    m_vmChannelEditor = new VirtualMatrixChannelEditor(contents);
    m_vmChannelEditor->setObjectName(QStringLiteral("vmChannelEditor"));
    m_headingSrc = new QLabel(tr("<h3>Auto EQ Source Curve</h3>"), contents);
    m_headingSrc->setObjectName(QStringLiteral("headingSrc"));
    m_headingSrc->setProperty("ver4_style", QStringLiteral("heading"));
    m_listenerSelector = new CautiousComboBox(contents);
    m_listenerSelector->setObjectName(QStringLiteral("listenerObjectSelector"));
    auto *line = new QFrame(contents);
    line->setObjectName(QStringLiteral("line_2"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setMinimumHeight(10);
    m_applyButton = new QPushButton(tr("Auto EQ..."), contents);
    m_applyButton->setObjectName(QStringLiteral("applyAsIirButton"));

    rows->addWidget(m_targetCurveWidget);
    rows->addWidget(m_srcCurveWidget);
    rows->addWidget(headingSpeakers);
    rows->addWidget(m_speakersList);
    rows->addSpacing(5);
    rows->addWidget(headingChannel);
    rows->addWidget(m_vmChannelEditor);
    rows->addSpacing(5);
    rows->addWidget(m_headingSrc);
    rows->addWidget(m_listenerSelector);
    rows->addWidget(line);
    rows->addWidget(m_applyButton);
    // Takes the spare height, so that the rows stay together at the top of a tall window.
    rows->addStretch(1);
    scroll->setWidget(contents);
    layout->addWidget(scroll);

    m_warningList = new QListView(this);
    m_warningList->setObjectName(QStringLiteral("warningList"));
    m_warningList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_warningList->setMinimumHeight(40);
    // Between 40 and 70 pixels high: more warnings than fit are scrolled and do not push the form
    // together.
    m_warningList->setMaximumHeight(70);
    m_warningList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_warningList->setSelectionMode(QAbstractItemView::NoSelection);
    m_warningList->setIconSize(QSize(32, 32));
    // Lays the items out again when the width changes, which wrapped texts need because their
    // height depends on it.
    m_warningList->setResizeMode(QListView::Adjust);
    m_warningList->setWordWrap(true);
    m_warningList->setProperty("meaning", QStringLiteral("warningList"));
    m_warningList->setItemDelegate(new HtmlDelegate(m_warningList));
    layout->addWidget(m_warningList);
}

DynamicEqTableModel *AutoEqEditor::virtualMatrixEqModel() const
{
    return m_vmChannelEditor->eqModel();
}

QString AutoEqEditor::plotTitle() const
{
    return m_current ? tr("Virtual Matrix: %1").arg(m_current->name()) : QString();
}

void AutoEqEditor::showAutoEqDialog(Pxl::AutoEqObject *object)
{
    // Null is ignored, so the dialog is not brought up without a subsystem to work on.
    if (object)
        m_dialog->showFor(object);
}

// Makes the subsystem of a row the current one; a missing model counts as no subsystem. The
// connector and the warnings are set before the comparison, so they are renewed even when the row
// leads to the same object.
void AutoEqEditor::selectRow(int row)
{
    Pxl::AutoEqObject *object = m_autoEqsModel ? m_autoEqsModel->autoEqAt(row) : nullptr;
    m_connector->setObject(object, QString());
    m_warningModel->setAutoEqObject(object);
    // Choosing the current subsystem again only rereads its values. The connections stay as they
    // are and showingObject() is not emitted.
    if (object == m_current.data()) {
        m_connector->updateWidgets();
        return;
    }
    // One of these connections comes from the database manager and would not end with the old
    // subsystem. Left in place, each switch would add another call of onTransitionFinished().
    for (const QMetaObject::Connection &connection : qAsConst(m_currentConnections))
        disconnect(connection);
    m_currentConnections.clear();
    m_current = object;
    if (object) {
        m_currentConnections << connect(object, &QObject::destroyed, this, &AutoEqEditor::refresh);
        m_currentConnections << connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                        &AutoEqEditor::onObjectChanged);
        if (m_dbManager)
            m_currentConnections << connect(m_dbManager, &Pxl::ScenarioDbManager::transitionFinished, this,
                                            &AutoEqEditor::onTransitionFinished);
    }
    // Comes before the signal, so that receivers of showingObject() find the channel editor and
    // the speaker list already on the new subsystem.
    refresh();
    emit showingObject(object);
}

void AutoEqEditor::onObjectChanged(const QString &key)
{
    if (key != QLatin1String("calc.speakers"))
        return;
    // Outside a transition the filter is renewed at once. Inside one, at depth 1 or more, only the
    // flag is set, so three changes of the speakers cost a single refiltering at the end.
    if (!m_dbManager || m_dbManager->transitionDepth() < 1) {
        refreshSpeakerFilter();
        m_header->updateButtons();
    } else {
        m_speakerFilterPending = true;
    }
}

void AutoEqEditor::onTransitionFinished()
{
    // A transition that left the speakers alone changes nothing here. The flag is also cleared
    // when refresh() has refiltered in the meantime.
    if (m_speakerFilterPending) {
        refreshSpeakerFilter();
        m_header->updateButtons();
    }
}

// Also runs when the current subsystem is destroyed. The widgets and header buttons are updated
// first, since everything after the early return needs an object.
void AutoEqEditor::refresh()
{
    const bool shown = m_current != nullptr;
    m_headingSrc->setEnabled(shown);
    m_srcCurveWidget->setEnabled(shown);
    m_applyButton->setEnabled(shown);
    m_speakersList->setEnabled(shown);
    m_header->updateButtons();
    if (!shown)
        return;
    Pxl::DevicesModel *devices = m_dbManager ? m_dbManager->devicesModel() : nullptr;
    Pxl::DeviceObject *matrix = devices ? devices->virtualMatrix() : nullptr;
    // The subsystem's row is the number of its virtual matrix output: row 3 edits output 3. A
    // negative row is raised to 0 to keep the address valid.
    if (matrix)
        m_vmChannelEditor->setChannel(
            matrix, Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), std::max(m_current->modelRow(), 0)));
    m_connector->updateWidgets();
    refreshSpeakerFilter();
}

void AutoEqEditor::refreshSpeakerFilter()
{
    // Passing the current object again is enough to refilter. Clearing the flag afterwards
    // prevents a second pass when the transition ends.
    m_speakersProxy->setAutoEqObject(m_current);
    m_speakerFilterPending = false;
}
