/*
 * Leads the user through installing a custom controller on a set of devices, as an overlay driven
 * by a state machine. start() stores the job and picks the route; after the user confirms, the
 * states call the submission model, whose finished and failed signals move the machine on. State
 * properties switch button pages and enable buttons, while the enter methods set the message and
 * start the work. The route can pass through removing an old version and submitting initial
 * values. endWith() is the common way out and reports the result.
 */
#include "cuscon/submission/cuscondefinitionsubmitdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalTransition>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QState>
#include <QStateMachine>
#include <QTableView>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/views/readonlydelegate.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/abstractcuscon.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/submissionmodel.h"

namespace {

// The values are stack indices and must match the order in which setupUi() adds the pages.
enum Page { ClosePage = 0, ErrorHandlePage = 1, QueryPage = 2 };

QIcon styleIcon(const QString &name)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->icon(name) : QIcon();
}

} // namespace

// The widgets and the model must exist before buildMachine(), since its states assign widget
// properties and its transitions listen to both. The confirm button has no slot here because its
// click is itself a transition.
CusConDefinitionSubmitDialog::CusConDefinitionSubmitDialog(Pxl::Cus::Manager *manager, QWidget *parent)
    : GlassOverlay(parent), m_model(new Pxl::Cus::SubmissionModel(manager, this))
{
    setupUi();
    m_devicesTable->setModel(m_model);
    buildMachine();

    connect(m_closeButton, &QPushButton::clicked, this, [this] { endWith(Closed); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { endWith(Closed); });
    connect(m_qpCancelButton, &QPushButton::clicked, this, [this] { endWith(BackToCreator); });
    connect(m_backButton, &QPushButton::clicked, this, &CusConDefinitionSubmitDialog::onBackClicked);
    connect(m_retryButton, &QPushButton::clicked, this, &CusConDefinitionSubmitDialog::onRetryClicked);
    // Keeps the retry button in step while a failure is on display; the failure states set its
    // value on entry, as this signal only tells of changes.
    connect(m_model, &Pxl::Cus::SubmissionModel::deviceOnlineStateChanged, this,
            [this] { m_retryButton->setEnabled(m_model->allDevicesOnline()); });
}

CusConDefinitionSubmitDialog::~CusConDefinitionSubmitDialog()
{
    m_machine->stop();
}

void CusConDefinitionSubmitDialog::setupUi()
{
    setObjectName(QStringLiteral("CusConDefinitionSubmitDialog"));
    setWindowTitle(tr("Installing Custom Controller..."));
    auto *grid = new QGridLayout(this);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);

    // Placeholder text, replaced as soon as the query state is entered.
    m_msgLabel = new QLabel(tr("Submitting Custom Controller definition to n devices..."), this);
    m_msgLabel->setObjectName(QStringLiteral("msgLabel"));
    m_msgLabel->setAlignment(Qt::AlignCenter);
    m_msgLabel->setWordWrap(true);
    grid->addWidget(m_msgLabel, 1, 0, 1, 3);

    m_devicesTable = new QTableView(this);
    m_devicesTable->setObjectName(QStringLiteral("devicesTable"));
    m_devicesTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_devicesTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_devicesTable->setProperty("hasHeader", true);
    m_devicesTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_devicesTable->setItemDelegate(new PxaGui::ReadOnlyDelegate(m_devicesTable));
    m_devicesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_devicesTable->horizontalHeader()->setStretchLastSection(true);
    m_devicesTable->verticalHeader()->setVisible(false);
    grid->addWidget(m_devicesTable, 2, 0, 1, 3);

    m_buttonBoxStack = new QStackedWidget(this);
    m_buttonBoxStack->setObjectName(QStringLiteral("buttonBoxStack"));
    // Each page starts with a stretch; a second one is added after the buttons below, which keeps
    // them centred.
    auto makePage = [this](const char *name) {
        auto *page = new QWidget(m_buttonBoxStack);
        page->setObjectName(QLatin1String(name));
        auto *row = new QHBoxLayout(page);
        row->addStretch();
        m_buttonBoxStack->addWidget(page);
        return page;
    };
    auto makeButton = [](QWidget *page, const char *name, const QString &text) {
        auto *button = new QPushButton(text, page);
        button->setObjectName(QLatin1String(name));
        // The cast holds because makePage() gives each page a QHBoxLayout.
        static_cast<QHBoxLayout *>(page->layout())->addWidget(button);
        return button;
    };
    QWidget *closePage = makePage("closePage");
    m_closeButton = makeButton(closePage, "closeButton", tr("Close"));
    m_closeButton->setProperty("important", true);
    m_closeButton->setDefault(true);
    QWidget *errorPage = makePage("errorHandlePage");
    m_cancelButton = makeButton(errorPage, "cancelButton", tr("Cancel"));
    m_retryButton = makeButton(errorPage, "retryButton", tr("Retry Submitting"));
    m_retryButton->setIcon(styleIcon(QStringLiteral("exchange32")));
    m_retryButton->setDefault(true);
    m_backButton = makeButton(errorPage, "backButton", tr("Back to Custom Controller Creator"));
    m_backButton->setIcon(styleIcon(QStringLiteral("arrow-left")));
    QWidget *queryPage = makePage("queryPage");
    m_qpCancelButton = makeButton(queryPage, "qpCancelButton", tr("Cancel"));
    m_qpOkButton = makeButton(queryPage, "qpOkButton", tr("Do it!"));
    m_qpOkButton->setProperty("ver4_style", QStringLiteral("accent"));
    // Must follow the creation of the buttons, or this stretch would end up between them instead
    // of behind them.
    for (QWidget *page : {closePage, errorPage, queryPage})
        static_cast<QHBoxLayout *>(page->layout())->addStretch();
    m_buttonBoxStack->setCurrentIndex(QueryPage);
    grid->addWidget(m_buttonBoxStack, 3, 0, 1, 3);

    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1);
    grid->setContentsMargins(40, 0, 40, 0);
}

