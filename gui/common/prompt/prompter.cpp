/*
 * Routes message boxes, confirmations, colour choices and file dialogs through one replaceable
 * object, so that callers need not know whether anybody can answer. The current prompter lives in
 * a single static pointer: instance() fills it on demand and install() swaps it. The base class
 * answers without showing anything itself, either through message() or by reporting a cancelled
 * dialog. WidgetPrompter overrides these with real dialogs, while HeadlessPrompter logs the
 * message and picks a button.
 */
#include "common/prompt/prompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QStringList>

#include "common/core/logcategories.h"
#include "common/utils/filedialogfit.h"

namespace PxaGui {

namespace {

// Returned by reference so that callers can replace the pointer itself. As a function-local static
// it is ready at first use, whatever the order in which other statics are initialised.
std::unique_ptr<Prompter> &installed()
{
    static std::unique_ptr<Prompter> current;
    return current;
}

// Where an open dialog starts: the given file or folder where it exists,
// else the nearest folder above it that does. The dialog takes a path that
// names nothing as the file name to fill in (a missing "Documents" folder
// would stand in the name field).
QString existingStart(const QString &directory)
{
    if (directory.isEmpty())
        return directory;
    QFileInfo info(directory);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // The root is its own parent. Without this check a path on a drive that does not exist
        // would loop forever; the empty result leaves the starting folder to the dialog.
        if (parent == info.absoluteFilePath())
            return QString();
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

// Asks for one file as QFileDialog's static functions do (a native dialog
// where the platform has one), with Qt's own dialog showing its texts whole.
QString runFileDialog(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                      QString *selectedFilter, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The result is handed back as a local path, so only the file scheme is accepted.
    dialog.setSupportedSchemes({QStringLiteral("file")});
    // selectedFilter works both ways: it preselects a filter here and receives the chosen one
    // after acceptance. On cancel it keeps its old value, and the empty return string tells the
    // caller.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    fitFileDialogTexts(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// These two Qt platforms show no windows, so a modal dialog there would wait for an answer that
// cannot come.
bool hasScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

Prompter::~Prompter() = default;

Prompter &Prompter::instance()
{
    // Chosen only when nothing is installed, so a prompter installed earlier stays. The
    // application object must exist by then, since the choice depends on its platform name.
    if (!installed()) {
        if (hasScreen())
            installed() = std::make_unique<WidgetPrompter>();
        else
            installed() = std::make_unique<HeadlessPrompter>();
    }
    return *installed();
}

std::unique_ptr<Prompter> Prompter::install(std::unique_ptr<Prompter> prompter)
{
    // Ownership of the old prompter passes to the caller, who can install it again later; it is
    // null if there was none. References obtained from instance() last only as long as that
    // object. Installing null makes the next instance() call choose a default again.
    std::unique_ptr<Prompter> previous = std::move(installed());
    installed() = std::move(prompter);
    return previous;
}

QMessageBox::StandardButton Prompter::critical(QWidget *parent, const QString &title, const QString &text)
{
    // Goes through instance(), so even this static shortcut reaches the installed prompter.
    return instance().message(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton Prompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    return instance().message(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton Prompter::messageWithButtonTexts(QWidget *parent, QMessageBox::Icon icon,
                                                            const QString &title, const QString &text,
                                                            QMessageBox::StandardButtons buttons,
                                                            QMessageBox::StandardButton defaultButton,
                                                            const QMap<QMessageBox::StandardButton, QString> &,
                                                            Qt::TextFormat format)
{
    // The custom button texts are dropped here; the answer is still one of the standard buttons.
    return message(parent, icon, title, text, buttons, defaultButton, format);
}

QMessageBox::StandardButton WidgetPrompter::messageWithButtonTexts(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
    const QMap<QMessageBox::StandardButton, QString> &buttonTexts, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(format);
    box.setDefaultButton(defaultButton);
    for (auto it = buttonTexts.cbegin(); it != buttonTexts.cend(); ++it) {
        // button() returns null for a button that is not in the box, so texts for absent buttons
        // are skipped.
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    }
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton Prompter::messageWithDetails(QWidget *parent, QMessageBox::Icon icon,
                                                        const QString &title, const QString &text,
                                                        const QString &details, QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    // message() has no place for details, so they follow the text after a blank line.
    const QString whole = details.isEmpty() ? text : text + QStringLiteral("\n\n") + details;
    return message(parent, icon, title, whole, buttons, defaultButton);
}

QMessageBox::StandardButton WidgetPrompter::messageWithDetails(QWidget *parent, QMessageBox::Icon icon,
                                                              const QString &title, const QString &text,
                                                              const QString &details,
                                                              QMessageBox::StandardButtons buttons,
                                                              QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Plain text, so that angle brackets in the message are shown as they are and not read as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(details);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

bool Prompter::confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                       const QString &, Qt::TextFormat format)
{
    // Cancel is the default button, so a prompter that answers with the default, as
    // HeadlessPrompter::message does, declines.
    return message(parent, icon, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, format)
           == QMessageBox::Ok;
}

bool WidgetPrompter::confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                             const QString &acceptText, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, QMessageBox::Cancel, parent);
    box.setTextFormat(format);
    // This button is not a standard one, so the result of exec() cannot identify it; the clicked
    // button is compared instead. Escape or closing the box counts as Cancel and gives false.
    QPushButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == accept;
}

QColor Prompter::pickColour(QWidget *, const QColor &, const QString &title)
{
    qCWarning(lcPrompt).noquote() << QStringLiteral("Colour dialog %1: cancelled").arg(title);
    // An invalid colour is also what QColorDialog returns on cancel, so callers need a single
    // check for both prompters.
    return QColor();
}

QColor WidgetPrompter::pickColour(QWidget *parent, const QColor &initial, const QString &title)
{
    return QColorDialog::getColor(initial, parent, title);
}

QString Prompter::saveFileName(QWidget *, const QString &caption, const QString &, const QString &, QString *)
{
    qCWarning(lcPrompt).noquote() << QStringLiteral("Save file dialog %1: cancelled").arg(caption);
    // Empty stands for cancelled, as in runFileDialog, and selectedFilter is left untouched.
    return QString();
}

QString Prompter::openFileName(QWidget *, const QString &caption, const QString &, const QString &, QString *)
{
    qCWarning(lcPrompt).noquote() << QStringLiteral("Open file dialog %1: cancelled").arg(caption);
    return QString();
}

QString WidgetPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter, QString *selectedFilter)
{
    // The path goes in unchanged, since a file to be saved may not exist yet and its name should
    // be filled in.
    return runFileDialog(parent, caption, directory, filter, selectedFilter, QFileDialog::AcceptSave);
}

QString WidgetPrompter::openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter, QString *selectedFilter)
{
    // Opening needs something that exists, so a missing path is first shortened to its nearest
    // existing folder.
    return runFileDialog(parent, caption, existingStart(directory), filter, selectedFilter, QFileDialog::AcceptOpen);
}

QMessageBox::StandardButton WidgetPrompter::message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                    const QString &text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton,
                                                    Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(format);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton HeadlessPrompter::message(QWidget *, QMessageBox::Icon, const QString &title,
                                                      const QString &text, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton, Qt::TextFormat)
{
    // Both arguments are filled in by one arg() call, so a %2 inside the title is not taken for a
    // placeholder.
    qCWarning(lcPrompt).noquote() << QStringLiteral("Message box %1: %2").arg(title, text);
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    // Without a default, the offered button with the lowest value wins: for Yes and No that is
    // Yes, 0x4000 against 0x10000. NoButton is returned when none is offered.
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (buttons & b)
            return QMessageBox::StandardButton(b);
    return QMessageBox::NoButton;
}

} // namespace PxaGui
