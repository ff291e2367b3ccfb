/*
 * Answers the upload code's questions with real dialogs. Icons and parents are first translated
 * from the upload interface's terms into those of Qt widgets. Confirmations and messages then go
 * to the installed prompter, while the choice about duplicates builds its own dialog and collects
 * the answer before destroying it.
 */
#include "common/dialogs/promptuploaddialogs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "common/dialogs/handlexoverduplicatesdialog.h"
#include "common/prompt/prompter.h"

namespace PxaGui {

namespace {

// Critical leaves the switch and shares the final return, so a value outside the enumeration is
// also shown as critical.
QMessageBox::Icon uploadBoxIcon(Pxl::UploadDialogs::Icon icon)
{
    switch (icon) {
    case Pxl::UploadDialogs::Information:
        return QMessageBox::Information;
    case Pxl::UploadDialogs::Warning:
        return QMessageBox::Warning;
    case Pxl::UploadDialogs::Critical:
        break;
    }
    return QMessageBox::Critical;
}

// The upload interface passes a plain QObject. One that is null or no widget gives a null pointer,
// and the box then has no parent.
QWidget *uploadBoxParent(QObject *parent)
{
    return qobject_cast<QWidget *>(parent);
}

} // namespace

PromptUploadDialogs::PromptUploadDialogs(const DialogRunner &runner)
    : m_runner(runner)
{
}

bool PromptUploadDialogs::confirm(QObject *parent, Icon icon, const QString &title, const QString &richText,
                                  const QString &acceptText)
{
    // The text is always taken as rich text here, while tell() lets its caller choose.
    return Prompter::instance().confirm(uploadBoxParent(parent), uploadBoxIcon(icon), title, richText, acceptText,
                                        Qt::RichText);
}

void PromptUploadDialogs::tell(QObject *parent, Icon icon, const QString &title, const QString &text,
                               bool closeButton, bool richText)
{
    const QMessageBox::StandardButton button = closeButton ? QMessageBox::Close : QMessageBox::Ok;
    Prompter::instance().message(uploadBoxParent(parent), uploadBoxIcon(icon), title, text, button, button,
                                 richText ? Qt::RichText : Qt::PlainText);
}

Pxl::XoverDuplicatesChoice PromptUploadDialogs::chooseDuplicates(QObject *parent,
                                                                 const Pxa::XoverPresetInfoList &projectList,
                                                                 const QVector<Pxl::XoverDuplicatePair> &duplicates,
                                                                 const QString &deviceName)
{
    // The dialog runs while events are processed, so it may be deleted during the run; QPointer
    // then turns null instead of dangling.
    QPointer<Pxl::HandleXoverDuplicatesDialog> dialog =
        new Pxl::HandleXoverDuplicatesDialog(projectList, duplicates, deviceName, uploadBoxParent(parent));
    // Stays rejected when no runner is set and the platform is "offscreen" or "minimal", so the
    // code neither blocks nor uploads duplicates unasked.
    int result = QDialog::Rejected;
    // An empty std::function tests false and selects exec(). A runner that is set is used on every
    // platform, and its return value is read as a dialog result code.
    if (m_runner) {
        result = m_runner(dialog);
    } else {
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            result = dialog->exec();
    }
    Pxl::XoverDuplicatesChoice choice;
    // The parent may have taken the dialog with it.
    if (dialog) {
        // The positions are read only after acceptance and before the delete, because the
        // accessors return references into the dialog. In all other cases the choice keeps the
        // lists it was constructed with.
        choice.accepted = result == QDialog::Accepted;
        if (choice.accepted) {
            choice.skipPositions = dialog->skipPositions();
            choice.reuploadPositions = dialog->reuploadPositions();
        }
        // Deleted at once rather than left to the parent, which could keep it until its own end.
        delete dialog;
    }
    return choice;
}

} // namespace PxaGui