// Creates a top-level state that turns the button stack to the given page on entry. A negative
// page leaves the stack alone.
QState *CusConDefinitionSubmitDialog::addState(const char *name, int page)
{
    auto *state = new QState(m_machine);
    state->setObjectName(QLatin1String(name));
    if (page >= 0)
        state->assignProperty(m_buttonBoxStack, "currentIndex", page);
    return state;
}

// Sets up states, properties and transitions once; later runs reuse them. Just two transitions are
// given new targets per job, in start().
void CusConDefinitionSubmitDialog::buildMachine()
{
    m_machine = new QStateMachine(this);
    m_query = addState("query", QueryPage);
    m_installing = addState("installing", ClosePage);
    m_removingOld = addState("removingOld", ClosePage);
    m_submittingValues = addState("submittingValues", ClosePage);
    m_done = addState("done", ClosePage);
    m_failedAll = addState("failedAll", ErrorHandlePage);
    m_failedPartially = addState("failedPartially", ErrorHandlePage);
    m_oldNotRemoved = addState("oldNotRemoved", ClosePage);
    m_valuesFailed = addState("valuesFailed", ClosePage);

    // Assigned values are not restored when a state is left, which is the machine's default.
    // States that do not mention a property thus inherit it: removing the old version, for
    // instance, keeps the table visible from the installation.
    m_query->assignProperty(m_devicesTable, "visible", false);
    for (QState *s : {m_installing, m_submittingValues})
        s->assignProperty(m_devicesTable, "visible", true);
    // The working states show the close page with its button disabled, so the user can't leave
    // while the model is busy. The end states below must enable it again.
    for (QState *s : {m_installing, m_removingOld, m_submittingValues})
        s->assignProperty(m_closeButton, "enabled", false);
    for (QState *s : {m_done, m_oldNotRemoved, m_valuesFailed})
        s->assignProperty(m_closeButton, "enabled", true);
    // Both failure states share one page, so each has to assign both texts. Otherwise a retry that
    // leads from one failure to the other would keep the wrong wording.
    m_failedAll->assignProperty(m_cancelButton, "text", tr("Cancel"));
    m_failedAll->assignProperty(m_backButton, "text", tr("Back to Custom Controller Creator"));
    m_failedPartially->assignProperty(m_cancelButton, "text", tr("Cancel\n(leave incomplete)"));
    m_failedPartially->assignProperty(m_backButton, "text",
                                      tr("Remove Incomplete Custom Controller\nand Go Back to Creator"));

    connect(m_query, &QState::entered, this, &CusConDefinitionSubmitDialog::enterQuery);
    connect(m_installing, &QState::entered, this, &CusConDefinitionSubmitDialog::enterInstalling);
    connect(m_removingOld, &QState::entered, this, &CusConDefinitionSubmitDialog::enterRemovingOld);
    connect(m_submittingValues, &QState::entered, this, &CusConDefinitionSubmitDialog::enterSubmittingValues);
    connect(m_done, &QState::entered, this, &CusConDefinitionSubmitDialog::enterDone);
    connect(m_failedAll, &QState::entered, this, &CusConDefinitionSubmitDialog::enterFailedAll);
    connect(m_failedPartially, &QState::entered, this, &CusConDefinitionSubmitDialog::enterFailedPartially);
    connect(m_oldNotRemoved, &QState::entered, this, &CusConDefinitionSubmitDialog::enterOldNotRemoved);
    connect(m_valuesFailed, &QState::entered, this, &CusConDefinitionSubmitDialog::enterValuesFailed);

    using Model = Pxl::Cus::SubmissionModel;
    m_query->addTransition(m_qpOkButton, &QPushButton::clicked, m_installing);
    // The target is provisional here and for the removal below; start() sets the real one, so both
    // transitions are kept in members.
    m_installedTransition = m_installing->addTransition(m_model, &Model::submissionFinished, m_done);
    m_installing->addTransition(m_model, &Model::submissionFailed, m_failedAll);
    m_installing->addTransition(m_model, &Model::submissionFailedPartially, m_failedPartially);
    m_oldRemovedTransition = m_removingOld->addTransition(m_model, &Model::removeOldVersionFinished, m_done);
    m_removingOld->addTransition(m_model, &Model::removeOldVersionFailed, m_oldNotRemoved);
    m_submittingValues->addTransition(m_model, &Model::valueSubmissionFinished, m_done);
    m_submittingValues->addTransition(m_model, &Model::valueSubmissionFailed, m_valuesFailed);
    // The retry is prepared by the button's slot first, then the machine moves.
    m_failedAll->addTransition(this, &CusConDefinitionSubmitDialog::retryRequested, m_installing);
    m_failedPartially->addTransition(this, &CusConDefinitionSubmitDialog::retryRequested, m_installing);
}

