// The HTML reports of a beam preset's output channel against a speaker
// definition: bullet lines with units, bold differences with the expected
// value, value-list parameters as text, active children only, and limiter
// counts that differ from the definition.
#include <QtTest>

#include <cmath>
#include <memory>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/registry/dcruniversal.h"
#include "scenario/editors/parameterreports.h"
#include "support/widgettestmain.h"

using Band = Pxl::SpeakerComponentDescription::Limiter::Band;
using RmsBand = Pxl::SpeakerComponentDescription::Limiter::RmsBand;

// Checks the text of the reports by writing values into the tree of a beam preset, calling the
// free report functions on an output item and comparing the HTML they return, whole or in parts.
// The registry is made once and serves the whole run, while Qt Test calls init() before each test
// function and each data row, so a test starts from a new preset and may change its tree freely.
// The tests share nothing but these two objects and need no order among themselves. Expected texts
// are literals, except where a default or a value-list text is read back from the tree.
class TestParameterReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fuzzyEquality_data();
    void fuzzyEquality();
    void parameterLines_data();
    void parameterLines();
    void activeChildrenOnly();
    void childListsValuesOnly();
    void peakLimitersAgainstTheDefinition();
    void rmsLimitersAndTheirEqs();

private:
    // Output 0 of a fresh beam preset; its limiters start inactive.
    Pxa::TreeItem *output() const { return m_preset->deviceItem()->child(QStringLiteral("output")); }
    // Returns void because a failed QVERIFY leaves through a plain return: the failure is recorded
    // for the running test, but only this helper ends there.
    void activate(Pxa::TreeItem *item, bool on = true) { QVERIFY(item->setChildValue(QStringLiteral("active"), on)); }

    // Declared before the preset: members are destroyed in reverse order, so the preset goes
    // before the registry that created it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxa::DPreset> m_preset;
};

void TestParameterReports::initTestCase()
{
    // The ":/" prefix names Qt's resource system, so the directory does not depend on a folder on
    // the test machine.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestParameterReports::init()
{
    // The unique_ptr takes over the new preset and deletes the one of the previous row, so item
    // pointers from output() must not be kept from one test to the next.
    m_preset.reset(m_registry->createPreset(252));
    QVERIFY(m_preset);
    // Later tests use output() without a null check and rely on this.
    QVERIFY(m_preset->deviceItem()->childCount(QStringLiteral("output")) >= 1);
}

void TestParameterReports::fuzzyEquality_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    // The gap is 1e-13, about 1.7e-14 of the value, against about 1.7e-3 in the next row.
    QTest::newRow("within 1e-12") << 6.0 << 6.0000000000001 << true;
    QTest::newRow("a hundredth off") << 6.0 << 6.01 << false;
    // Zero needs rows of its own: 0 equals 0, yet 1e-20 must differ from it in either order, so a
    // fixed absolute tolerance such as 1e-12 would fail the next two rows.
    QTest::newRow("two zeros") << 0.0 << 0.0 << true;
    QTest::newRow("zero against tiny") << 0.0 << 1e-20 << false;
    QTest::newRow("tiny against zero") << 1e-20 << 0.0 << false;
    QTest::newRow("signs differ") << -1.0 << 1.0 << false;
    QTest::newRow("negative equal") << -2.5 << -2.5 << true;
}

void TestParameterReports::fuzzyEquality()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    QCOMPARE(isFuzzyEqualToDefinition(a, b), equal);
}

void TestParameterReports::parameterLines_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("hasExpected");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("line");
    // The expected 0.0 must be ignored here; if it were compared, 8 against 0 would turn the line
    // bold.
    QTest::newRow("no expectation") << "impedance" << 8.0 << false << 0.0 << "impedance: 8 Ohm";
    QTest::newRow("equal within tolerance") << "maxv" << 6.0 << true << 6.0000000000001 << "maxv: 6 V (RMS)";
    QTest::newRow("different") << "maxv" << 6.0 << true << 6.01 << "<b>maxv: 6 (~6.01) V (RMS)</b>";
    QTest::newRow("zero against zero") << "maxv" << 0.0 << true << 0.0 << "maxv: 0 V (RMS)";
    QTest::newRow("zero against tiny") << "maxv" << 0.0 << true << 1e-20 << "<b>maxv: 0 (~1e-20) V (RMS)</b>";
    // An expectation is given, but a missing child has no value to compare: the line shows a plain
    // dash and no bold text.
    QTest::newRow("missing child") << "no-such-tag" << 0.0 << true << 1.0 << "no-such-tag: -";
}

