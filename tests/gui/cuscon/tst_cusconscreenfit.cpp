/*
 * Opens the controller's creator, preview and device replacement windows, one per data row, and
 * hands the shown window to the row's on-screen check. The row's window text picks the branch,
 * tells the creator branch how far to drive the window, and names the result. The creator rows
 * build on each other, from the bare window through an added gain control to the install question.
 * The other two windows share a small model with one gain control.
 */
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "cuscon/editors/cusconreplacedevicedialog.h"
#include "cuscon/editors/previewwindow.h"
#include "cuscon/submission/cuscondefinitionsubmitdialog.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cuscontypes.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/cuscon/creatorrig.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/virtualcuscon.h"
#include "support/recordingprompter.h"
#include "support/screenfitrow.h"
#include "support/widgettestmain.h"

// The custom controller's creator and the dialogs it opens fit a laptop
// screen of 1366 x 768 at 125 % with their buttons on the screen (and a full
// HD screen at 100 %), over two demo amplifiers.
class TestCusConScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initApplicationStyle(QString()); }

    void windowsFitTheScreen_data()
    {
        HalcyraTest::addWindowScreenRows({"creator", "creator with a gain", "creator asking to install", "preview",
                                          "replace device"});
    }

    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        const HalcyraTest::ScreenFitRow row;
        RecordingPrompterGuard prompter;
        CreatorRig rig;
        QVERIFY(rig.routeAmp2(rig.amp2a(), {0, 1}));
        // The manager window's style, which it gives the creator.
        QWidget manager;
        // Child widgets take over the parent's style sheet even when they are windows of their
        // own, so the manager is styled without ever being shown.
        manager.setStyleSheet(loadApplicationStyle(&manager));
        // For example, "creator with a gain" becomes "cuscon_creator_with_a_gain".
        const QString name = QStringLiteral("cuscon_") + window.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        if (window.startsWith(QLatin1String("creator"))) {
            CusConCreatorWindow creator(rig.deviceManager.get(), rig.manager.get(), rig.registry.get(), &manager);
            // A widget with a parent can only stand on its own with this flag, and the parent here
            // is not shown. It is set before show(), because changing the flag hides the widget.
            creator.setWindowFlag(Qt::Window);
            creator.show();
            QVERIFY(QTest::qWaitForWindowExposed(&creator));
            if (window != QLatin1String("creator")) {
                // A gain control: its connections and their buttons show.
                auto *type = creator.findChild<QComboBox *>(QStringLiteral("controlTypeBox"));
                auto *add = creator.findChild<QPushButton *>(QStringLiteral("addControlButton"));
                QVERIFY(type && add);
                // Works only while the box lists its entries in the order of the enum's values.
                type->setCurrentIndex(Pxa::Gain);
                QTest::mouseClick(add, Qt::LeftButton);
                auto *stack = creator.findChild<QStackedWidget *>(QStringLiteral("controlDefinitionStack"));
                QVERIFY(stack && stack->currentWidget());
                auto *addAll = stack->currentWidget()->findChild<QPushButton *>(QStringLiteral("addAllButton"));
                QVERIFY(addAll);
                // A click on a disabled button does nothing, so the next step depends on this
                // wait.
                QTRY_VERIFY(addAll->isEnabled());
            }
            if (window == QLatin1String("creator asking to install")) {
                // Connected everywhere and "Create Controller": the question
                // over the creator.
                auto *stack = creator.findChild<QStackedWidget *>(QStringLiteral("controlDefinitionStack"));
                QTest::mouseClick(stack->currentWidget()->findChild<QPushButton *>(QStringLiteral("addAllButton")),
                                  Qt::LeftButton);
                auto *ok = creator.findChild<QPushButton *>(QStringLiteral("okButton"));
                QVERIFY(ok);
                QTRY_VERIFY(ok->isEnabled());
                QTest::mouseClick(ok, Qt::LeftButton);
                QTRY_COMPARE(creator.submitDialog()->currentStateName(), QStringLiteral("query"));
            }
            row.verifyOnScreen(&creator, name, HalcyraTest::Texts::LabelsAndTableTitles);
            return;
        }
        Pxl::Cus::DefinitionModel model(rig.deviceManager.get(), rig.manager.get());
        Pxa::CusConCtlDefinition gain;
        gain.name = "Gain";
        gain.type = Pxa::Gain;
        Pxa::CusConConnection connection;
        connection.deviceUniqueId = rig.amp2a()->uniqueId();
        connection.address = Pxa::inputAddress(0);
        gain.connections = {connection};
        model.addControl(gain);
        Pxl::Cus::VirtualCusCon preview(&model);
        // Declared after the manager, the model and the preview, so the window is destroyed before
        // the things it was given pointers to.
        std::unique_ptr<QWidget> shown;
        // Any name other than "preview" ends up at the replace dialog, so a new row needs a branch
        // of its own.
        if (window == "preview")
            shown = std::make_unique<CusConUI::PreviewWindow>(&preview, rig.registry.get(), &manager);
        else
            shown = std::make_unique<CusConReplaceDeviceDialog>(&model, &manager);
        shown->setWindowFlag(Qt::Window);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        row.verifyOnScreen(shown.get(), name, HalcyraTest::Texts::LabelsAndTableTitles);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestCusConScreenFit)
#include "tst_cusconscreenfit.moc"