// Begins a new job, dropping one that may still be running. With an old controller and initial
// values the route is installing, removingOld, submittingValues, done; with neither it is
// installing, done. The query state comes first in each case.
void CusConDefinitionSubmitDialog::start(const QList<Pxa::Device *> &devices,
                                         QSharedPointer<const Pxa::CusConDefinition> definition,
                                         Pxl::Cus::AbstractCusCon *oldController,
                                         const std::optional<Pxa::CusConValues> &initialValues)
{
    m_machine->stop();
    m_devices = devices;
    m_definition = std::move(definition);
    // The cast yields null for a null pointer or a controller that is not a device syncer, and the
    // removal step is then left out.
    m_oldController = qobject_cast<Pxl::Cus::DeviceSyncer *>(oldController);
    m_initialValues = initialValues;
    // A flag left over from an earlier job would make enterInstalling() skip the submission.
    m_retrying = false;

    QState *afterValues = m_done;
    QState *afterInstall = m_initialValues ? m_submittingValues : m_done;
    // Removal goes before the values, so it overrides the choice above; the removal's own
    // transition then leads on to the values if there are some.
    if (m_oldController)
        afterInstall = m_removingOld;
    m_installedTransition->setTargetState(afterInstall);
    m_oldRemovedTransition->setTargetState(m_initialValues ? m_submittingValues : afterValues);

    m_machine->setInitialState(m_query);
    runMachine();
    setActive(true);
}

// Starts the machine at its initial state, even if it is still running. Dropping the earlier
// connection first means that repeated calls leave at most one pending restart.
void CusConDefinitionSubmitDialog::runMachine()
{
    disconnect(m_restartConnection);
    if (m_machine->isRunning()) {
        // A machine stops in a later turn of the event loop; it starts anew
        // once it has.
        m_restartConnection = connect(m_machine, &QStateMachine::stopped, this, [this] {
            // Makes the restart a single shot; otherwise each later stop would start the machine
            // again.
            disconnect(m_restartConnection);
            m_machine->start();
        });
        m_machine->stop();
        return;
    }
    m_machine->start();
}

