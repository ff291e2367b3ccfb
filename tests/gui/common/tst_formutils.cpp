/*
 * Checks helpers that prepare form widgets and tie a running request to a dialog. Two tests fill a
 * combo box with frequency bands and a spin box from a preset item, starting from widgets with
 * other contents to show that these are replaced. The request tests connect a ManualRequest to a
 * dialog, which puts up the wait cursor, and then emit its end signal. That must take the cursor
 * away, close the dialog and, after a failure, leave one message box in the recording prompter.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

#include "common/editors/formutils.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/abstractrequest.h"
#include "pxa/tree/presetdescription.h"
#include "support/presetfixture.h"
#include "support/recordingprompter.h"
#include "support/requestfakes.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A request that the test ends by hand.
class ManualRequest : public Pxa::AbstractRequest
{
public:
    // The state methods give fixed answers and do not change after fail() or finish(), so the
    // signals alone tell the helper that the request has ended.
    bool isStarted() const override { return true; }
    bool isFinished() const override { return false; }
    double progress() const override { return 0.0; }
    Pxa::DeviceErrorCode errorCode() const override { return Pxa::DeviceErrorCode(); }
    void cancel() override {}
    void fail(Pxa::AbstractRequest::FailureReason reason) { emit failed(reason); }
    void finish() { emit finished(); }
};

class NamedDevice : public FakeDevice
{
public:
    NamedDevice(FakeCommunicator *comm) : FakeDevice(comm, Pxa::ConnectionInfo()) {}
    // The name is fixed because the expected error texts quote it.
    QString displayName() const override { return QStringLiteral("Stage Left"); }
};

// A small dialog as the vendor data dialog shows it while its request runs.
std::unique_ptr<QDialog> makeDialog()
{
    // Layout and label get the dialog as parent and are deleted with it, so the returned pointer
    // owns them all.
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(QStringLiteral("Vendor Data"));
    auto *layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(QStringLiteral("Sending the vendor data to the device…"), dialog.get()));
    dialog->resize(320, 80);
    return dialog;
}

} // namespace

class TestFormUtils : public QObject
{
    Q_OBJECT

private slots:
    void bandComboSelectsTheBandOfTheFrequency_data();
    void bandComboSelectsTheBandOfTheFrequency();
    void spinBoxTakesRangeAndValueOfTheItem();
    void requestEndClosesTheDialog_data();
    void requestEndClosesTheDialog();
    void waitCursorGoesWhenTheDialogWentFirst();
};

void TestFormUtils::bandComboSelectsTheBandOfTheFrequency_data()
{
    // The expected index; -1 stands for the last entry, whatever the number of bands.
    QTest::addColumn<int>("bandType");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("row");

    // Octave centres 1000 * 10^((n - 5) * 0.3): row 1 about 63.1 Hz, row 2 about 125.9 Hz.
    QTest::newRow("octave: below row 1") << int(Pxa::Din::Octave) << 40.0 << 0;
    // Built with the same formula, (1 - 5) * 0.3 = -1.2, to meet the centre itself: a frequency
    // equal to a centre belongs to that row.
    QTest::newRow("octave: on the centre of row 1") << int(Pxa::Din::Octave) << 1000.0 * std::pow(10.0, -1.2) << 1;
    // 100 Hz is closer to 125.9 than to 63.1 but still gets row 1: the choice is the last centre
    // not above the frequency, not the nearest one.
    QTest::newRow("octave: between rows 1 and 2") << int(Pxa::Din::Octave) << 100.0 << 1;
    QTest::newRow("octave: above every centre") << int(Pxa::Din::Octave) << 1.0e6 << -1;
    // Third-octave band 16 is centred on 1000 Hz.
    QTest::newRow("third: 1 kHz") << int(Pxa::Din::Third) << 1000.0 << 16;
    QTest::newRow("third: just below 1 kHz") << int(Pxa::Din::Third) << 999.0 << 15;
    QTest::newRow("broadband: its only row") << int(Pxa::Din::Broadband) << 5000.0 << 0;
}

void TestFormUtils::bandComboSelectsTheBandOfTheFrequency()
{
    QFETCH(int, bandType);
    QFETCH(double, frequency);
    QFETCH(int, row);

    const auto type = Pxa::Din::BandType(bandType);
    QComboBox combo;
    // This entry must be gone afterwards, which shows that the helper clears the box before
    // filling it.
    combo.addItem(QStringLiteral("left over"));
    fillFrequencyBandCombo(&combo, type, frequency);

    const QStringList names = Pxa::Din::bandNames(type);
    // Without this check two empty lists would compare as equal below.
    QVERIFY(!names.isEmpty());
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i)
        shown.append(combo.itemText(i));
    QCOMPARE(shown, names);
    QCOMPARE(combo.currentIndex(), row < 0 ? names.size() - 1 : row);
}

void TestFormUtils::spinBoxTakesRangeAndValueOfTheItem()
{
    // The preset keeps working on this description, so it is declared first and destroyed last.
    Pxa::PresetDescription description;
    buildPresetSchema(description);
    Pxa::DPreset preset(&description);
    const Pxa::TIAddr gain{"device", "output", 1, "gain"};
    QVERIFY(preset.setValue(gain, -12.5));

    QDoubleSpinBox box;
    // The start range excludes -12.5 on purpose. A spin box clamps its value to the range, so a
    // helper that set the value before the range would end at 0.
    box.setRange(0.0, 1.0);
    box.setValue(0.5);
    initSpinBoxFromItem(preset.item(gain), &box);
    QCOMPARE(box.minimum(), -80.0);
    QCOMPARE(box.maximum(), 20.0);
    QCOMPARE(box.value(), -12.5);
}

void TestFormUtils::requestEndClosesTheDialog_data()
{
    // When the request finishes normally, reason and text are not used.
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("finished") << false << 0 << QString();
    QTest::newRow("timed out") << true << int(Pxa::AbstractRequest::TimedOut)
                               << QStringLiteral("Sending vendor data on \"Stage Left\" failed: \nRequest timed out.");
    QTest::newRow("rejected") << true << int(Pxa::AbstractRequest::Rejected)
                              << QStringLiteral(
                                     "Sending vendor data on \"Stage Left\" failed: \nRequest rejected by device.");
}

void TestFormUtils::requestEndClosesTheDialog()
{
    QFETCH(bool, fails);
    QFETCH(int, reason);
    QFETCH(QString, text);

    // Message boxes are recorded here, so that the test can check their contents.
    RecordingPrompterGuard prompter;
    FakeCommunicator communicator;
    NamedDevice device(&communicator);
    std::unique_ptr<QDialog> dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The dialog looks the same in every table row, so one picture is enough.
    if (!fails)
        SAVE_SCREENSHOT(dialog.get(), QStringLiteral("formutils-request-dialog"));

    ManualRequest request;
    connectRequestToDialog(dialog.get(), &request, &device, QStringLiteral("Sending Vendor Data"),
                           QStringLiteral("Sending vendor data"));
    // The cursor must be set by the connecting call itself, before the request sends any signal.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(dialog->isVisible());

    if (fails)
        request.fail(Pxa::AbstractRequest::FailureReason(reason));
    else
        request.finish();

    // Checked straight after the signal without running the event loop, so the cleanup must happen
    // within the emit. overrideCursor() is null only when no override is left on the stack.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!dialog->isVisible());
    if (!fails) {
        QVERIFY(prompter->boxes.isEmpty());
        return;
    }
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    // The dialog is closed but not deleted, since the test owns it, so it can still be the parent
    // of the box.
    QCOMPARE(box.parent.data(), dialog.get());
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Error Sending Vendor Data"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestFormUtils::waitCursorGoesWhenTheDialogWentFirst()
{
    RecordingPrompterGuard prompter;
    FakeCommunicator communicator;
    NamedDevice device(&communicator);
    std::unique_ptr<QDialog> dialog = makeDialog();
    ManualRequest request;
    connectRequestToDialog(dialog.get(), &request, &device, QStringLiteral("Sending Vendor Data"),
                           QStringLiteral("Sending vendor data"));
    // The dialog goes while the request is still running. The override cursor belongs to the whole
    // application, so it would stay if its removal depended on the dialog alone.
    dialog.reset();

    request.fail(Pxa::AbstractRequest::TimedOut);
    QVERIFY(!QApplication::overrideCursor());
    // A box would need the deleted dialog as its parent, so this failure is not reported.
    QVERIFY(prompter->boxes.isEmpty());
}

HALCYRA_WIDGET_TEST_MAIN(TestFormUtils)
#include "tst_formutils.moc"
