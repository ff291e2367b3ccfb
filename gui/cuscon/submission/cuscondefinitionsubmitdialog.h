#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>

#include <optional>

#include "common/containers/glassoverlay.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QSignalTransition;
class QStackedWidget;
class QState;
class QStateMachine;
class QTableView;

namespace Pxa {
class Device;
}

namespace Pxl {
namespace Cus {
class AbstractCusCon;
class DeviceSyncer;
class Manager;
class SubmissionModel;
} // namespace Cus
} // namespace Pxl

// Lays itself over the creator window while a custom controller is stored
// in its devices: asks to go ahead, installs the definition, removes the old
// version it replaces, sends the initial values, and shows per device how
// far each step went. After a failed installation the user retries, leaves
// the controller as it is, or goes back to the creator (removing what was
// installed). The steps run as a state machine; the machine ends only
// through the buttons.
class CusConDefinitionSubmitDialog : public GlassOverlay
{
    Q_OBJECT
public:
    enum Result { Closed = 0, BackToCreator = 1 };
    Q_ENUM(Result)

    CusConDefinitionSubmitDialog(Pxl::Cus::Manager *manager, QWidget *parent);
    ~CusConDefinitionSubmitDialog() override;

    // Takes over a submission and shows its first question. The old
    // controller (may be null) is the one the new one replaces; the initial
    // values, when given, are sent once the definition is in place.
    void start(const QList<Pxa::Device *> &devices, QSharedPointer<const Pxa::CusConDefinition> definition,
               Pxl::Cus::AbstractCusCon *oldController, const std::optional<Pxa::CusConValues> &initialValues);

    Pxl::Cus::SubmissionModel *model() const { return m_model; }
    // The object name of the machine's current state; empty while stopped.
    QString currentStateName() const;

signals:
    // The new controller is in place (possibly with its old version or its
    // initial values not everywhere).
    void completed();
    void finished(CusConDefinitionSubmitDialog::Result result);
    // Internal: the user asked to install again where it failed.
    void retryRequested();

protected:
    // Return and Enter press the focused button, else the page's first choice
    // ("Do it!", "Retry Submitting" or "Close").
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void buildMachine();
    void runMachine();
    QState *addState(const char *name, int page);
    void setMessage(const QString &text, bool alert, bool richText = false);
    void endWith(Result result);
    void onRetryClicked();
    void onBackClicked();

    void enterQuery();
    void enterInstalling();
    void enterRemovingOld();
    void enterSubmittingValues();
    void enterDone();
    void enterFailedAll();
    void enterFailedPartially();
    void enterOldNotRemoved();
    void enterValuesFailed();
    void focusClose();

    QString definitionName() const;
    int deviceCount() const { return m_devices.size(); }

    QLabel *m_msgLabel = nullptr;
    QTableView *m_devicesTable = nullptr;
    QStackedWidget *m_buttonBoxStack = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_retryButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_qpCancelButton = nullptr;
    QPushButton *m_qpOkButton = nullptr;

    Pxl::Cus::SubmissionModel *m_model = nullptr;

    QList<Pxa::Device *> m_devices;
    QSharedPointer<const Pxa::CusConDefinition> m_definition;
    QPointer<Pxl::Cus::DeviceSyncer> m_oldController;
    std::optional<Pxa::CusConValues> m_initialValues;
    bool m_retrying = false;

    QStateMachine *m_machine = nullptr;
    QState *m_query = nullptr;
    QState *m_installing = nullptr;
    QState *m_removingOld = nullptr;
    QState *m_submittingValues = nullptr;
    QState *m_done = nullptr;
    QState *m_failedAll = nullptr;
    QState *m_failedPartially = nullptr;
    QState *m_oldNotRemoved = nullptr;
    QState *m_valuesFailed = nullptr;
    QSignalTransition *m_installedTransition = nullptr;
    QSignalTransition *m_oldRemovedTransition = nullptr;
    QMetaObject::Connection m_restartConnection;
};