// Empty while the machine is stopped or has not yet entered a state. The states are siblings
// without children, so at most one is active and taking the first is enough.
QString CusConDefinitionSubmitDialog::currentStateName() const
{
    if (!m_machine->isRunning())
        return QString();
    const auto states = m_machine->configuration();
    return states.isEmpty() ? QString() : (*states.begin())->objectName();
}

QString CusConDefinitionSubmitDialog::definitionName() const
{
    return m_definition ? m_definition->displayName() : QString();
}

void CusConDefinitionSubmitDialog::setMessage(const QString &text, bool alert, bool richText)
{
    // Names come from devices: only the fixed query text is shown as rich text.
    m_msgLabel->setTextFormat(richText ? Qt::RichText : Qt::PlainText);
    m_msgLabel->setText(text);
    PxaGui::setBoolStyleProperty(m_msgLabel, "isAlert", alert);
}

// Ends the job from whichever state is active. The pending restart has to be cancelled before the
// stop, or the stopped signal would start the machine again behind a closed overlay.
void CusConDefinitionSubmitDialog::endWith(Result result)
{
    disconnect(m_restartConnection);
    m_machine->stop();
    setActive(false);
    emit finished(result);
}

// The flag must be set before the signal, because enterInstalling() reads it to tell a retry from
// a first submission. The message set here stays, as that method then returns early.
void CusConDefinitionSubmitDialog::onRetryClicked()
{
    m_retrying = true;
    m_model->resend();
    setMessage(tr("Retrying to finish installation of Custom Controller \"%1\"...").arg(definitionName()), false);
    emit retryRequested();
}

// Takes back what was submitted before handing control to the creator. The query page's cancel
// button skips this step, since nothing has been sent at that point.
void CusConDefinitionSubmitDialog::onBackClicked()
{
    m_model->eraseSubmitted();
    endWith(BackToCreator);
}

void CusConDefinitionSubmitDialog::focusClose()
{
    m_closeButton->setFocus();
}

// Lets Return and Enter press the focused button, or else the main button of the page on display.
// Other keys go to the base class.
void CusConDefinitionSubmitDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        GlassOverlay::keyPressEvent(event);
        return;
    }
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    // The focus widget may be something other than a button, or a button on a page that the stack
    // has since hidden, so both cases fall back to the current page.
    if (!button || !isAncestorOf(button) || !button->isVisible()) {
        switch (m_buttonBoxStack->currentIndex()) {
        case QueryPage:
            button = m_qpOkButton;
            break;
        case ErrorHandlePage:
            button = m_retryButton;
            break;
        default:
            button = m_closeButton;
            break;
        }
    }
    if (button->isEnabled())
        button->click();
    // Accepted even if the button is disabled, as Close is during installation, so the key does
    // not travel on to the widgets underneath.
    event->accept();
}

// Asks for confirmation, or reports that the device list is empty. Both branches set the confirm
// button, since an earlier job may have left it disabled.
void CusConDefinitionSubmitDialog::enterQuery()
{
    if (m_devices.isEmpty()) {
        // Nothing to install on: the user can only go back.
        m_qpOkButton->setEnabled(false);
        setMessage(tr("There are no devices to install Custom Controller \"%1\" on.").arg(definitionName()), true);
        return;
    }
    m_qpOkButton->setEnabled(true);
    m_qpOkButton->setFocus();
    QString text = QStringLiteral("<ul>")
                   + tr("<li>Please <b>turn off all input signals</b> before proceeding! During the installation "
                        "process, sudden and unexpected changes in output level may occur.</li>");
    // Warns beforehand that the removal will be incomplete when parts of the old controller can't
    // be reached.
    if (m_oldController && m_oldController->definitionState() != Pxl::Cus::Complete)
        text += tr("<li>Not all of the devices that constitute the old Custom Controller are online; it will only "
                   "be removed from those that can currently be reached.</li>");
    text += QStringLiteral("</ul>");
    setMessage(text, false, true);
}

// Entered for the first submission and for each retry. On a retry the model has already been told
// to resend, so this only clears the flag, and the next entry counts as new unless the button sets
// it again.
void CusConDefinitionSubmitDialog::enterInstalling()
{
    if (m_retrying) {
        // Only the devices that did not take the definition were sent it again.
        m_retrying = false;
        return;
    }
    m_model->submitDefinition(m_devices, m_definition);
    setMessage(tr("Installing Custom Controller \"%1\" on %n device(s)...", nullptr, deviceCount())
                   .arg(definitionName()),
               false);
}

