// The designer's limiter page over a real project: one limiter editor per
// output, virtual outputs disabled here but not on the crossover page, the
// copy of the limiter settings to another preset, and editors that follow a
// new device type without new tabs.
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "designer/editors/limitereditor.h"
#include "designer/pages/crossoverconfigurationwidget.h"
#include "designer/pages/limiterconfigurationwidget.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiba.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"
#include "support/designerpagerig.h"
#include "support/editorsteps.h"
#include "support/presetinspection.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

// Sets the page up before it is shown and returns once its window is exposed. A failed QVERIFY
// marks the test as failed but returns from this helper only, so the calling test goes on.
void limiterTestShow(AbstractConfigurationWidget &page)
{
    page.setupPage();
    page.resize(900, 1000);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// What a limiter editor shows of its band groups: per group whether it is
// shown and ticked, and each box and label of it that is shown, with its text.
QStringList limiterTestShownGroups(const QWidget *editor)
{
    QStringList lines;
    for (const char *name : {"peakLFGroup", "peakHFGroup", "rmsLFGroup", "rmsHFGroup"}) {
        // A group that isn't found gets a line of its own instead of being skipped, so two editors
        // compare equal only if they lack the same groups.
        const auto *group = editor->findChild<QGroupBox *>(QLatin1String(name));
        if (!group) {
            lines << QStringLiteral("%1 missing").arg(QLatin1String(name));
            continue;
        }
        // Visibility and enabling are asked relative to the editor, not the screen. That lets an
        // editor that was never shown be compared with one on a visible page: isVisible() would be
        // false for everything in the former.
        lines << QStringLiteral("%1 shown %2 enabled %3 ticked %4")
                     .arg(QLatin1String(name))
                     .arg(group->isVisibleTo(editor))
                     .arg(group->isEnabledTo(editor))
                     .arg(group->isCheckable() && group->isChecked());
        // A hidden group adds only its heading line, so differences among the boxes inside it
        // don't count.
        if (!group->isVisibleTo(editor))
            continue;
        // The base class catches integer and floating-point boxes alike, and text() includes
        // prefix and suffix, so a wrong unit shows up as well as a wrong number.
        for (const QAbstractSpinBox *box : group->findChildren<QAbstractSpinBox *>()) {
            if (box->isVisibleTo(group))
                lines << QStringLiteral("  %1 %2").arg(box->objectName(), box->text());
        }
        for (const QLabel *label : group->findChildren<QLabel *>()) {
            if (label->isVisibleTo(group) && label->objectName() == QLatin1String("inactiveLabel"))
                lines << QStringLiteral("  %1 %2 enabled %3")
                             .arg(label->objectName(), label->text())
                             .arg(label->isEnabledTo(group));
        }
        for (const QCheckBox *box : group->findChildren<QCheckBox *>()) {
            if (box->isVisibleTo(group))
                lines << QStringLiteral("  %1 %2").arg(box->objectName()).arg(box->isChecked());
        }
    }
    return lines;
}

// The tab is looked up by its section widget, not by the output number. indexOf() gives -1 for a
// section without a tab, which reads as false here, so a false result means either a disabled tab
// or none at all.
bool limiterTestTabEnabled(const AbstractConfigurationWidget &page, int output)
{
    const int tab = page.tabWidget()->indexOf(page.outputSection(output));
    return tab >= 0 && page.tabWidget()->isTabEnabled(tab);
}

} // namespace

// Every test builds its own rig, so no preset or page state passes from one to the next. QtTest
// pairs a slot with its data function by the "_data" suffix and runs initTestCase() once before
// the tests.
class TestLimiterPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void oneEditorPerOutputVirtualDisabled();
    void copyReplacesLimitersOnly();
    void deviceTypeUpdatesEditorsInPlace();
    void outputAddedByAConversionShowsItsLimiters_data();
    void outputAddedByAConversionShowsItsLimiters();
};

