// FIR taps written into a "FloatVector" tree item, last tap first.
#include "pxa/dsp/firfilter.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/testmain.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Pxa;

// Checks writeFirTapsToItem on one item of the float vector type: the taps come out reversed, a
// missing or empty filter empties the vector, and a refused write leaves the old content in place.
// Each test builds its own description and item, so no state passes from one to the next.
class TestFirTapsWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesTapsReversed();
    void refusesTapsThatAreNoNumbers_data();
    void refusesTapsThatAreNoNumbers();
};

void TestFirTapsWriter::writesTapsReversed()
{
    TreeItemDescription desc("coefficients", "coefficients", floatVectorTypeId());
    TreeItem item(&desc, true);
    const FirFilterPtr fir = makeFirFilter(arma::fvec{1.0f, 0.5f, -0.25f, 0.0f}, SpectrumGrid::standard(), true);
    writeFirTapsToItem(fir.get(), &item);
    QCOMPARE(floatVectorOf(item.value()), (FloatVector{0.0f, -0.25f, 0.5f, 1.0f}));

    // The item still holds four taps here, so an empty vector shows that a null filter clears it.
    writeFirTapsToItem(nullptr, &item);
    QCOMPARE(floatVectorOf(item.value()), FloatVector());
    // Without this value the vector would already be empty, and the next check would pass even if
    // nothing were written.
    item.setValue(QVariant::fromValue(FloatVector{3.0f}));
    writeFirTapsToItem(makeFirFilter(arma::fvec(), SpectrumGrid::standard(), true).get(), &item);
    QCOMPARE(floatVectorOf(item.value()), FloatVector());
    QVERIFY_EXCEPTION_THROWN(writeFirTapsToItem(fir.get(), nullptr), std::invalid_argument);
}

void TestFirTapsWriter::refusesTapsThatAreNoNumbers_data()
{
    QTest::addColumn<float>("tap");
    QTest::newRow("NaN") << std::nanf("");
    QTest::newRow("+inf") << std::numeric_limits<float>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<float>::infinity();
}

void TestFirTapsWriter::refusesTapsThatAreNoNumbers()
{
    QFETCH(float, tap);
    TreeItemDescription desc("coefficients", "coefficients", floatVectorTypeId());
    TreeItem item(&desc, true);
    item.setValue(QVariant::fromValue(FloatVector{0.5f, 1.0f}));
    // The bad tap sits between two good ones, so testing just the ends would miss it, and a write
    // made before the check would show in the item.
    const FirFilterPtr fir = makeFirFilter(arma::fvec{1.0f, tap, 0.25f}, SpectrumGrid::standard(), true);
    QVERIFY_EXCEPTION_THROWN(writeFirTapsToItem(fir.get(), &item), std::invalid_argument);
    QCOMPARE(floatVectorOf(item.value()), (FloatVector{0.5f, 1.0f}));
}

HALCYRA_TEST_MAIN(TestFirTapsWriter)
#include "tst_firtapswriter.moc"