void TestParameterReports::parameterLines()
{
    QFETCH(QString, tag);
    QFETCH(double, stored);
    QFETCH(bool, hasExpected);
    QFETCH(double, expected);
    QFETCH(QString, line);
    // The row with the missing tag has nothing to store. For the others the value is read back
    // first, so that a value changed by the tree is not blamed on the report.
    if (output()->hasChild(tag)) {
        QVERIFY(output()->setChildValue(tag, stored));
        QCOMPARE(output()->childValue(tag).toDouble(), stored);
    }
    // QLatin1String only points at its characters, so this array has to live until the report is
    // built.
    const QByteArray name = tag.toLatin1();
    const QString html = parameterReport(output(), {{QLatin1String(name), expected, hasExpected}});
    QCOMPARE(html, QStringLiteral("<ul><li>%1</li></ul>").arg(line));
}

void TestParameterReports::activeChildrenOnly()
{
    Pxa::TreeItem *item = output();
    const QList<Pxa::TreeItem *> peaks = item->children(QStringLiteral("band-peaklimiter"));
    QCOMPARE(peaks.size(), 2);
    QVERIFY(activeChildren(item, QStringLiteral("band-peaklimiter")).isEmpty());
    // Activating the second rather than the first shows that the choice goes by the flag and not
    // by position.
    activate(peaks[1]);
    QCOMPARE(activeChildren(item, QStringLiteral("band-peaklimiter")), QList<const Pxa::TreeItem *>{peaks[1]});
    // Inactive limiters are neither listed nor counted against the definition.
    const QString html = peakLimiterReport(item, QStringLiteral("band-peaklimiter"), PeakLimiterRecords{Band{}},
                                           {QLatin1String("powerthreshold")});
    // One active limiter meets one record. Counting both children would give 2 against 1 and bring
    // up the mismatch heading.
    QVERIFY(!html.contains(QStringLiteral("Size mismatch!")));
    QCOMPARE(html.count(QStringLiteral("<h4>Lim #")), 1);
    // A child without "active" of its own is not active.
    QVERIFY(activeChildren(item, QStringLiteral("impedance")).isEmpty());
}

void TestParameterReports::childListsValuesOnly()
{
    Pxa::TreeItem *item = output();
    // With no active eq the result is an empty string, without a heading or an empty list.
    QVERIFY(childReport(item, QStringLiteral("eq"), {QLatin1String("frequency")}).isEmpty());
    // Three items with the middle one left inactive: the third is then headed "eq #2", as the
    // numbers count the listed children and not their places in the tree.
    item->setChildCount(QStringLiteral("eq"), 3);
    const QList<Pxa::TreeItem *> eqs = item->children(QStringLiteral("eq"));
    activate(eqs[0]);
    activate(eqs[2]);
    QVERIFY(eqs[0]->setChildValue(QStringLiteral("frequency"), 250.0));
    QVERIFY(eqs[2]->setChildValue(QStringLiteral("frequency"), 4000.0));
    QVERIFY(eqs[2]->setChildValue(QStringLiteral("eqtype"), 1));
    // The text is taken from the item, so the test does not depend on its wording; the check for
    // emptiness keeps the comparison below meaningful.
    const QString eqTypeText = eqs[2]->child(QStringLiteral("eqtype"))->valueToString();
    QVERIFY(!eqTypeText.isEmpty());
    const QString html =
        childReport(item, QStringLiteral("eq"), {QLatin1String("eqtype"), QLatin1String("frequency")});
    const QString eqType0 = eqs[0]->child(QStringLiteral("eqtype"))->valueToString();
    QCOMPARE(html, QStringLiteral("<h4>eq #1</h4><ul><li>eqtype: %1</li><li>frequency: 250 Hz</li></ul>"
                                  "<h4>eq #2</h4><ul><li>eqtype: %2</li><li>frequency: 4000 Hz</li></ul>")
                       .arg(eqType0.toHtmlEscaped(), eqTypeText.toHtmlEscaped()));
}

