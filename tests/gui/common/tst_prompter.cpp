// The message boxes of the prompter as a person sees them: a plain text is
// shown as it is, whatever its names look like; a rich text shows its markup,
// and the names it inserts escaped read as they are.
#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "common/prompt/prompter.h"
#include "support/labelfit.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

const QString MarkupName = QStringLiteral("<i>Stage</i> <u>L</u>");

// What the box's label shows a person.
QString shownText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Hands the next dialog of the type that shows (the prompter runs it
// modally) to handle. Gives up after about five seconds without one.
template <typename Dialog> void whenDialogShows(const std::function<void(Dialog *)> &handle)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, handle] {
        Dialog *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<Dialog *>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
        if (!dialog && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            handle(dialog);
    });
    timer->start();
}

// Hands the next message box that opens to inspect, then clicks the button
// that answer picks out of its buttons.
void answerNextBox(const std::function<void(QMessageBox *)> &inspect,
                   const std::function<QAbstractButton *(QMessageBox *)> &answer)
{
    whenDialogShows<QMessageBox>([inspect, answer](QMessageBox *box) {
        inspect(box);
        if (QAbstractButton *button = answer(box))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->reject();
    });
}

QAbstractButton *standard(QMessageBox *box, QMessageBox::StandardButton which)
{
    return box->button(which);
}

} // namespace

class TestPrompter : public QObject
{
    Q_OBJECT
private slots:
    void boxesShowNamesAsTheyAre_data();
    void boxesShowNamesAsTheyAre();
    void openDialogStartsWhereAFolderIs_data();
    void openDialogStartsWhereAFolderIs();
    void boxesFitTheScreen_data();
    void boxesFitTheScreen();
};

void TestPrompter::boxesShowNamesAsTheyAre_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");

    // A plain text keeps its name and its line break.
    const QString plain = QStringLiteral("Failed to unset the PIN on \"%1\":\nRequest timed out").arg(MarkupName);
    QTest::newRow("plain message") << "message" << plain << int(Qt::PlainText) << plain;
    QTest::newRow("plain confirm") << "confirm" << plain << int(Qt::PlainText) << plain;
    QTest::newRow("plain button texts") << "buttonTexts" << plain << int(Qt::PlainText) << plain;
    // A rich text with the name escaped in it.
    const QString rich = QStringLiteral("Erase all Custom Controllers on %1? Don't forget to <b>turn off all input "
                                        "signals</b>.")
                             .arg(MarkupName.toHtmlEscaped());
    const QString richShown = QStringLiteral("Erase all Custom Controllers on %1? Don't forget to turn off all input "
                                             "signals.")
                                  .arg(MarkupName);
    QTest::newRow("rich message") << "message" << rich << int(Qt::RichText) << richShown;
    QTest::newRow("rich confirm") << "confirm" << rich << int(Qt::RichText) << richShown;
    QTest::newRow("rich button texts") << "buttonTexts" << rich << int(Qt::RichText) << richShown;
}

void TestPrompter::boxesShowNamesAsTheyAre()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(QString, shown);
    const auto textFormat = Qt::TextFormat(format);

    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    PxaGui::WidgetPrompter prompter;

    bool seen = false;
    const QString shot = QStringLiteral("prompter_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    const auto inspect = [&](QMessageBox *box) {
        seen = true;
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), textFormat);
        QCOMPARE(shownText(label), shown);
        QVERIFY(label->grab().save(screenshotPath(shot + QStringLiteral("_text"))));
        QVERIFY(box->grab().save(screenshotPath(shot)));
    };

    if (kind == QLatin1String("message")) {
        answerNextBox(inspect, [](QMessageBox *box) { return standard(box, QMessageBox::Ok); });
        QCOMPARE(prompter.message(&parent, QMessageBox::Warning, QStringLiteral("Box"), text,
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, textFormat),
                 QMessageBox::Ok);
    } else if (kind == QLatin1String("confirm")) {
        answerNextBox(inspect, [](QMessageBox *box) -> QAbstractButton * {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QLatin1String("Erase"))
                    return button;
            }
            return nullptr;
        });
        QVERIFY(prompter.confirm(&parent, QMessageBox::Question, QStringLiteral("Box"), text,
                                 QStringLiteral("Erase"), textFormat));
    } else {
        answerNextBox(inspect, [](QMessageBox *box) { return standard(box, QMessageBox::Yes); });
        QCOMPARE(prompter.messageWithButtonTexts(&parent, QMessageBox::Question, QStringLiteral("Box"), text,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                                 {{QMessageBox::Yes, QStringLiteral("Yes, Please")}}, textFormat),
                 QMessageBox::Yes);
    }
    QVERIFY(seen);
}

