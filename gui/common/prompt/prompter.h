#pragma once

#include <QColor>
#include <QMap>
#include <QMessageBox>
#include <QString>

#include <memory>

namespace PxaGui {

// The one service through which the program shows its message boxes, so that
// tests answer them instead of blocking in a modal loop. The installed prompter
// is process-wide; without one installed, boxes are shown with QMessageBox, or
// on a platform without a screen ("offscreen", "minimal") logged and answered
// with their default button, since nobody could answer them there.
class Prompter
{
public:
    virtual ~Prompter();

    // A box's text is shown as it is (Qt::PlainText), so that a device or file
    // name in it can never turn it into markup. A caller that writes rich text
    // passes Qt::RichText and escapes every outside text it inserts
    // (QString::toHtmlEscaped). Every override keeps the same default.

    // Shows a box and returns the button that closed it.
    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                const QString &text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                Qt::TextFormat format = Qt::PlainText) = 0;

    // Shows a box whose standard buttons read the given texts (a button not
    // named keeps its own). The base asks message(), which ignores the texts.
    virtual QMessageBox::StandardButton messageWithButtonTexts(
        QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts, Qt::TextFormat format = Qt::PlainText);

    // Shows a box whose details (plain text, such as a list of the values a
    // repair changed) open behind its details button. The base asks
    // message() with the details after the text.
    virtual QMessageBox::StandardButton messageWithDetails(QWidget *parent, QMessageBox::Icon icon,
                                                           const QString &title, const QString &text,
                                                           const QString &details,
                                                           QMessageBox::StandardButtons buttons,
                                                           QMessageBox::StandardButton defaultButton);

    // Shows a box with Cancel and one push button of the given text in the accept
    // role; true exactly when that button closed it. The base asks message() with
    // Ok standing for the push button, so a prompter that answers message() also
    // answers this.
    virtual bool confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                         const QString &acceptText, Qt::TextFormat format = Qt::PlainText);

    // Asks for a colour, starting from the given one; an invalid colour when the
    // user cancelled. The base answers with an invalid colour.
    virtual QColor pickColour(QWidget *parent, const QColor &initial, const QString &title);

    // Asks for the path of a file to write or to read, starting in directory (a
    // folder or a proposed file path) and offering the entries of filter
    // (separated by ";;"). selectedFilter, when given, receives the entry that
    // the user selected. An empty path when the user cancelled; the base logs
    // the question and answers with an empty path.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter, QString *selectedFilter);
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter, QString *selectedFilter);

    // The prompter in force.
    static Prompter &instance();
    // Installs a prompter (null restores the default); returns the one it replaces.
    static std::unique_ptr<Prompter> install(std::unique_ptr<Prompter> prompter);

    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
};

// Shows real message boxes.
class WidgetPrompter : public Prompter
{
public:
    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat format = Qt::PlainText) override;
    QMessageBox::StandardButton messageWithButtonTexts(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                       const QString &text, QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton,
                                                       const QMap<QMessageBox::StandardButton, QString> &buttonTexts,
                                                       Qt::TextFormat format = Qt::PlainText) override;
    QMessageBox::StandardButton messageWithDetails(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, const QString &details,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) override;
    bool confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 const QString &acceptText, Qt::TextFormat format = Qt::PlainText) override;
    QColor pickColour(QWidget *parent, const QColor &initial, const QString &title) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                         QString *selectedFilter) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                         QString *selectedFilter) override;
};

// Logs each box as a warning "Message box <title>: <text>" and answers it with
// its default button (the first of its buttons when it has none).
class HeadlessPrompter : public Prompter
{
public:
    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat format = Qt::PlainText) override;
};

} // namespace PxaGui
