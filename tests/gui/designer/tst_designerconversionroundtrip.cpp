#include <QObject>
#include <QString>
#include <QtTest>

#include "designerroundtrip.h"
#include "pxl/core/metatypes.h"
#include "support/screenroom.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

// The demo, saved and converted to each other device type that its presets
// can be converted to, survives File > Save Project and File > Open Project
// (designerroundtrip.h).
class TestDesignerConversionRoundTrip : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void init() { useEmptyTestSettings(QStringLiteral("TestDesignerConversionRoundTrip")); }

    void convertedDemoSurvivesSaveAndOpen_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < roundTripConversionRows().size(); ++i)
            QTest::newRow(roundTripConversionRows().at(i).name) << i;
    }

    void convertedDemoSurvivesSaveAndOpen()
    {
        QFETCH(int, row);
        roundTripEditSaveAndOpen(roundTripConversionRows().at(row));
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDesignerConversionRoundTrip)
#include "tst_designerconversionroundtrip.moc"