// Builds both pages on one manager, so a single change to the preset can be checked on each of
// them, first for an output that is virtual from the start and then for one made virtual while the
// pages are open.
void TestLimiterPage::oneEditorPerOutputVirtualDisabled()
{
    DesignerPageRig rig;
    Pxa::DPreset *preset = rig.preset();
    // The virtual output is appended after the physical count is set, which makes it the last one.
    // Its index is therefore taken as the count minus one, and the QVERIFY below confirms it
    // before anything relies on it.
    Pxl::setPhysicalOutputCount(*preset, 2);
    Pxl::appendVirtualOutput(*preset);
    Pxl::reapplyOutputRules(*preset);
    QCoreApplication::processEvents();
    const int outputs = Pxl::outputCount(*preset);
    const int virtualOutput = outputs - 1;
    QVERIFY(!Pxl::isPhysicalOutputAt(*preset, virtualOutput));
    preset->setValue(TIAddr{"device", "xover-type"}, 1);

    LimiterConfigurationWidget limiters(rig.manager.get());
    CrossoverConfigurationWidget crossover(rig.manager.get());
    limiterTestShow(limiters);
    limiterTestShow(crossover);
    QCOMPARE(limiters.pageTitle(), QStringLiteral("Limiter"));
    QCOMPARE(limiters.copyButton()->text(), QStringLiteral("Copy Limiter Settings to ..."));
    QCOMPARE(limiters.tabWidget()->count(), outputs);
    // With three outputs the limiter page must give enabled, enabled, disabled, while the
    // crossover page gives enabled three times.
    for (int output = 0; output < outputs; ++output) {
        QVERIFY(limiters.limiterEditor(output));
        QCOMPARE(limiters.limiterEditor(output)->parentWidget(), limiters.outputSection(output));
        QCOMPARE(limiterTestTabEnabled(limiters, output), output != virtualOutput);
        QVERIFY(limiterTestTabEnabled(crossover, output));
    }
    SAVE_SCREENSHOT(&limiters, QStringLiteral("limiterpage-virtual-output"));

    // An edit on the page goes into the output's item.
    limiters.setCurrentOutputIndex(1);
    auto *impedance = limiters.limiterEditor(1)->findChild<QDoubleSpinBox *>(QStringLiteral("speakerImpedanceDoubleSpinBox"));
    QVERIFY(impedance);
    const double before = preset->value(TIAddr{"device", "output", 1, "impedance"}).toDouble();
    const double otherBefore = preset->value(TIAddr{"device", "output", 0, "impedance"}).toDouble();
    // The typed value must differ from the present one, or the check after it would pass without
    // any edit: 16 becomes 12, and anything else becomes 16.
    const double wanted = before == 16.0 ? 12.0 : 16.0;
    typeAndEnter(impedance, QString::number(wanted));
    QCOMPARE(preset->value(TIAddr{"device", "output", 1, "impedance"}).toDouble(), wanted);
    // The neighbouring output keeps its impedance, which shows that the editor writes to its own
    // output's address and not to a shared one.
    QCOMPARE(preset->value(TIAddr{"device", "output", 0, "impedance"}).toDouble(), otherBefore);
    SAVE_SCREENSHOT(&limiters, QStringLiteral("limiterpage-second-output"));

    // Making output 1 virtual disables its tab here.
    preset->setValue(TIAddr{"device", "output", 1, "virtual"}, true);
    // QTRY_VERIFY runs the event loop while it waits, so the page may react to the item's change
    // at once or through a queued update.
    QTRY_VERIFY(!limiterTestTabEnabled(limiters, 1));
    QVERIFY(limiterTestTabEnabled(crossover, 1));
}

