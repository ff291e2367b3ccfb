// The input selector of the curve panel: one row per input type in use,
// sorted, following the preset row by row so that persisting rows keep their
// identity; and the panel's show state around it.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QPushButton>
#include <QtTest>

#include "designer/plots/editinputselectormodel.h"
#include "designer/plots/eqplot.h"
#include "designer/plots/plotgroupcontrol.h"
#include "pxl/core/metatypes.h"
#include "support/designerplotrig.h"
#include "support/widgettestmain.h"

using Pxl::FullCurveId;

namespace {

QList<QPair<int, QString>> selectorRows(const EditInputSelectorModel &model)
{
    QList<QPair<int, QString>> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append({model.index(r).data(Qt::UserRole).toInt(), model.index(r).data().toString()});
    return rows;
}

void selectorSetType(Pxa::DPreset &preset, int input, int type)
{
    // Through the tree, which the preset reports as a value change.
    preset.item(Pxa::TIAddr{"device", "input", input})->setChildValue("inputtype", type);
}

} // namespace

using SelectorRows = QList<QPair<int, QString>>;

class TestEditInputSelectorModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void rowsFollowThePreset();
    void showStateOfThePanel();
};

void TestEditInputSelectorModel::rowsFollowThePreset()
{
    DesignerPlotRig rig({3, 3, 10}, {0});
    EditInputSelectorModel model(rig.preset.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(selectorRows(model), (SelectorRows{{3, "Analog 1"}, {10, "Dante 1"}}));
    QCOMPARE(model.index(0).data(Qt::ToolTipRole), QVariant());

    const QPersistentModelIndex analog = model.index(0);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    selectorSetType(*rig.preset, 2, 7);
    QCOMPARE(selectorRows(model), (SelectorRows{{3, "Analog 1"}, {7, "AES 1"}}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(analog.row(), 0);

    // A new input of a type before the others goes in front.
    rig.preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 4);
    selectorSetType(*rig.preset, 3, 0);
    QCOMPARE(selectorRows(model),
             (SelectorRows{{0, "Device Setting 1"}, {3, "Analog 1"}, {7, "AES 1"}}));
    QCOMPARE(analog.row(), 1);
    QCOMPARE(analog.data(Qt::UserRole).toInt(), 3);

    // A structure change below an input leaves the list alone.
    inserted.clear();
    removed.clear();
    rig.preset->setChildCount(Pxa::TIAddr{"device", "input", 0}, QStringLiteral("eq"), 1);
    QCOMPARE(inserted.count() + removed.count(), 0);

    // Removing inputs removes their types.
    rig.preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 1);
    QCOMPARE(selectorRows(model), (SelectorRows{{3, "Analog 1"}}));
    QCOMPARE(analog.row(), 0);
}

void TestEditInputSelectorModel::showStateOfThePanel()
{
    DesignerPlotRig rig;
    TestSelectedInput selected;
    PlotGroupControl panel(rig.preset.get(), &selected);
    EqPlot icons(nullptr);
    const FullCurveId a(FullCurveId::Net, 0, 0), b(FullCurveId::Fir, 1, 0), c(FullCurveId::Net, 1, 0);
    icons.createCurves({a, b, c});
    QMultiMap<int, FullCurveId> curves;
    curves.insert(-1, a);
    curves.insert(0, b);
    curves.insert(0, c);
    QSignalSpy changed(&panel, &PlotGroupControl::stateChanged);
    panel.setCurves(curves, &icons);
    QCOMPARE(panel.curveBoxes().size(), 3);
    QCOMPARE(panel.curveBoxes()[1]->text(), QStringLiteral("Total"));
    QCOMPARE(changed.count(), 0);

    panel.setShowState({a, b, c});
    QCOMPARE(changed.count(), 1);
    for (QCheckBox *box : panel.curveBoxes())
        QVERIFY(box->isChecked());

    // A partial check leaves the state but still announces.
    panel.curveBoxes()[0]->setTristate(true);
    panel.curveBoxes()[0]->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(panel.showState(), (QSet<FullCurveId>{a, b, c}));

    // Rebuilt without output 0: its ids leave the state, silently.
    curves.remove(0);
    panel.setCurves(curves, &icons);
    QCOMPARE(panel.showState(), QSet<FullCurveId>{a});
    QCOMPARE(changed.count(), 2);

    // The follow button with no input selected in the window changes nothing.
    QCOMPARE(panel.currentInput(), 0);
    QTest::mouseClick(panel.followButton(), Qt::LeftButton);
    QCOMPARE(panel.currentInput(), 0);
    selected.select(1);
    QCOMPARE(panel.currentInput(), 1);
}

HALCYRA_WIDGET_TEST_MAIN(TestEditInputSelectorModel)
#include "tst_editinputselectormodel.moc"
