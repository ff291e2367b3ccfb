// A scenario-tool session as a process of its own, for the tests that restart
// and kill it: the manager window of the program's services over the user's
// folders, its "System" module opened, then the steps of the command line,
// one per event-loop turn. Boxes and save dialogs are answered from the
// command line and written to standard output, as is every title asked for.
//
//   scenariosession [--answers=Save,Discard,...] [--save-as=path] step...
//   steps: rename:<name>  type:<name> (typed into a name field, then Ctrl+S)
//          open:<path>  save  saveas  new  title  hold (waits to be killed)  quit

#include <QApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QTabWidget>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cstdio>
#include <memory>

#include "common/prompt/prompter.h"
#include "common/style/applicationstyle.h"
#include "manager/window/managerservices.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "scenario/window/zorsystemwindow.h"

namespace {

void sessionOut(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class SessionPrompter : public PxaGui::Prompter
{
public:
    QList<QMessageBox::StandardButton> answers;
    QString saveAs;

    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat) override
    {
        sessionOut(QStringLiteral("BOX:%1|%2").arg(title, text));
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &, QString *) override
    {
        sessionOut(QStringLiteral("SAVEDIALOG:%1").arg(caption));
        return saveAs;
    }
};

QMessageBox::StandardButton sessionButton(const QString &name)
{
    if (name == QLatin1String("Save"))
        return QMessageBox::Save;
    if (name == QLatin1String("Discard"))
        return QMessageBox::Discard;
    if (name == QLatin1String("Ok"))
        return QMessageBox::Ok;
    return QMessageBox::Cancel;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    Pxl::ScenarioModelRegistry::useScenarioObjects();
    Pxl::Simulation::registerMaker();

    auto prompter = std::make_unique<SessionPrompter>();
    SessionPrompter *answers = prompter.get();
    PxaGui::Prompter::install(std::move(prompter));
    QStringList steps;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--answers="))) {
            for (const QString &name : argument.mid(10).split(QLatin1Char(','), Qt::SkipEmptyParts))
                answers->answers << sessionButton(name);
        } else if (argument.startsWith(QLatin1String("--save-as="))) {
            answers->saveAs = argument.mid(10);
        } else {
            steps << argument;
        }
    }

    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    ZorManagerWindow manager(ManagerServices::forApplication(&registry, 16, QHostAddress(QHostAddress::LocalHost)));
    manager.openSystemWindow();
    ZorSystemWindow *window = manager.systemWindow();
    if (!window) {
        sessionOut(QStringLiteral("NOWINDOW"));
        return 2;
    }
    Pxl::ScenarioDbManager *scenario = manager.scenarioState();
    SystemProjectManagementUI *project = window->projectManagement();
    // The scenario editor's name field; without the editor, a field bound as
    // an object's header binds its name: written when the field is left.
    auto *nameEdit = window->editorTabs()->widget(0)->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    if (!nameEdit) {
        nameEdit = new QLineEdit(window->editorTabs()->widget(0));
        nameEdit->setObjectName(QStringLiteral("sessionNameEdit"));
        QObject::connect(nameEdit, &QLineEdit::editingFinished, nameEdit, [scenario, nameEdit] {
            scenario->scenario()->setValue(QStringLiteral("name"), nameEdit->text());
        });
        (new QVBoxLayout(window->editorTabs()->widget(0)))->addWidget(nameEdit);
    }

    int next = 0;
    std::function<void()> runNext;
    runNext = [&] {
        if (next >= steps.size())
            return;
        const QString step = steps.at(next++);
        if (step.startsWith(QLatin1String("rename:"))) {
            scenario->scenario()->setValue(QStringLiteral("name"), step.mid(7));
        } else if (step.startsWith(QLatin1String("type:"))) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window))
                qWarning("The scenario window did not become active");
            nameEdit->setFocus();
            nameEdit->clear();
            QTest::keyClicks(nameEdit, step.mid(5));
            QTest::keyClick(nameEdit, Qt::Key_S, Qt::ControlModifier);
        } else if (step.startsWith(QLatin1String("open:"))) {
            project->openProjectFile(step.mid(5), false);
        } else if (step == QLatin1String("save")) {
            project->saveProject();
        } else if (step == QLatin1String("saveas")) {
            project->saveProjectAs();
        } else if (step == QLatin1String("new")) {
            sessionOut(QStringLiteral("NEW:%1").arg(project->newProject() ? 1 : 0));
        } else if (step == QLatin1String("title")) {
            sessionOut(QStringLiteral("TITLE:%1").arg(window->windowTitle()));
        } else if (step == QLatin1String("name")) {
            sessionOut(QStringLiteral("NAME:%1").arg(scenario->scenario()->value(QStringLiteral("name")).toString()));
        } else if (step == QLatin1String("hold")) {
            sessionOut(QStringLiteral("HOLDING"));
            return;
        } else if (step == QLatin1String("quit")) {
            manager.deviceManager()->onAboutToQuit();
            QCoreApplication::quit();
            return;
        }
        QTimer::singleShot(0, &app, runNext);
    };
    QTimer::singleShot(0, &app, runNext);
    return app.exec();
}