void TestParameterReports::peakLimitersAgainstTheDefinition()
{
    Pxa::TreeItem *item = output();
    item->setChildCount(QStringLiteral("band-peaklimiter"), 2);
    // A third peak limiter next to the two of the tree's layout, so that
    // three active ones meet two described ones.
    const QList<Pxa::TreeItem *> before = item->children(QStringLiteral("band-peaklimiter"));
    Pxa::TreeItem *third = before[1]->clone();
    item->insertChild(third, nullptr);
    // Read again after the insertion, because the earlier list still holds two items.
    const QList<Pxa::TreeItem *> peaks = item->children(QStringLiteral("band-peaklimiter"));
    QCOMPARE(peaks.size(), 3);
    // The first two are equal on purpose, so only the definition tells them apart: 6 against
    // 6.0000000000001 stays plain, 6 against 6.01 turns bold. The 42 has no record to meet.
    const double thresholds[] = {6.0, 6.0, 42.0};
    for (int i = 0; i < 3; ++i) {
        activate(peaks[i]);
        QVERIFY(peaks[i]->setChildValue(QStringLiteral("powerthreshold"), thresholds[i]));
    }
    PeakLimiterRecords definition(2);
    definition[0].powerThreshold = 6.0000000000001;
    definition[1].powerThreshold = 6.01;
    const QString html =
        peakLimiterReport(item, QStringLiteral("band-peaklimiter"), definition, {QLatin1String("powerthreshold")});
    // A mismatch does not cut the report short: the heading comes first, then all three limiters
    // follow, the third without an expectation.
    QCOMPARE(html, QStringLiteral("<h3>Size mismatch!</h3><p>DSD: 2, Preset: 3</p>"
                                  "<h4>Lim #1</h4><ul><li>powerthreshold: 6 W</li></ul>"
                                  "<h4>Lim #2</h4><ul><li><b>powerthreshold: 6 (~6.01) W</b></li></ul>"
                                  "<h4>Lim #3</h4><ul><li>powerthreshold: 42 W</li></ul>"));
    // Names outside the record type's own get no expectation.
    const ParameterChecks checks =
        peakLimiterChecks({QLatin1String("powerthreshold"), QLatin1String("timeconstant")}, definition, 1);
    // One check per name, in the order given. The last argument is the record's index from zero,
    // so 1 picks the 6.01.
    QCOMPARE(checks.size(), size_t(2));
    QVERIFY(checks[0].hasExpected);
    QCOMPARE(checks[0].expected, 6.01);
    QVERIFY(!checks[1].hasExpected);
    // Index 2 lies past the two records and must give a check without an expectation.
    QVERIFY(!peakLimiterChecks({QLatin1String("powerthreshold")}, definition, 2)[0].hasExpected);
}

void TestParameterReports::rmsLimitersAndTheirEqs()
{
    Pxa::TreeItem *item = output();
    Pxa::TreeItem *rms = item->child(QStringLiteral("band-rmslimiter"));
    QVERIFY(rms);
    activate(rms);
    QVERIFY(rms->setChildValue(QStringLiteral("powerthreshold"), 50.0));
    QVERIFY(rms->setChildValue(QStringLiteral("timeconstant"), 3));
    // Two EQs here against one in the definition below, to cover both a compared and an uncompared
    // one.
    rms->setChildCount(QStringLiteral("eq"), 2);
    const QList<Pxa::TreeItem *> eqs = rms->children(QStringLiteral("eq"));
    for (Pxa::TreeItem *eq : eqs) {
        activate(eq);
        QVERIFY(eq->setChildValue(QStringLiteral("frequency"), 100.0));
        QVERIFY(eq->setChildValue(QStringLiteral("gain"), -3.0));
    }
    // The threshold matches, the time constant differs (3 stored, 2 described), and the release
    // rate is copied from the preset so that it matches whatever the default is.
    RmsLimiterRecords definition(1);
    definition[0].powerThreshold = 50.0;
    definition[0].timeConstant = 2.0;
    definition[0].releaseRate = rms->childValue(QStringLiteral("release-rate")).toDouble();
    // One described EQ: 100 Hz as stored, a gain of -6 dB where the preset has -3.
    definition[0].eqs.append(std::make_shared<Pxa::BiquadFilter>(100.0, 0, eqs[0]->childValue("quality").toDouble(), -6.0));
    // These names cover the limiter itself; the EQ lines checked below, such as gain, appear
    // without being asked for.
    const QString html = rmsLimiterReport(
        item, QStringLiteral("band-rmslimiter"), definition,
        {QLatin1String("powerthreshold"), QLatin1String("timeconstant"), QLatin1String("release-rate")});
    // One active limiter meets one record. The surplus EQ does not raise the heading either.
    QVERIFY2(!html.contains(QStringLiteral("Size mismatch!")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<li>powerthreshold: 50 W</li>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<li><b>timeconstant: 3 (~2) s</b></li>")), qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("<b>release-rate")), qPrintable(html));
    // EQ 1 is compared (its gain bold), EQ 2 past the described list is not.
    const int first = html.indexOf(QStringLiteral("-- EQ #1<ul>"));
    const int second = html.indexOf(QStringLiteral("-- EQ #2<ul>"));
    // indexOf() gives -1 for a missing heading, and the slices below need both positions in this
    // order.
    QVERIFY2(first > 0 && second > first, qPrintable(html));
    QVERIFY(html.mid(first, second - first).contains(QStringLiteral("<li><b>gain: -3 (~-6) dB</b></li>")));
    QVERIFY(html.mid(second).contains(QStringLiteral("<li>gain: -3 dB</li>")));
    // The slice runs to the end of the report, so nothing after the second EQ's heading may be
    // bold.
    QVERIFY(!html.mid(second).contains(QStringLiteral("<b>")));
}

HALCYRA_WIDGET_TEST_MAIN(TestParameterReports)
#include "tst_parameterreports.moc"