void TestLimiterPage::copyReplacesLimitersOnly()
{
    DesignerPageRig rig;
    Pxa::DPreset *working = rig.preset();
    Pxl::setPhysicalOutputCount(*working, 2);
    Pxl::reapplyOutputRules(*working);
    Pxl::PresetListSqlModel *list = rig.manager->presetList();
    // The clone is taken before the working limiters are altered below. Taken later it would
    // already hold the new values, and the copy would have nothing to prove.
    std::unique_ptr<Pxa::DPreset> other(working->clone());

    const Pxa::TIBA values{TIAddr{"device", "output", Pxa::AnyIndex, "impedance"},
                           TIAddr{"device", "output", Pxa::AnyIndex, "limiter-type"}};
    const Pxa::TIBA limiterItems{TIAddr{"device", "output", Pxa::AnyIndex, "band-rmslimiter", Pxa::AnyIndex},
                                 TIAddr{"device", "output", Pxa::AnyIndex, "band-peaklimiter", Pxa::AnyIndex},
                                 TIAddr{"device", "output", Pxa::AnyIndex, "rmslimiter", Pxa::AnyIndex},
                                 TIAddr{"device", "output", Pxa::AnyIndex, "peaklimiter", Pxa::AnyIndex}};
    // These are pointers into the working preset's own tree, so the checks after the copy read the
    // altered values through them. An empty list would let the loops below pass without comparing
    // anything, hence the guard.
    const QList<Pxa::TreeItem *> workingLimiters = working->itemsMatching(limiterItems);
    QVERIFY(!workingLimiters.isEmpty());
    // The working preset's limiters differ from the target's in every leaf
    // that takes another value.
    int changedLeaves = 0;
    for (const Pxa::TreeItem *limiter : workingLimiters)
        for (const Pxa::TreeItem *leaf : limiter->children()) {
            const TIAddr address = TIAddr::fromTreeItem(leaf);
            const QVariant old = working->value(address);
            // Halving and adding 0.25 changes any ordinary double but 0.5: 1.0 becomes 0.75, 0
            // becomes 0.25, and 0.5 stays. Leaves of other types are left alone, and only those
            // for which setValue() returns true are counted.
            if (old.type() == QVariant::Double && working->setValue(address, old.toDouble() * 0.5 + 0.25))
                ++changedLeaves;
        }
    QVERIFY(changedLeaves > 0);
    working->setValue(TIAddr{"device", "output", 0, "impedance"}, 6.0);
    working->setValue(TIAddr{"device", "output", 1, "impedance"}, 12.0);
    // The target gets another impedance, which the copy must overwrite with 6, and its own gain
    // and name, which the copy must leave alone.
    other->setValue(TIAddr{"device", "output", 0, "impedance"}, 16.0);
    other->setValue(TIAddr{"device", "output", 1, "gain"}, -4.0);
    other->setValue(TIAddr{"device", "name"}, QStringLiteral("Other preset"));
    list->appendEmptyRow();
    QVERIFY(list->addPreset(QStringLiteral("Other"), *other));
    const int row = list->rowCount() - 1;
    // The snapshot comes from the preset as the list holds it, not from the local object, so the
    // comparison at the end sees only what the copy action changed.
    const QMap<QString, QVariant> before = presetSnapshot(*rig.manager->presetCopyAt(row, false));

    LimiterConfigurationWidget page(rig.manager.get());
    limiterTestShow(page);
    // Emits the signal that opening the menu would send, so that entries prepared on it are there
    // without a popup that waits for the user.
    QMetaObject::invokeMethod(page.copyMenu(), "aboutToShow");
    QAction *action = nullptr;
    for (QAction *candidate : page.copyMenu()->actions())
        if (candidate->text() == QStringLiteral("Other"))
            action = candidate;
    QVERIFY(action && action->isEnabled());
    // The expected message has to be announced before the trigger. QtTest also fails the test if
    // the message never comes, so this checks that the copy request was made.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Copy requested for Preset")));
    action->trigger();

    std::unique_ptr<Pxa::DPreset> target = rig.manager->presetCopyAt(row, false);
    for (const Pxa::TreeItem *item : working->itemsMatching(values))
        QCOMPARE(target->value(TIAddr::fromTreeItem(item)), item->value());
    QCOMPARE(target->value(TIAddr{"device", "output", 0, "impedance"}).toDouble(), 6.0);
    for (const Pxa::TreeItem *limiter : workingLimiters)
        for (const Pxa::TreeItem *leaf : limiter->children())
            QCOMPARE(target->value(TIAddr::fromTreeItem(leaf)), leaf->value());
    // The loop above goes from the working preset to the target and would miss surplus items in
    // the target; equal counts rule those out.
    QCOMPARE(target->itemsMatching(limiterItems).size(), workingLimiters.size());
    QCOMPARE(target->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Other preset"));
    QCOMPARE(target->value(TIAddr{"device", "output", 1, "gain"}).toDouble(), -4.0);
    const QStringList limiterTags{"impedance", "limiter-type", "band-rmslimiter", "band-peaklimiter", "rmslimiter",
                                  "peaklimiter"};
    // Every address that differs from the earlier snapshot must contain one of the limiter tags. A
    // changed gain contains none of them, so it would fail here with its address as the message.
    for (const QString &address : snapshotDifferences(before, presetSnapshot(*target))) {
        const TIAddr changed = TIAddr::fromString(address);
        const bool limiter = std::any_of(limiterTags.cbegin(), limiterTags.cend(),
                                         [&](const QString &tag) { return changed.containsTag(tag); });
        QVERIFY2(limiter, qPrintable(address));
    }
}

// Keeps plain pointers to the sections, the editor and two of its boxes across a change of device
// type, then compares them with what the page returns. The same pointers mean that the widgets
// were updated, not rebuilt.
void TestLimiterPage::deviceTypeUpdatesEditorsInPlace()
{
    // Device type 141 has an amplifier with a power table and 4 ohm as its
    // least impedance; 154 has neither, so gain and power are typed in.
    DesignerPageRig rig(141);
    LimiterConfigurationWidget page(rig.manager.get());
    limiterTestShow(page);
    QList<QWidget *> sections;
    for (int output = 0; output < AbstractConfigurationWidget::SectionCount; ++output)
        sections << page.outputSection(output);
    const int tabs = page.tabWidget()->count();
    LimiterEditor *editor = page.limiterEditor(0);
    auto *gain = editor->findChild<QDoubleSpinBox *>(QStringLiteral("amplifierGainDoubleSpinBox"));
    auto *impedance = editor->findChild<QDoubleSpinBox *>(QStringLiteral("speakerImpedanceDoubleSpinBox"));
    QVERIFY(gain && impedance);
    QVERIFY(gain->isReadOnly());
    QCOMPARE(impedance->minimum(), 4.0);
    SAVE_SCREENSHOT(&page, QStringLiteral("limiterpage-power-table"));

    rig.manager->switchDeviceType(154);
    QCOMPARE(rig.manager->ampHardware().hardwareId(), 154);
    // Identity is checked before the kept boxes are read again, because pointers into a rebuilt
    // editor would no longer be valid. The loop covers every section, including those without a
    // tab.
    for (int output = 0; output < AbstractConfigurationWidget::SectionCount; ++output)
        QCOMPARE(page.outputSection(output), sections.at(output));
    QCOMPARE(page.limiterEditor(0), editor);
    QCOMPARE(page.tabWidget()->count(), tabs);
    QVERIFY(!gain->isReadOnly());
    QCOMPARE(impedance->minimum(), 0.0);
    SAVE_SCREENSHOT(&page, QStringLiteral("limiterpage-no-power-table"));

    // Going back shows that the update works both ways: the least impedance goes from 4 to 0 and
    // to 4 again. The checks follow directly, so the editors must have changed by the time the
    // call returns.
    rig.manager->switchDeviceType(141);
    QVERIFY(gain->isReadOnly());
    QCOMPARE(impedance->minimum(), 4.0);
}

void TestLimiterPage::outputAddedByAConversionShowsItsLimiters_data()
{
    // Each limiter type of the output the conversion adds, set on the
    // preset's item after the conversion as an edit elsewhere would.
    QTest::addColumn<int>("limiterType");
    // The -1 is not written to the preset; it leaves the limiter type as the conversion set it.
    QTest::newRow("as added") << -1;
    QTest::newRow("simple") << 0;
    QTest::newRow("two band") << 1;
    QTest::newRow("custom") << 2;
    QTest::newRow("off") << 3;
}

// The ZOR 132 bridged (two outputs) when the page is built, then converted
// to Single Ended: the third output that the conversion adds shows its own
// limiter values on the page, as an editor built for it afresh shows them.
void TestLimiterPage::outputAddedByAConversionShowsItsLimiters()
{
    QFETCH(int, limiterType);
    DesignerPageRig rig(132);
    rig.manager->applyDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), 1}});
    // The bridged project's presets have their two outputs only, as the
    // demo's: the third one the conversion left virtual goes.
    QCOMPARE(Pxl::physicalOutputCount(*rig.preset()), 2);
    // Outputs are removed from the end, so the first two keep their indices. This must be done
    // before the page is built, or the page would already have met a third output.
    while (Pxl::outputCount(*rig.preset()) > 2)
        Pxl::removeLastOutput(*rig.preset());
    QCOMPARE(Pxl::outputCount(*rig.preset()), 2);
    LimiterConfigurationWidget page(rig.manager.get());
    limiterTestShow(page);

    rig.manager->applyDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), 0}});
    QCOMPARE(Pxl::physicalOutputCount(*rig.preset()), 3);
    const TIAddr typeAddress{"device", "output", 2, "limiter-type"};
    if (limiterType >= 0)
        rig.preset()->setValue(typeAddress, limiterType);
    QTRY_VERIFY(limiterTestTabEnabled(page, 2));
    page.setCurrentOutputIndex(2);
    QCoreApplication::processEvents();

    // The reference editor is built only after the conversion and the type change, on the same
    // preset and output as the page's. It has no parent and is never shown; its addresses are
    // bound before its groups are read.
    LimiterEditor fresh(&rig.manager->ampHardware(), rig.preset(), 2);
    fresh.bindLimiterAddresses();
    LimiterEditor *shown = page.limiterEditor(2);
    QVERIFY(shown);
    const QStringList expected = limiterTestShownGroups(&fresh);
    QCOMPARE(limiterTestShownGroups(shown), expected);
    // Each band group that offers its tick is ticked as its limiter's "active"
    // item says.
    const QList<QPair<const char *, TIAddr>> groups{
        {"peakLFGroup", TIAddr{"device", "output", 2, "band-peaklimiter", 0, "active"}},
        {"peakHFGroup", TIAddr{"device", "output", 2, "band-peaklimiter", 1, "active"}},
        {"rmsLFGroup", TIAddr{"device", "output", 2, "band-rmslimiter", 0, "active"}},
        {"rmsHFGroup", TIAddr{"device", "output", 2, "band-rmslimiter", 1, "active"}},
    };
    for (const auto &group : groups) {
        auto *box = shown->findChild<QGroupBox *>(QLatin1String(group.first));
        QVERIFY(box);
        // A group that isn't checkable passes whatever its item says; for the others the tick must
        // equal the stored value.
        QVERIFY2(!box->isCheckable() || box->isChecked() == rig.preset()->value(group.second).toBool(), group.first);
    }
    // Spaces in the row name become dashes, so "two band" gives
    // "limiterpage-added-output-two-band".
    SAVE_SCREENSHOT(&page, QStringLiteral("limiterpage-added-output-%1").arg(QTest::currentDataTag()).replace(
                               QLatin1Char(' '), QLatin1Char('-')));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included here, after the definition.
HALCYRA_WIDGET_TEST_MAIN(TestLimiterPage)
#include "tst_limiterpage.moc"
