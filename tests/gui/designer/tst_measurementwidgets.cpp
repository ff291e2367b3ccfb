// The designer's measurement widgets over a real project in a temporary
// folder: the facts display in each state (flat row, matching grid against the
// microphone distance, foreign grid against the preset's sample rate, voltage
// edits shared between displays) and the clean-up dialog driven by its list
// and buttons (waiting, listing, empty).
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <complex>
#include <functional>

#include "common/containers/extendedbusyanimation.h"
#include "designer/measurements/measurementcleanupdialog.h"
#include "designer/measurements/measurementinfodisplay.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "support/designerrig.h"
#include "support/measurementimportsteps.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

// Writing a measurement's id to this address makes output 0 use that measurement. The clean-up
// tests do so in the working preset and in a copy of it.
const TIAddr measurementIdOfOutput0{"device", "output", 0, "measurement-id"};

QImage imageOfIcon(const char *path)
{
    // Icons are compared as images because QPixmap has no equality operator, while QImage compares
    // pixel by pixel. Loading through QPixmap takes the same conversion as
    // InfoDisplayParts::icon().
    return QPixmap(QLatin1String(path)).toImage();
}

// Looks up a display's inner widgets by object name, so renaming one in the display breaks the
// lookup. findChild() returns null for an unknown name, which complete() reports. The pointers
// stay owned by the display and must not be used after it is gone.
struct InfoDisplayParts
{
    explicit InfoDisplayParts(MeasurementInfoDisplay *display)
        : status(display->findChild<QLabel *>(QStringLiteral("statusIcon")))
        , rate(display->findChild<QLabel *>(QStringLiteral("samplingRateLabel")))
        , samples(display->findChild<QLabel *>(QStringLiteral("samplesLabel")))
        , start(display->findChild<QLabel *>(QStringLiteral("impulseStartLabel")))
        , centre(display->findChild<QLabel *>(QStringLiteral("offsetLabel")))
        , voltage(display->findChild<QDoubleSpinBox *>(QStringLiteral("voltageBox")))
    {
    }
    bool complete() const { return status && rate && samples && start && centre && voltage; }
    // Needs a non-null status label, so a test should check complete() before relying on it.
    QImage icon() const { return status->pixmap(Qt::ReturnByValue).toImage(); }

    QLabel *status;
    QLabel *rate;
    QLabel *samples;
    QLabel *start;
    QLabel *centre;
    QDoubleSpinBox *voltage;
};

// Types a value into a spin box and confirms it with Return, as a user does.
void typeIntoSpinBox(QDoubleSpinBox *box, const QString &text)
{
    box->setFocus();
    // Selecting everything makes the typed text replace the old value. Without it the keys would
    // be inserted into the text already there, such as 2.83.
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Runs the dialog; the check runs once its loop runs. A check that failed
// before closing the dialog has it rejected, so that the test ends.
int runCleanUp(MeasurementCleanUpDialog &dialog, QObject *context, const std::function<void()> &check)
{
    // exec() blocks, so the check has to be queued before it. The zero timer fires on the first
    // turn of the dialog's own event loop, when the dialog is already open. The dialog can be
    // captured by reference because it outlives exec(), while the check is copied into the timer's
    // lambda.
    QTimer::singleShot(0, context, [&dialog, check] {
        check();
        // A check normally ends by clicking a button, which hides the dialog. A failed QVERIFY or
        // QCOMPARE returns from the check alone, so the dialog would stay open and exec() would
        // not return.
        if (dialog.isVisible())
            dialog.reject();
    });
    // Gives the dialog's result code. A dialog rejected after a failed check therefore also fails
    // the comparison with Accepted in the calling test.
    return dialog.exec();
}

} // namespace

// Each test builds its own DesignerRig as its first local, so no project state passes from one
// test to the next. Displays and dialogs are declared after the rig and are therefore destroyed
// before the models and the manager they work on.
class TestMeasurementWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void infoDisplayFlatRow();
    void infoDisplayAgainstDistance();
    void infoDisplayAgainstPresetRate();
    void infoDisplaysShareVoltage();
    void cleanUpOffersUnusedOnly();
    void cleanUpWaitsForTheWrite();
    void cleanUpWithNothingUnused();

