#include <QLabel>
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
    void styleSheetsColourTheirWidgets_data();
    void styleSheetsColourTheirWidgets();
    void designerWindowSheetIsLaidOutByRule();
    void exportHeadersKeepTheirTextsUnderALaterTranslation();
    void pagePatternsParse();
};

void TestWindowTables::styleSheetsColourTheirWidgets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("label");
    QTest::addColumn<bool>("foreground");
    QTest::addColumn<QColor>("colour");
    // The colours of the designer's overlays, labels and accent texts.
    QTest::newRow("overlay: background") << WindowStyleSheets::overlay() << false << false << QColor(51, 43, 31, 180);
    QTest::newRow("overlay: its labels' text") << WindowStyleSheets::overlay() << true << true
                                               << QColor(242, 240, 237);
    QTest::newRow("overlay: its labels' background")
        << WindowStyleSheets::overlay() << true << false << QColor(Qt::transparent);
    QTest::newRow("dark label: background") << WindowStyleSheets::darkLabel() << true << false
                                            << QColor(0, 0, 0, qRound(0.8 * 255));
    QTest::newRow("dark label: text") << WindowStyleSheets::darkLabel() << true << true << QColor(232, 249, 255);
    QTest::newRow("accent text") << WindowStyleSheets::accentText() << true << true << QColor(170, 0, 90);
}

void TestWindowTables::styleSheetsColourTheirWidgets()
{
    QFETCH(QString, sheet);
    QFETCH(bool, label);
    QFETCH(bool, foreground);
    QFETCH(QColor, colour);

    // The sheet on a widget, or on the parent of a label (a label takes the
    // sheet's label rule, or its widget rule without one).
    QWidget holder;
    QWidget *shown = &holder;
    if (label)
        shown = new QLabel(QStringLiteral("Recomputing Graphs..."), &holder);
    if (label && !sheet.contains(QLatin1String("QLabel")))
        shown->setStyleSheet(sheet);
    else
        holder.setStyleSheet(sheet);
    shown->ensurePolished();
    const QPalette::ColorRole role = foreground ? shown->foregroundRole() : shown->backgroundRole();
    QCOMPARE(shown->palette().color(role), colour);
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
