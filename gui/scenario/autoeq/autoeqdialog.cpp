/*
 * Runs a two-page window for one subsystem at a time. showFor() selects the first page, passes the
 * object to setAutoEqObject() and brings the window to the front. setAutoEqObject() gives the
 * object to both pages and balances each hold() with a release(), so closing by accept() or
 * reject() ends by letting go of the object through it. Signals of the routing and devices models
 * lead to reject(), which drops the object without applying anything.
 */
#include "scenario/autoeq/autoeqdialog.h"

#include <QEvent>
#include <QLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/prompt/prompter.h"
#include "common/utils/screenfit.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/autoeq/applyautoeqwidget.h"
#include "scenario/autoeq/autoeqlogging.h"
#include "scenario/autoeq/modelcurvewidget.h"

AutoEqDialog::AutoEqDialog(Pxl::ScenarioDbManager *dbManager, Pxl::SystemConnectedDevicesModel *connectedDevices,
                           QWidget *parent)
    : QDialog(parent)
    , m_tabs(new QTabWidget(this))
    , m_modelCurvePage(new ModelCurveWidget(dbManager, this))
    , m_applyPage(new ApplyAutoEqWidget(dbManager, connectedDevices, this))
{
    setObjectName(QStringLiteral("AutoEqDialog"));
    setModal(false);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(m_modelCurvePage, tr("Model Curve"));
    m_tabs->addTab(m_applyPage, tr("Apply to DSPs"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_tabs);
    updateMinimumSize();

    connect(m_applyPage, &ApplyAutoEqWidget::acceptRequested, this, &AutoEqDialog::accept);
    connect(m_applyPage, &ApplyAutoEqWidget::rejectRequested, this, &AutoEqDialog::reject);
    connect(m_modelCurvePage, &ModelCurveWidget::continueRequested, this,
            [this] { m_tabs->setCurrentWidget(m_applyPage); });
    if (auto *routing = dbManager ? qobject_cast<Pxl::AbstractPersistentObjectsModel *>(dbManager->routingModel())
                                  : nullptr) {
        connect(routing, &Pxl::AbstractPersistentObjectsModel::objectChanged, this, &AutoEqDialog::reject);
        connect(routing, &QAbstractItemModel::rowsRemoved, this, &AutoEqDialog::reject);
        connect(routing, &QAbstractItemModel::rowsInserted, this, &AutoEqDialog::reject);
        connect(routing, &QAbstractItemModel::modelReset, this, &AutoEqDialog::reject);
    }
    // Devices are watched for rows coming and going and for resets. Unlike the routing above, a
    // changed property of a device does not close the window from here.
    if (Pxl::DevicesModel *devices = dbManager ? dbManager->devicesModel() : nullptr) {
        connect(devices, &QAbstractItemModel::modelReset, this, &AutoEqDialog::reject);
        connect(devices, &QAbstractItemModel::rowsRemoved, this, &AutoEqDialog::reject);
        connect(devices, &QAbstractItemModel::rowsInserted, this, &AutoEqDialog::reject);
    }
}

AutoEqDialog::~AutoEqDialog()
{
    // Cut first, so that an object that goes away during the release cannot call close() on a
    // half-destroyed dialog.
    disconnect(m_destroyedConnection);
    if (m_held)
        m_held->release();
}

void AutoEqDialog::setAutoEqObject(Pxl::AutoEqObject *object)
{
    // Setting the same object again must not hold it a second time, since only one release would
    // follow. Null after null also ends here.
    if (object == m_shown.data())
        return;
    disconnect(m_destroyedConnection);
    m_destroyedConnection = {};
    m_shown = object;
    // The new one is held before the old one is released, so that a
    // subsystem shown again keeps its curves.
    if (object)
        object->hold();
    if (m_held)
        m_held->release();
    m_held = object;
    QString bandProblem;
    if (object) {
        setWindowTitle(tr("Auto EQ for \"%1\"...").arg(object->name()));
        m_destroyedConnection = connect(object, &QObject::destroyed, this, &QDialog::close);
    }
    m_modelCurvePage->setAutoEqObject(object);
    m_applyPage->setAutoEqObject(object);
    if (object)
        bandProblem = object->takeBandProblem();
    // Only an object can fill the string, so object->name() is never reached with null. The
    // message comes last, when both pages already have the subsystem.
    if (!bandProblem.isEmpty())
        PxaGui::Prompter::critical(this, tr("Damaged Auto EQ Bands"),
                                   tr("The EQ bands of Subsystem \"%1\" could not be read and are left out: %2")
                                       .arg(object->name(), bandProblem));
}

void AutoEqDialog::showFor(Pxl::AutoEqObject *object)
{
    m_tabs->setCurrentIndex(0);
    setAutoEqObject(object);
    // Later calls skip this, so a size the user has chosen is kept. Polishing comes first because
    // the style can change the fonts and margins that the size hint is made from.
    if (!m_sized) {
        // The first time at the size its pages ask for, as far as the screen has room.
        ensurePolished();
        updateMinimumSize();
        PxaGui::resizeWithinScreen(this, sizeHint().expandedTo(minimumSize()));
        m_sized = true;
    }
    // A minimised window does not count as hidden, hence the second test. A window already on
    // screen is only raised and keeps its state.
    if (isHidden() || isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool AutoEqDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::StyleChange
        || event->type() == QEvent::FontChange)
        updateMinimumSize();
    return handled;
}

void AutoEqDialog::updateMinimumSize()
{
    // A minimum set by hand is final for the layout: it is raised here to
    // what the layout needs (with the style and font in force), so that the
    // pages are never squeezed below their controls' texts.
    const QSize needed = QSize(800, 480).expandedTo(layout() ? layout()->minimumSize() : QSize());
    // Width and height are compared separately: a layout that needs 900 x 400 gives a minimum of
    // 900 x 480.
    if (minimumSize() != needed)
        setMinimumSize(needed);
}

void AutoEqDialog::accept()
{
    // When nothing could be applied, the window stays open with the subsystem still held, so
    // another target can be chosen. The object is let go only after applying, which works on it.
    if (!m_applyPage->applyAutoEq())
        return;
    setAutoEqObject(nullptr);
    QDialog::accept();
}

void AutoEqDialog::reject()
{
    // The model signals can also arrive when no subsystem is shown; this call then returns at
    // once.
    setAutoEqObject(nullptr);
    QDialog::reject();
}