private:
    // The defaults match the preset's grid of 48 kHz and 8193 points, so a measurement added with
    // them raises no mismatch warning.
    int addMeasurement(DesignerRig &rig, const QString &name, double rate = 48000.0, quint32 points = 8193);
};

void TestMeasurementWidgets::initTestCase()
{
    Pxl::registerMetaTypes();
}

// The working preset edits the project's first preset row.
void editFirstPresetRow(DesignerRig &rig)
{
    rig.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
    // A failed comparison leaves only this helper: the test counts as failed, but the calling test
    // runs on.
    QCOMPARE(rig.manager->workingPresetAddr(), Zor::DesignerPresetAddr(nullptr, 0));
}

// Returns the new measurement's id, not its row, or -1 when the list refuses it. Ids stay usable
// when rows move, so tests turn them back into rows with rowOfId().
int TestMeasurementWidgets::addMeasurement(DesignerRig &rig, const QString &name, double rate, quint32 points)
{
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    const int row = list->addMeasurement(name, delayedMeasurement(rate, points, 2.0));
    // Column 0 of this list holds the id.
    return row < 0 ? -1 : list->data(list->index(row, 0)).toInt();
}

void TestMeasurementWidgets::infoDisplayFlatRow()
{
    DesignerRig rig;
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    // The flat entry takes row 0, so the first measurement added lands in row 1.
    QVERIFY(addMeasurement(rig, QStringLiteral("woofer")) > 0);
    MeasurementInfoDisplay display(list, rig.manager->workingPreset());
    display.show();
    InfoDisplayParts parts(&display);
    QVERIFY(parts.complete());
    QCOMPARE(display.objectName(), QStringLiteral("MeasurementInfoDisplay"));

    // A measured row first, then the flat one: everything back to dashes.
    display.setMeasurementRow(1);
    // Proves that the measured row enabled the box, so that the disabled box further down comes
    // from switching back and is not just the initial state.
    QVERIFY(parts.voltage->isEnabled());
    display.setMeasurementRow(0);
    QCOMPARE(display.measurementId(), 0);
    QCOMPARE(parts.rate->text(), QStringLiteral("- kHz"));
    QCOMPARE(parts.samples->text(), QStringLiteral("-"));
    QCOMPARE(parts.start->text(), QStringLiteral("- ms"));
    QCOMPARE(parts.centre->text(), QStringLiteral("- ms"));
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/block32.png"));
    QVERIFY(!parts.voltage->isEnabled());
    // The box falls back to its minimum instead of keeping the voltage of the row shown before.
    QCOMPARE(parts.voltage->value(), parts.voltage->minimum());
    // A negative row changes nothing.
    display.setMeasurementRow(-1);
    // A row of -1 is also what rowOfId() gives for an id the list does not hold, so passing its
    // result on unchecked leaves the display as it was.
    QCOMPARE(display.measurementId(), 0);
    display.adjustSize();
    SAVE_SCREENSHOT(&display, QStringLiteral("measurementinfodisplay_flat"));
}