// An open dialog starts in the folder it is given, or the nearest one above
// it when that is missing (a new user's "Documents"), with nothing in its
// file name field; a file that exists is offered by its name.
void TestPrompter::openDialogStartsWhereAFolderIs_data()
{
    QTest::addColumn<QString>("given"); // relative to a temporary folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "Documents" << "" << "";
    QTest::newRow("missing folder in a missing folder") << "home/Documents" << "" << "";
    QTest::newRow("folder") << "projects" << "projects" << "";
    QTest::newRow("file") << "projects/a.hyd" << "projects" << "a.hyd";
}

void TestPrompter::openDialogStartsWhereAFolderIs()
{
    QFETCH(QString, given);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("projects")));
    QFile file(root.filePath(QStringLiteral("projects/a.hyd")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The font and scale of a desktop at 125 %.
    const LabelFit::ScaleGuard scaled(1.25);
    PxaGui::WidgetPrompter prompter;
    bool seen = false;
    whenDialogShows<QFileDialog>([&](QFileDialog *dialog) {
        seen = true;
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        QCOMPARE(nameEdit->text(), name);
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(root.filePath(folder)).canonicalPath());
        // Its places, file types and folder show whole at the desktop's 125 %.
        // The file model learns the files' types and sizes in its own
        // thread, after the dialog shows: the columns follow when it has.
        LabelFit::settle(dialog);
        QStringList cut;
        QTest::qWaitFor(
            [&] {
                cut = LabelFit::cutItems(dialog) + LabelFit::cutControls(dialog);
                return cut.isEmpty();
            },
            20000);
        QVERIFY(dialog->grab().save(
            screenshotPath(QStringLiteral("prompter_open_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')))));
        dialog->reject();
        VERIFY_NOTHING_CUT(cut);
    });
    QCOMPARE(prompter.openFileName(nullptr, QStringLiteral("Load Project"), root.filePath(given),
                                   QStringLiteral("Projects (*.hyd)"), nullptr),
             QString());
    QVERIFY(seen);
}

void TestPrompter::boxesFitTheScreen_data()
{
    HalcyraTest::addWindowScreenRows({"message", "message with details", "confirmation", "button texts", "open file",
                                      "save file", "colour"});
}

// Every box and dialog the prompter shows, over a window with the
// application's style, fits a laptop screen of 1366 x 768 at 125 % with its
// buttons on the screen and its texts whole (and a full HD screen at 100 %).
void TestPrompter::boxesFitTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("Stage Monitors 2026.hyd")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(106 * 1024, '\0')) == 106 * 1024);
    file.close();
    QWidget parent;
    parent.resize(400, 300);
    HalcyraTest::ScreenFitRow::show(&parent, HalcyraTest::ProgramStyle::Application);
    PxaGui::WidgetPrompter prompter;
    const QString text =
        QStringLiteral("Failed to save the project \"%1\":\nThe folder cannot be written to. Choose another folder "
                       "or check its permissions, then save again.")
            .arg(file.fileName());
    const QString name = QStringLiteral("prompter_") + QString(window).replace(QLatin1Char(' '), QLatin1Char('_'));
    bool checked = false;
    whenDialogShows<QDialog>([&](QDialog *dialog) {
        checked = true;
        if (QTest::qWaitForWindowExposed(dialog))
            row.verifyOnScreen(dialog, name, HalcyraTest::Texts::LabelsAndTableTitles);
        dialog->reject();
    });
    const QString title = QStringLiteral("Save Project");
    if (window == QLatin1String("message")) {
        prompter.message(&parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
    } else if (window == QLatin1String("message with details")) {
        prompter.messageWithDetails(&parent, QMessageBox::Critical, title, text,
                                    QStringLiteral("QSaveFile::commit: Permission denied"), QMessageBox::Ok,
                                    QMessageBox::Ok);
    } else if (window == QLatin1String("confirmation")) {
        prompter.confirm(&parent, QMessageBox::Question, title, text, QStringLiteral("Save to Another Folder"));
    } else if (window == QLatin1String("button texts")) {
        prompter.messageWithButtonTexts(&parent, QMessageBox::Question, title, text,
                                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                        QMessageBox::Save, {{QMessageBox::Discard, QStringLiteral("Close Without Saving")}});
    } else if (window == QLatin1String("open file")) {
        prompter.openFileName(&parent, QStringLiteral("Load Project"), root.path(), QStringLiteral("Projects (*.hyd)"),
                              nullptr);
    } else if (window == QLatin1String("save file")) {
        prompter.saveFileName(&parent, title, file.fileName(), QStringLiteral("Projects (*.hyd)"), nullptr);
    } else {
        prompter.pickColour(&parent, QColor(88, 176, 52), QStringLiteral("Colour of the Listener Area"));
    }
    QVERIFY2(checked, qPrintable(window));
}

HALCYRA_WIDGET_TEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
