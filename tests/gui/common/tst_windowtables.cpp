#include <QTranslator>
#include <QtTest/QtTest>

#include "common/tables/designerpatterns.h"
#include "common/tables/filetypes.h"
#include "common/tables/windowstylesheets.h"
#include "support/widgettestmain.h"

using namespace PxaGui;

namespace {

// Translates every text, so that a text that is translated now shows it.
class ShoutingTranslator : public QTranslator
{
public:
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QString::fromUtf8(sourceText).toUpper();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestWindowTables : public QObject
{
    Q_OBJECT

private slots:
    void styleSheetsAreShippedVerbatim_data();
    void styleSheetsAreShippedVerbatim();
    void designerWindowSheetIsLaidOutByRule();
    void exportHeadersKeepTheirTextsUnderALaterTranslation();
    void pagePatternsParse();
};

void TestWindowTables::styleSheetsAreShippedVerbatim_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("text");
    QTest::newRow("overlay") << WindowStyleSheets::overlay()
                             << "QWidget {background: rgba(51,43,31,180);border-radius: 2;}QLabel {color: rgb(242, 240, "
                                "237);background: transparent;}";
    QTest::newRow("dark label") << WindowStyleSheets::darkLabel()
                                << "background-color: rgba(0, 0, 0, 0.8);color: rgb(232, 249, 255);border-radius: "
                                   "2;padding: 2px;";
    QTest::newRow("table hover") << WindowStyleSheets::tableHover()
                                 << "QTableView::item:hover { border: 1px solid rgb(202, 206, 235); margin: "
                                    "0;}QTableView::item { border: 1px solid rgba(0,0,0,0); margin: 0;}";
    QTest::newRow("progress yellow") << WindowStyleSheets::progressYellow()
                                     << "QProgressBar { text-align: center;} QProgressBar::chunk {               "
                                        "background-color: rgba(243, 243, 35, 0.85);               margin: 2px;}";
    QTest::newRow("progress blue") << WindowStyleSheets::progressBlue()
                                   << "QProgressBar { text-align: center;} QProgressBar::chunk {               "
                                      "background-color: rgba(69, 130, 230, 0.65);               margin: 2px;}";
    QTest::newRow("progress red") << WindowStyleSheets::progressRed()
                                  << "QProgressBar { text-align: center;} QProgressBar::chunk {               "
                                     "background-color: rgba(243, 35, 35, 0.95);               margin: 2px;}";
    QTest::newRow("accent text") << WindowStyleSheets::accentText() << "\n\t\tcolor: rgb(170, 0, 90);\n";
}

void TestWindowTables::styleSheetsAreShippedVerbatim()
{
    QFETCH(QString, sheet);
    QFETCH(QString, text);
    QCOMPARE(sheet, text);
}

void TestWindowTables::designerWindowSheetIsLaidOutByRule()
{
    const QString sheet = WindowStyleSheets::designerWindow();
    QVERIFY(sheet.startsWith(QStringLiteral("\n\tQTableView QCheckBox {\n\t\tspacing: 0;\n\t}\n")));
    QVERIFY(sheet.endsWith(QStringLiteral("\n\tAccordeonWidgetItem > QPushButton:checked {\n"
                                          "\t\tbackground-color: #fdfdfd;\n\t}\n")));
    QVERIFY(sheet.contains(QStringLiteral("\n\tQAbstractSpinBox[isRangeViolated=\"true\"] {\n"
                                          "\t\tbackground-color: rgba(243, 243, 35, 0.85);\n\t\theight: 18px;\n\t}\n")));
    QCOMPARE(sheet.count(QLatin1Char('{')), 13);
}

void TestWindowTables::exportHeadersKeepTheirTextsUnderALaterTranslation()
{
    ShoutingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(QCoreApplication::translate("CurveExport", "Frequency"), QStringLiteral("FREQUENCY"));
    QCOMPARE(FileTypes::pressurePhaseExportHeader(),
             (QStringList{"Frequency", "Magnitude [Pa]", QString::fromUtf8("Phase [\u00b0]")}));
    QCOMPARE(FileTypes::levelPhaseExportHeader(),
             (QStringList{"Frequency", "Magnitude [dB]", QString::fromUtf8("Phase [\u00b0]")}));
    QCOMPARE(FileTypes::complexExportHeader(), (QStringList{"Frequency", "Real [Pa]", "Imag [Pa]"}));
    QCoreApplication::removeTranslator(&translator);
}

void TestWindowTables::pagePatternsParse()
{
    // Every pattern text reads; the counts are those of the pages' lists.
    QCOMPARE(DesignerPatterns::basicPagePatterns().values.size(), 4);
    QCOMPARE(DesignerPatterns::basicPagePatterns().items.size(), 1);
    QCOMPARE(DesignerPatterns::crossoverPagePatterns().values.size(), 19);
    QCOMPARE(DesignerPatterns::limiterPagePatterns().items.size(), 4);
    QCOMPARE(DesignerPatterns::inputPagePatterns().values.size(), 4);
    QVERIFY(DesignerPatterns::inputTypePattern().matches(Pxa::TIAddr::fromString("/device/input[3]/inputtype")));
    QVERIFY(DesignerPatterns::basicPagePatterns().items.matches(Pxa::TIAddr::fromString("/device/output[1]/eq[2]")));
    QCOMPARE(DesignerPatterns::firAddress().toString(), QStringLiteral("/device[0]/input[0]/fir[0]"));
}

HALCYRA_WIDGET_TEST_MAIN(TestWindowTables)
#include "tst_windowtables.moc"
