/*
 * Prepares form widgets from band tables and tree items, and ties a dialog to a running request.
 * The functions keep no state; what lasts beyond a call are the override cursor and the signal
 * connections.
 */
#include "common/editors/formutils.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QWidget>

#include "common/prompt/prompter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/request/abstractrequest.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

void fillFrequencyBandCombo(QComboBox *combo, Pxa::Din::BandType bandType, double frequency)
{
    combo->clear();
    const QStringList names = Pxa::Din::bandNames(bandType);
    combo->addItems(names);
    if (names.isEmpty())
        return;
    // Looks for the first centre frequency above the given one and takes the row before it, which
    // needs rising centres. With centres 100, 125 and 160, both 125 and 130 give the row of 125.
    // The search starts at row 1, so a frequency below the first centre gives row 0.
    int current = names.size() - 1;
    for (int row = 1; row < names.size(); ++row) {
        if (Pxa::Din::bandCentreFrequency(bandType, row) > frequency) {
            current = row - 1;
            break;
        }
    }
    combo->setCurrentIndex(current);
}

void initSpinBoxFromItem(const Pxa::TreeItem *item, QDoubleSpinBox *spinBox)
{
    const Pxa::TreeItemDescription *description = item->description();
    // The range goes first because a spin box clamps its value to the range in force.
    spinBox->setMinimum(description->minimum);
    spinBox->setMaximum(description->maximum);
    spinBox->setValue(item->value().toDouble());
}

void connectRequestToDialog(QWidget *dialog, Pxa::AbstractRequest *request, const Pxa::Device *device,
                            const QString &titleText, const QString &actionText)
{
    // Override cursors stack, so this one needs exactly one restore: the request must end in
    // either failed or finished, not both.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Lets pending drawing happen now; user input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The wait cursor goes with the request's end even when the dialog is gone by then.
    QObject::connect(request, &Pxa::AbstractRequest::failed, request, []() { QApplication::restoreOverrideCursor(); });
    QObject::connect(request, &Pxa::AbstractRequest::finished, request,
                     []() { QApplication::restoreOverrideCursor(); });

    // The device may be gone when the request ends; its name is taken now.
    const QString deviceName = device ? device->displayName() : QString();
    // Connected after the cursor's handler and so called after it: the message appears once the
    // wait cursor is gone. With the dialog as context, nothing runs here after the dialog is
    // destroyed.
    QObject::connect(request, &Pxa::AbstractRequest::failed, dialog,
                     [dialog, deviceName, titleText, actionText](Pxa::AbstractRequest::FailureReason reason) {
                         // The three texts are filled in in one pass, so a "%1" inside a device
                         // name stays as it is.
                         PxaGui::Prompter::critical(
                             dialog, QCoreApplication::translate("FormUtils", "Error %1").arg(titleText),
                             QCoreApplication::translate("FormUtils", "%1 on \"%2\" failed: \n%3")
                                 .arg(actionText, deviceName, Pxa::AbstractRequest::failureReasonText(reason)));
                         dialog->close();
                     });
    QObject::connect(request, &Pxa::AbstractRequest::finished, dialog, [dialog]() { dialog->close(); });
}