// 48 kHz and 8193 points: a microphone distance beyond the impulse start
// warns, at or below it checks.
void TestMeasurementWidgets::infoDisplayAgainstDistance()
{
    DesignerRig rig;
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    const int id = addMeasurement(rig, QStringLiteral("woofer"));
    MeasurementInfoDisplay display(list, rig.manager->workingPreset());
    display.show();
    InfoDisplayParts parts(&display);
    display.setMeasurementRow(list->rowOfId(id));

    // The impulse start is read from the list instead of being written down here, because the
    // expected text and the distances below are all derived from it.
    const double start = list->cachedDelayMs(id);
    // Keeps the distance of start - 1.0 used at the end of this test positive.
    QVERIFY2(start > 1.0, qPrintable(QString::number(start)));
    QCOMPARE(parts.rate->text(), QStringLiteral("48.0 kHz"));
    QCOMPARE(parts.samples->text(), QStringLiteral("8193"));
    // The label rounds to one decimal: a start of 2.04 would read "2.0 ms".
    QCOMPARE(parts.start->text(), QString::number(start, 'f', 1) + QStringLiteral(" ms"));
    QCOMPARE(parts.centre->text(), QString::number(list->offsetMs(id), 'f', 1) + QStringLiteral(" ms"));
    QCOMPARE(parts.voltage->value(), 2.83);
    QVERIFY(parts.voltage->isEnabled());
    // No distance has been set yet and the grid equals the preset's, so nothing is left to warn
    // about.
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/check32.png"));
    display.adjustSize();
    SAVE_SCREENSHOT(&display, QStringLiteral("measurementinfodisplay_check"));

    // The step of 0.05 ms is finer than the label's one decimal, so the display has to compare the
    // unrounded start. The distance is given in milliseconds, like the start.
    display.setMeasurementDistance(start + 0.05);
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/warning32.png"));
    QCOMPARE(parts.status->toolTip(),
             QStringLiteral("The detected offset is smaller than\nthe specified microphone distance."));
    display.adjustSize();
    SAVE_SCREENSHOT(&display, QStringLiteral("measurementinfodisplay_distancewarning"));
    // Exactly the start still passes: only a larger distance warns. The tooltip has to go together
    // with the warning icon.
    display.setMeasurementDistance(start);
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/check32.png"));
    QCOMPARE(parts.status->toolTip(), QString());
    display.setMeasurementDistance(start - 1.0);
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/check32.png"));
}

// A grid that is not the preset's warns with the preset's rate and 8193
// samples, and follows the preset's sample rate at once.
void TestMeasurementWidgets::infoDisplayAgainstPresetRate()
{
    DesignerRig rig;
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    // Each measurement differs from the preset in one respect: this one only in its rate, the next
    // only in its number of points. Either difference alone must warn.
    const int fast = addMeasurement(rig, QStringLiteral("fast"), 96000.0, 8193);
    const int coarse = addMeasurement(rig, QStringLiteral("coarse"), 48000.0, 4097);
    Pxa::DPreset *preset = rig.manager->workingPreset();
    // The expected texts below rest on this starting rate.
    QCOMPARE(preset->value(TIAddr{"device", "samplerate"}).toDouble(), 48000.0);
    MeasurementInfoDisplay display(list, preset);
    display.show();
    InfoDisplayParts parts(&display);
    // The placeholder takes the preset's rate, not the measurement's. The number of samples is
    // fixed text.
    const QString mismatch = QStringLiteral("The sampling data of this measurement do not match\nthe current preset "
                                            "(%1 kHz, 8193 samples).\nIt will be interpolated for FIR calculation.");

    display.setMeasurementRow(list->rowOfId(coarse));
    QCOMPARE(parts.samples->text(), QStringLiteral("4097"));
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/warning32.png"));
    QCOMPARE(parts.status->toolTip(), mismatch.arg(QStringLiteral("48.0")));

    display.setMeasurementRow(list->rowOfId(fast));
    QCOMPARE(parts.rate->text(), QStringLiteral("96.0 kHz"));
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/warning32.png"));
    // The measurement runs at 96 kHz, yet the text names 48.0. This tells the two rates apart,
    // which the coarse measurement at 48 kHz could not.
    QCOMPARE(parts.status->toolTip(), mismatch.arg(QStringLiteral("48.0")));
    display.adjustSize();
    SAVE_SCREENSHOT(&display, QStringLiteral("measurementinfodisplay_ratewarning"));

    // The row is not set again after this edit, so the icon can change only if the display itself
    // reacts to the preset.
    QVERIFY(preset->setValue(TIAddr{"device", "samplerate"}, 96000));
    QCOMPARE(parts.icon(), imageOfIcon("://resources/mono/check32.png"));
    QCOMPARE(parts.status->toolTip(), QString());
    display.setMeasurementRow(list->rowOfId(coarse));
    // The coarse measurement now differs in both rate and points, and the text has moved on to the
    // preset's new rate.
    QCOMPARE(parts.status->toolTip(), mismatch.arg(QStringLiteral("96.0")));
}

