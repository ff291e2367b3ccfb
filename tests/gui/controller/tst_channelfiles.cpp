/*
 * Checks that one input channel of an amplifier preset can be saved to a .hych file and loaded
 * back, and that the paste dialog offers, blocks and remembers its choices. The file tests call
 * the save and load functions with a recording prompter in place, which supplies the file name and
 * keeps the file dialogs and message boxes for comparison. The dialog tests send real clicks and
 * key presses to a shown dialog. Both halves share application settings kept in a temporary
 * folder, which are reset before each test so that no remembered path or choice leaks into the
 * next.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "controller/channelfiles/channelpresetfile.h"
#include "controller/channelfiles/logicalchannelpastedialog.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/routing/channelrouting.h"
#include "support/developerpresets.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace ChannelFilesTest {

using TarnixCon::LogicalChannelPasteDialog;

namespace {

// The index counts from 0, so input(2) is the third input channel.
Pxa::TIAddr input(int n)
{
    return Pxa::TIAddr{"device", "input", n};
}

// Matches the exact visible text and returns null if no box has it. Most callers use the result
// unchecked, so a changed label in the dialog must be changed in BoxTexts and in the literals of
// the tests too.
QCheckBox *box(QWidget *dialog, const QString &text)
{
    for (QCheckBox *b : dialog->findChildren<QCheckBox *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Clicks a check box on its indicator: the box may be wider than what it draws.
void toggle(QCheckBox *checkBox)
{
    QTest::mouseClick(checkBox, Qt::LeftButton, Qt::NoModifier, QPoint(6, checkBox->height() / 2));
}

QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The order matters: pasteDialogApplyNeedsOneSetting takes the first seven entries as the settings
// to paste, so the mute box must stay last.
const QStringList BoxTexts = {QStringLiteral("EQ"),          QStringLiteral("Gain"),
                              QStringLiteral("Delay"),       QStringLiteral("Name and color"),
                              QStringLiteral("Polarity"),    QStringLiteral("Speaker Preset"),
                              QStringLiteral("Input"),       QStringLiteral("Mute after pasting")};

} // namespace

// Qt Test runs the private slots in the order declared here, with init before each test function
// and each data row. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestChannelFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void savedChannelReadsBackEqual();
    void saveAppendsTheSuffixAndRemembersTheFile();
    void failedSaveIsReported();
    void filesThatAreRefused_data();
    void filesThatAreRefused();
    void cancelledLoadSaysNothing();

    void pasteDialogFirstUse();
    void pasteDialogSpeakerPresetBlocked_data();
    void pasteDialogSpeakerPresetBlocked();
    void pasteDialogApplyNeedsOneSetting();
    void pasteDialogTagsAndRememberedChoice();

private:
    // Builds a fresh preset per call, owned by the caller, so a test can change it without
    // affecting others.
    std::unique_ptr<Pxa::DPreset> liveAmplifier();

    QTemporaryDir m_settingsDir;
    // Shared by all tests and not emptied between them, so files written by one test are still
    // there for the next. A new test needs its own file name if it relies on a file being absent,
    // as the "missing" row does.
    QTemporaryDir m_files;
    // Created in initTestCase, because liveAmplifier and the save and load calls need its
    // registry.
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestChannelFiles::initTestCase()
{
    QVERIFY(m_settingsDir.isValid() && m_files.isValid());
    // Format, path and names must be set before the first default-constructed QSettings, which
    // takes all of them from here. Otherwise the tests would read and clear settings outside the
    // temporary folder.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("HalcyraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("channelfiles"));
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestChannelFiles::init()
{
    // Clears first, then stores the bare folder as the last used path. A test that later finds
    // exactly this folder under the key knows that no file was remembered.
    QSettings().clear();
    QSettings().setValue(TarnixCon::channelPresetPathKey(), m_files.path());
}

std::unique_ptr<Pxa::DPreset> TestChannelFiles::liveAmplifier()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    // A channel other than the first is used, so that its index in the amplifier (2) differs from
    // its index in the saved file (0).
    const Pxa::TIAddr channel = input(2);
    preset->setValue(channel.child("name"), QStringLiteral("Sub L"));
    preset->setValue(channel.child("gain"), -4.5);
    preset->setValue(channel.child("delay192"), 1920);
    preset->setValue(channel.child("phase-inversion"), true);
    // The count comes first so that entry 1, the second of two, exists before its values are set.
    preset->setChildCount(channel, QStringLiteral("eq"), 2);
    preset->setValue(channel.child("eq", 1).child("frequency"), 80.0);
    preset->setValue(channel.child("eq", 1).child("gain"), -6.0);
    preset->setValue(channel.child("eq", 1).child("active"), true);
    return preset;
}

void TestChannelFiles::savedChannelReadsBackEqual()
{
    RecordingPrompterGuard prompter;
    const std::unique_ptr<Pxa::DPreset> live = liveAmplifier();
    const QString path = m_files.filePath(QStringLiteral("Sub L.hych"));
    // The answer has to be in place before the call, since the file dialog is answered from it
    // while saving runs.
    prompter->fileAnswer = path;
    QVERIFY(TarnixCon::saveChannelPreset(nullptr, *live, input(2), m_presets->registry()));
    QVERIFY(prompter->boxes.isEmpty());

    QCOMPARE(prompter->fileDialogs.size(), 1);
    const RecordingPrompter::FileDialog asked = prompter->fileDialogs.first();
    QVERIFY(asked.save);
    QCOMPARE(asked.caption, QStringLiteral("Save Channel Preset..."));
    QCOMPARE(asked.filter, QStringLiteral("Channel Presets (*.hych)"));
    // The suggested path is built from the folder stored by init, the channel name "Sub L" and the
    // suffix.
    QCOMPARE(asked.directory, path);

    prompter->fileAnswer = path;
    TarnixCon::LoadedChannelPreset loaded = TarnixCon::loadChannelPresetFile(nullptr, m_presets->registry());
    QVERIFY(prompter->boxes.isEmpty());
    QVERIFY(loaded.preset);
    QCOMPARE(loaded.fileName, path);
    QCOMPARE(prompter->fileDialogs.last().caption, QStringLiteral("Load Channel Preset..."));
    QVERIFY(!prompter->fileDialogs.last().save);

    Pxa::DPreset &read = *loaded.preset;
    QCOMPARE(read.presetTypeId(), 4003);
    // Only the chosen channel goes into the file: one input and no outputs, whatever the amplifier
    // held.
    QCOMPARE(read.childCount(Pxa::TIAddr{"device"}, QStringLiteral("input")), 1);
    QCOMPARE(read.childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")), 0);
    // What was input(2) in the amplifier is input(0) in the file.
    const Pxa::TIAddr channel = input(0);
    QCOMPARE(read.value(channel.child("name")).toString(), QStringLiteral("Sub L"));
    QCOMPARE(read.value(channel.child("gain")).toDouble(), -4.5);
    QCOMPARE(read.value(channel.child("delay192")).toInt(), 1920);
    QCOMPARE(read.value(channel.child("phase-inversion")).toBool(), true);
    QCOMPARE(read.childCount(channel, QStringLiteral("eq")), 2);
    QCOMPARE(read.value(channel.child("eq", 1).child("frequency")).toDouble(), 80.0);
    QCOMPARE(read.value(channel.child("eq", 1).child("gain")).toDouble(), -6.0);
    QCOMPARE(read.value(channel.child("eq", 1).child("active")).toBool(), true);
}

void TestChannelFiles::saveAppendsTheSuffixAndRemembersTheFile()
{
    RecordingPrompterGuard prompter;
    const std::unique_ptr<Pxa::DPreset> live = liveAmplifier();
    // The default name of a channel is its own name, in the folder last used.
    prompter->fileAnswer = m_files.filePath(QStringLiteral("x"));
    QVERIFY(TarnixCon::saveChannelPreset(nullptr, *live, input(2), m_presets->registry()));
    QCOMPARE(prompter->fileDialogs.first().directory, m_files.filePath(QStringLiteral("Sub L.hych")));
    const QString written = m_files.filePath(QStringLiteral("x.hych"));
    QVERIFY(QFile::exists(written));
    // The full path with the added suffix is remembered: the answer "x" is stored as "x.hych", not
    // as typed and not as the folder alone.
    QCOMPARE(QSettings().value(TarnixCon::channelPresetPathKey()).toString(), written);

    // Cancelling writes nothing and keeps the remembered file.
    prompter->fileAnswer.clear();
    QVERIFY(!TarnixCon::saveChannelPreset(nullptr, *live, input(0), m_presets->registry()));
    QCOMPARE(QSettings().value(TarnixCon::channelPresetPathKey()).toString(), written);
    QVERIFY(prompter->boxes.isEmpty());
}

void TestChannelFiles::failedSaveIsReported()
{
    RecordingPrompterGuard prompter;
    const std::unique_ptr<Pxa::DPreset> live = liveAmplifier();
    // The parent folder doesn't exist, so the file can't be created.
    const QString target = m_files.filePath(QStringLiteral("no-such-folder/Sub L.hych"));
    prompter->fileAnswer = target;
    // Must be registered before the call that logs the warning. It also makes the test fail if the
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed saving channel: ")));
    QVERIFY(!TarnixCon::saveChannelPreset(nullptr, *live, input(2), m_presets->registry()));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Saving Channel Preset"));
    QCOMPARE(prompter->boxes.first().text, QStringLiteral("The preset could not be exported to %1.").arg(target));
    QCOMPARE(QSettings().value(TarnixCon::channelPresetPathKey()).toString(), m_files.path());
}

void TestChannelFiles::filesThatAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // The %1 stays open here and is filled with the row's path when the message is compared.
    const QString unreadable = QStringLiteral("The preset file %1 could not be read.");
    const QString notChannel = QStringLiteral("The preset file %1 is not a Channel Preset.");
    QTest::newRow("missing file") << "missing" << unreadable;
    QTest::newRow("not XML") << "garbage" << unreadable;
    QTest::newRow("damaged value") << "damaged" << unreadable;
    QTest::newRow("whole amplifier preset") << "amplifier" << notChannel;
    QTest::newRow("channel preset without input") << "empty" << notChannel;
}

void TestChannelFiles::filesThatAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const QString path = m_files.filePath(kind + QStringLiteral(".hych"));
    const std::unique_ptr<Pxa::DPreset> live = liveAmplifier();
    // The "missing" kind matches none of these branches, so no file is written for it.
    if (kind == QLatin1String("garbage") || kind == QLatin1String("damaged")) {
        QByteArray bytes = "this is no preset";
        if (kind == QLatin1String("damaged")) {
            const auto channel = Pxl::createChannelPreset(*live, input(2), m_presets->registry());
            bytes = Pxa::presetToXmlBytes(channel.get());
            // Cut off in the middle of the channel.
            bytes.truncate(bytes.indexOf("<delay192>"));
            // If the tag weren't in the XML, indexOf would give -1 and truncate would leave
            // nothing. This check stops the test then, instead of letting an empty file pass for a
            // damaged one.
            QVERIFY(!bytes.isEmpty());
        }
        // The file object is local to this branch, so its destructor flushes and closes it before
        // the load below reads the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    } else if (kind == QLatin1String("amplifier")) {
        // A complete, well-formed file, so the refusal is about the kind of preset and brings the
        // other message.
        Pxa::writePresetXml(live.get(), path);
    } else if (kind == QLatin1String("empty")) {
        // Has the same type id as a saved channel, 4003, so here it is the absent input that
        // causes the refusal.
        const std::unique_ptr<Pxa::DPreset> empty = m_presets->make(4003);
        Pxa::writePresetXml(empty.get(), path);
    }

    RecordingPrompterGuard prompter;
    prompter->fileAnswer = path;
    const TarnixCon::LoadedChannelPreset loaded = TarnixCon::loadChannelPresetFile(nullptr, m_presets->registry());
    QVERIFY(!loaded.preset);
    QVERIFY(loaded.fileName.isEmpty());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Loading Channel Preset"));
    QCOMPARE(prompter->boxes.first().text, text.arg(path));
    // A refused file is not remembered; the folder set by init is still there.
    QCOMPARE(QSettings().value(TarnixCon::channelPresetPathKey()).toString(), m_files.path());
}

void TestChannelFiles::cancelledLoadSaysNothing()
{
    RecordingPrompterGuard prompter;
    // No file answer is set, which the prompter treats as a cancelled dialog.
    const TarnixCon::LoadedChannelPreset loaded = TarnixCon::loadChannelPresetFile(nullptr, m_presets->registry());
    QVERIFY(!loaded.preset);
    QVERIFY(loaded.fileName.isEmpty());
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(prompter->fileDialogs.first().directory, m_files.path());
    QCOMPARE(prompter->fileDialogs.first().filter, QStringLiteral("Channel Presets (*.hych)"));
}

void TestChannelFiles::pasteDialogFirstUse()
{
    // The second argument is the reason why the speaker preset can't be pasted. With 0 nothing
    // blocks it; 1 and 2 are covered by the blocked test.
    LogicalChannelPasteDialog dialog(QStringLiteral("Paste onto Channel 2"), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Paste onto Channel 2"));
    for (const QString &text : BoxTexts) {
        // Checked first because a failing QVERIFY2 leaves the test, which keeps the lines below
        // from using a null box.
        QVERIFY2(box(&dialog, text), qPrintable(text));
        QVERIFY2(box(&dialog, text)->isChecked(), qPrintable(text));
        QVERIFY(box(&dialog, text)->isEnabled());
    }
    QVERIFY(button(&dialog, QStringLiteral("Apply"))->isEnabled());
    QVERIFY(button(&dialog, QStringLiteral("Apply"))->isDefault());
    QCOMPARE(button(&dialog, QStringLiteral("Apply"))->property("ver4_style").toString(), QStringLiteral("accent"));
    QVERIFY(dialog.isEqChecked() && dialog.isSpeakerPresetChecked() && dialog.isMuteAfterPasteChecked());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("controller_channel_paste"));
}

void TestChannelFiles::pasteDialogSpeakerPresetBlocked_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("warning");
    QTest::newRow("not available")
        << 1 << QStringLiteral("Speaker preset is not available on the target device or in local library");
    QTest::newRow("outputs missing")
        << 2 << QStringLiteral("Speaker preset cannot be applied due to the unavailable outputs");
}

void TestChannelFiles::pasteDialogSpeakerPresetBlocked()
{
    QFETCH(int, reason);
    QFETCH(QString, warning);
    LogicalChannelPasteDialog dialog(QStringLiteral("Paste"), reason);
    QCheckBox *speaker = box(&dialog, QStringLiteral("Speaker Preset"));
    QVERIFY(!speaker->isChecked());
    QVERIFY(!speaker->isEnabled());
    QVERIFY(!dialog.isSpeakerPresetChecked());
    // The warning is found by its isWarning property, not by its text, so that a wrong text shows
    // up as a failed comparison.
    QLabel *warningLabel = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->property("isWarning").toBool())
            warningLabel = label;
    QVERIFY(warningLabel);
    QCOMPARE(warningLabel->text(), warning);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("controller_channel_paste_blocked_%1").arg(reason));
    QTest::mouseClick(button(&dialog, QStringLiteral("Apply")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("LogicalChannelPasteDialog/speaker")).toBool(), false);
    // A key that was never written also reads as false, so this true value is what proves that
    // Apply stored the choices.
    QCOMPARE(settings.value(QStringLiteral("LogicalChannelPasteDialog/eq")).toBool(), true);
}

void TestChannelFiles::pasteDialogApplyNeedsOneSetting()
{
    LogicalChannelPasteDialog dialog(QStringLiteral("Paste"), 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *apply = button(&dialog, QStringLiteral("Apply"));
    const QStringList settingsBoxes = BoxTexts.mid(0, 7);
    // Apply is checked before each click, so on the seventh round it must still be enabled with a
    // single setting ticked. Only after that click may it be disabled.
    for (const QString &text : settingsBoxes) {
        QVERIFY2(apply->isEnabled(), qPrintable(text));
        toggle(box(&dialog, text));
        QVERIFY(!box(&dialog, text)->isChecked());
    }
    QVERIFY(!apply->isEnabled());
    // Mute after pasting is no setting of its own.
    toggle(box(&dialog, QStringLiteral("Mute after pasting")));
    QVERIFY(!apply->isEnabled());
    toggle(box(&dialog, QStringLiteral("Polarity")));
    QVERIFY(apply->isEnabled());
    // With just Polarity ticked again, one tag is left.
    QCOMPARE(dialog.valueTagsToCopy(), QStringList{QStringLiteral("phase-inversion")});
}

void TestChannelFiles::pasteDialogTagsAndRememberedChoice()
{
    {
        LogicalChannelPasteDialog dialog(QStringLiteral("Paste"), 0);
        // The comparison includes the order of the tags. Some boxes give two tags, such as Delay
        // with "delay192" and "bypass-delay", while Speaker Preset and the mute box add none to
        // this list.
        QCOMPARE(dialog.valueTagsToCopy(),
                 (QStringList{"bypass-eq", "gain", "delay192", "bypass-delay", "name", "colour", "phase-inversion",
                              "inputtype"}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        toggle(box(&dialog, QStringLiteral("Gain")));
        toggle(box(&dialog, QStringLiteral("EQ")));
        toggle(box(&dialog, QStringLiteral("Mute after pasting")));
        // Clearing Gain drops "gain" and clearing EQ drops "bypass-eq", so six of the eight tags
        // remain. The mute box changes nothing here.
        QCOMPARE(dialog.valueTagsToCopy(),
                 (QStringList{"delay192", "bypass-delay", "name", "colour", "phase-inversion", "inputtype"}));
        QVERIFY(!dialog.isEqChecked());
        QVERIFY(!dialog.isMuteAfterPasteChecked());
        // Cancel stores nothing.
        QTest::mouseClick(button(&dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QSettings().contains(QStringLiteral("LogicalChannelPasteDialog/gain")));
    }
    {
        LogicalChannelPasteDialog dialog(QStringLiteral("Paste"), 0);
        // Gain was cleared in the cancelled dialog, so a ticked box shows that the choice was
        // dropped.
        QVERIFY(box(&dialog, QStringLiteral("Gain"))->isChecked());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        toggle(box(&dialog, QStringLiteral("Gain")));
        toggle(box(&dialog, QStringLiteral("Mute after pasting")));
        // Return triggers the default button, Apply, so this path accepts and stores without a
        // mouse click.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    LogicalChannelPasteDialog again(QStringLiteral("Paste"), 0);
    QVERIFY(!box(&again, QStringLiteral("Gain"))->isChecked());
    QVERIFY(!again.isMuteAfterPasteChecked());
    // EQ was cleared only in the cancelled dialog; the accepted one left it ticked.
    QVERIFY(again.isEqChecked());
    QVERIFY(!again.valueTagsToCopy().contains(QStringLiteral("gain")));
}

} // namespace ChannelFilesTest

using ChannelFilesTest::TestChannelFiles;

// The class has Q_OBJECT and is defined in a .cpp file, so the generated .moc has to be included
// after the definition.
HALCYRA_WIDGET_TEST_MAIN(TestChannelFiles)
#include "tst_channelfiles.moc"