// Reads name and device count before scheduling the removal, so the message describes the old
// controller as it was. A null controller gives an empty name and a count of zero.
void CusConDefinitionSubmitDialog::enterRemovingOld()
{
    const QString oldName = m_oldController ? m_oldController->displayName() : QString();
    const int oldCount = m_oldController ? m_oldController->devices().size() : 0;
    setMessage(tr("Removing old version \"%1\" from %n device(s)...", nullptr, oldCount).arg(oldName), false);
    m_model->scheduleRemoveOldVersion(m_oldController);
}

void CusConDefinitionSubmitDialog::enterSubmittingValues()
{
    setMessage(tr("Submitting initial values for \"%1\" to %n device(s)...", nullptr, deviceCount())
                   .arg(definitionName()),
               false);
    // start() routes here only when initial values were given; the empty default is a fallback for
    // the optional.
    m_model->submitValues(m_initialValues.value_or(Pxa::CusConValues()));
}

// Picks the wording from the model's three counts. Only new installations, or only replacements,
// get a short sentence; other mixes name all three counts, zeros included. Two replaced and one
// newly installed thus also reads as removed from 0 devices.
void CusConDefinitionSubmitDialog::enterDone()
{
    const int installed = m_model->newlyInstalledCount();
    const int removed = m_model->removedCount();
    const int replaced = m_model->replacedCount();
    QString text;
    if (removed == 0 && replaced == 0) {
        text = tr("Custom Controller \"%1\" has been installed on %n device(s).", nullptr, installed)
                   .arg(definitionName());
    } else if (installed == 0 && removed == 0) {
        text = tr("Custom Controller \"%1\" has been replaced on %n device(s).", nullptr, replaced)
                   .arg(definitionName());
    } else {
        // A single arg() call fills all places in one pass, so a name that itself contains
        // something like %2 is not expanded.
        text = tr("Custom Controller \"%1\" has been %2, %3 and %4.")
                   .arg(definitionName(), tr("replaced on %n device(s)", nullptr, replaced),
                        tr("removed from %n device(s)", nullptr, removed),
                        tr("newly installed on %n device(s)", nullptr, installed));
    }
    setMessage(text, false);
    focusClose();
    // Sent while the result is still on display; finished() follows only when the user closes the
    // dialog.
    emit completed();
}

// Retrying makes sense only with all devices online, so the button takes the present state on
// entry and follows changes afterwards.
void CusConDefinitionSubmitDialog::enterFailedAll()
{
    m_retryButton->setEnabled(m_model->allDevicesOnline());
    setMessage(tr("Installing Custom Controller \"%1\" failed on all devices.").arg(definitionName()), true);
}

void CusConDefinitionSubmitDialog::enterFailedPartially()
{
    m_retryButton->setEnabled(m_model->allDevicesOnline());
    const int n = deviceCount();
    // Shows the failures as total minus successes: with 5 devices and 3 successes it reads 2 of 5.
    // The total is filled in by tr() through %n, the name and the failures by arg().
    setMessage(tr("Installing Custom Controller \"%1\" failed on %2 of %n device(s)", nullptr, n)
                   .arg(definitionName(), QString::number(n - m_model->succeededCount())),
               true);
}

// Counts as completed, because the new definition is in place and only leftovers of the old one
// remain. The message is therefore not marked as an alert.
void CusConDefinitionSubmitDialog::enterOldNotRemoved()
{
    setMessage(tr("Custom Controller \"%1\" has been fully installed on %n device(s),\nbut not all parts of the old "
                  "version could be removed.\nYou may later remove these parts manually via %2.",
                  nullptr, deviceCount())
                   .arg(definitionName(), QStringLiteral("System Manager")),
               false);
    focusClose();
    emit completed();
}

// The installation stands although the values did not reach all devices, so this too ends with
// completed() and offers Close rather than a retry.
void CusConDefinitionSubmitDialog::enterValuesFailed()
{
    setMessage(tr("Custom Controller \"%1\" has been fully installed on %n device(s),\nbut the initial values could "
                  "not be submitted to all devices.\nAudio state may not be as expected!",
                  nullptr, deviceCount())
                   .arg(definitionName()),
               false);
    focusClose();
    emit completed();
}