// An edit in one display is stored once and shown by the other, which does
// not write it back.
void TestMeasurementWidgets::infoDisplaysShareVoltage()
{
    DesignerRig rig;
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    const int id = addMeasurement(rig, QStringLiteral("woofer"));
    const int other = addMeasurement(rig, QStringLiteral("tweeter"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The displays are children of the window, which deletes them before the rig goes.
    auto *first = new MeasurementInfoDisplay(list, rig.manager->workingPreset(), &window);
    auto *second = new MeasurementInfoDisplay(list, rig.manager->workingPreset(), &window);
    auto *third = new MeasurementInfoDisplay(list, rig.manager->workingPreset(), &window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(third);
    window.show();
    first->setMeasurementRow(list->rowOfId(id));
    second->setMeasurementRow(list->rowOfId(id));
    // The third display shows a different measurement and must stay untouched by the edits in the
    // other two.
    third->setMeasurementRow(list->rowOfId(other));
    QSignalSpy stored(list, &Pxl::MeasurementListModel::measurementVoltageChanged);

    typeIntoSpinBox(InfoDisplayParts(first).voltage, QStringLiteral("4.5"));
    // A single signal shows two things: the text "4" on the way to "4.5" was not stored, and the
    // second display took the new value over without storing it again.
    QCOMPARE(stored.count(), 1);
    QCOMPARE(list->voltage(id), 4.5);
    QCOMPARE(InfoDisplayParts(second).voltage->value(), 4.5);
    QCOMPARE(InfoDisplayParts(third).voltage->value(), 2.83);
    QCOMPARE(list->voltage(other), 2.83);

    // The same in the other direction. The spy is not cleared, so its count goes on from 1 to 2.
    typeIntoSpinBox(InfoDisplayParts(second).voltage, QStringLiteral("1.25"));
    QCOMPARE(stored.count(), 2);
    QCOMPARE(list->voltage(id), 1.25);
    QCOMPARE(InfoDisplayParts(first).voltage->value(), 1.25);
    SAVE_SCREENSHOT(&window, QStringLiteral("measurementinfodisplay_shared"));
}

// Measurements used by an output of any preset are not offered, nor the flat
// row; unselecting one keeps it; OK with nothing selected deletes nothing.
void TestMeasurementWidgets::cleanUpOffersUnusedOnly()
{
    DesignerRig rig;
    editFirstPresetRow(rig);
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    const int usedHere = addMeasurement(rig, QStringLiteral("used by the working preset"));
    const int usedThere = addMeasurement(rig, QStringLiteral("used by the second preset"));
    const int kept = addMeasurement(rig, QStringLiteral("kept"));
    const int removed = addMeasurement(rig, QStringLiteral("removed"));
    QVERIFY(rig.manager->workingPreset()->setValue(measurementIdOfOutput0, usedHere));
    // The copy is taken after output 0 was set to usedHere, and the next line replaces that id.
    // The second preset thus uses only usedThere, which the working preset does not use on that
    // output.
    std::unique_ptr<Pxa::DPreset> second = rig.manager->presetCopyAt(0, false);
    QVERIFY(second->setValue(measurementIdOfOutput0, usedThere));
    rig.database->presetModel()->appendEmptyRow();
    QVERIFY(rig.database->presetModel()->addPreset(QStringLiteral("Second"), *second));

    MeasurementCleanUpDialog dialog(rig.manager.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Clean Up Project"));
    // Filled inside the check but declared outside, so that it can be compared again once the
    // dialog has closed.
    QStringList offered;
    int result = runCleanUp(dialog, this, [&] {
        auto *view = dialog.findChild<QListView *>(QStringLiteral("measurementListView"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(view && buttons);
        QVERIFY(!dialog.findChild<ExtendedBusyAnimation *>()->isVisible());
        // Column 0 of the view's model gives the measurement's name, unlike column 0 of the
        // measurement list, which gives its id.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            offered << view->model()->index(row, 0).data().toString();
        QCOMPARE(offered, (QStringList{"kept", "removed"}));
        // Every offered row starts out selected, so the user picks what to keep, not what to
        // remove.
        QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Remove Selected Measurements"));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("measurementcleanupdialog_listing"));
        // A click unselects "kept".
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        // visualRect() is in viewport coordinates, which is why the click goes to the viewport. It
        // toggles row 0 alone and leaves "removed" selected.
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // Had the check stopped before reading the list, this would be empty and the test would fail
    // here as well.
    QCOMPARE(offered, (QStringList{"kept", "removed"}));
    QCOMPARE(list->rowOfId(removed), -1);
    // Row 0 belongs to the flat entry, so a measurement still in the list has a row above 0.
    QVERIFY(list->rowOfId(kept) > 0);
    QVERIFY(list->rowOfId(usedHere) > 0);
    QVERIFY(list->rowOfId(usedThere) > 0);

    // Again: only "kept" is offered; unselected and OK deletes nothing.
    MeasurementCleanUpDialog again(rig.manager.get());
    offered.clear();
    // Counted after the first dialog has deleted its row, so only a deletion by the second one
    // would change it.
    const int rowsBefore = list->rowCount();
    result = runCleanUp(again, this, [&] {
        auto *view = again.findChild<QListView *>(QStringLiteral("measurementListView"));
        for (int row = 0; row < view->model()->rowCount(); ++row)
            offered << view->model()->index(row, 0).data().toString();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        QTest::mouseClick(again.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // An empty selection does not block OK: the dialog is still accepted.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(offered, QStringList{"kept"});
    QCOMPARE(list->rowCount(), rowsBefore);
}

// With a write of the working preset pending the dialog waits under its
// overlay; the list follows the write; Cancel deletes nothing.
void TestMeasurementWidgets::cleanUpWaitsForTheWrite()
{
    DesignerRig rig;
    editFirstPresetRow(rig);
    Pxl::MeasurementListModel *list = rig.database->measurementModel();
    const int used = addMeasurement(rig, QStringLiteral("used"));
    addMeasurement(rig, QStringLiteral("unused"));
    // Has to come before the edit below: the write started by that edit then stays pending until
    // finish() is called.
    rig.firs->complete = false;
    QVERIFY(rig.manager->workingPreset()->setValue(measurementIdOfOutput0, used));
    // Confirms the starting point. Without a pending write the dialog would have nothing to wait
    // for.
    QVERIFY(rig.manager->isWorkingPresetDirty());

    MeasurementCleanUpDialog dialog(rig.manager.get());
    QStringList offered;
    const int rowsBefore = list->rowCount();
    const int result = runCleanUp(dialog, this, [&] {
        auto *busy = dialog.findChild<ExtendedBusyAnimation *>();
        QVERIFY(busy->isVisible() && busy->isBusy());
        QCOMPARE(busy->explanation(), QStringLiteral("Preparing Project for Clean-up..."));
        QVERIFY(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());
        SAVE_SCREENSHOT(&dialog, QStringLiteral("measurementcleanupdialog_waiting"));
        // No event loop turn lies between this call and the next check, so the overlay must be
        // gone by the time finish() returns. The list is read only after that.
        rig.firs->finish();
        QVERIFY(!busy->isVisible());
        auto *view = dialog.findChild<QListView *>(QStringLiteral("measurementListView"));
        for (int row = 0; row < view->model()->rowCount(); ++row)
            offered << view->model()->index(row, 0).data().toString();
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(offered, QStringList{"unused"});
    // The unused measurement was offered, but cancelling leaves it in the project.
    QCOMPARE(list->rowCount(), rowsBefore);
}

void TestMeasurementWidgets::cleanUpWithNothingUnused()
{
    DesignerRig rig;
    editFirstPresetRow(rig);
    const int used = addMeasurement(rig, QStringLiteral("used"));
    // The project's only measurement is now in use, which leaves the dialog with nothing to offer.
    QVERIFY(rig.manager->workingPreset()->setValue(measurementIdOfOutput0, used));
    MeasurementCleanUpDialog dialog(rig.manager.get());
    const int result = runCleanUp(dialog, this, [&] {
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(),
                 QStringLiteral("There are no unused measurements in this project."));
        QVERIFY(!dialog.findChild<QListView *>(QStringLiteral("measurementListView"))->isVisible());
        // Compares the whole set of buttons, so a Cancel button left beside OK would fail here.
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
        SAVE_SCREENSHOT(&dialog, QStringLiteral("measurementcleanupdialog_empty"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // The measurement is still in row 1, right after the flat entry, so accepting the empty dialog
    // removed nothing.
    QCOMPARE(rig.database->measurementModel()->rowOfId(used), 1);
}

HALCYRA_WIDGET_TEST_MAIN(TestMeasurementWidgets)
#include "tst_measurementwidgets.moc"
