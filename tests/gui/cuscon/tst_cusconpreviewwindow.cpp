/*
 * Opens the preview window on a controller with one gain control and checks its title and panel
 * width. It then adds a control to the underlying model and expects the window to close by itself,
 * since its panel was built for the old design.
 */
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "cuscon/controls/tabwidget.h"
#include "cuscon/editors/previewwindow.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/cuscon/creatorrig.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/virtualcuscon.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

class TestCusConPreviewWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showsThePanelAndClosesOnDesignChange();
};

void TestCusConPreviewWindow::initTestCase()
{
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

void TestCusConPreviewWindow::showsThePanelAndClosesOnDesignChange()
{
    CreatorRig rig;
    // Routed before the model is built; the gain control below connects to input 0.
    QVERIFY(rig.routeAmp2(rig.amp2a(), {0, 1}));
    Pxl::Cus::DefinitionModel model(rig.deviceManager.get(), rig.manager.get());
    Pxa::CusConCtlDefinition gain;
    gain.name = "Gain";
    gain.type = Pxa::Gain;
    Pxa::CusConConnection c;
    c.deviceUniqueId = rig.amp2a()->uniqueId();
    c.address = Pxa::inputAddress(0);
    gain.connections = {c};
    model.addControl(gain);
    Pxl::Cus::VirtualCusCon preview(&model);

    // Declared last, so it is destroyed before the preview, the model and the rig it refers to.
    CusConUI::PreviewWindow window(&preview, rig.registry.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Controller Preview / Initial Value Editor"));
    QVERIFY(window.panel()->width() >= 300 && window.panel()->width() <= 500);
    SAVE_SCREENSHOT(&window, QStringLiteral("cusconpreviewwindow"));

    // Another control: the panel no longer matches, so the window goes.
    Pxa::CusConCtlDefinition mute;
    mute.name = "Mute";
    mute.type = Pxa::Mute;
    model.addControl(mute);
    // Polled, because the window may close only once the event loop runs.
    QTRY_VERIFY(!window.isVisible());
}

HALCYRA_WIDGET_TEST_MAIN(TestCusConPreviewWindow)
#include "tst_cusconpreviewwindow.moc"
