// The scenario's "Preset Lib" page driven as a user would: the description
// of no, one and several selected presets (amplifier, loudspeaker systems of
// category 0 and 1, different profiles, no profile), names shown as text in
// a view that follows no link and loads nothing, the quick search, renaming
// in place under the library's name rules, and user presets of an emulated
// device dropped onto the table, downloaded under the busy overlay or refused
// with a box that shows the device's name as text.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextBlock>
#include <QtTest>

#include <memory>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/libraries/localpresetlibraryglobalmodel.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "scenario/views/readonlylibexaminedialog.h"
#include "scenario/views/readonlylibuploaddialog.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/filtermodelpresetsearch.h"
#include "pxl/userpresets/userpresetmimedata.h"
#include "scenario/editors/inerttextbrowser.h"
#include "scenario/editors/presetlibraryeditor.h"
#include "support/emulatedmanagerrig.h"
#include "support/encoderlibrarydevice.h"
#include "support/presetlibraryfixture.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"
#include "support/viewdrops.h"

using Index = Pxa::PresetInfoList::Index;

namespace {

// Knows every amplifier.
class EditorDspLibrary : public Pxl::ScenarioDspLibrary
{
public:
    FileCheck checkDefinitionFile(const QString &) override { return {}; }
    void setDevicesModel(Pxl::DevicesModel *) override {}
    bool knowsDefinition(const QString &) const override { return true; }
};

// The line "Line" is of system category 0, the column "Column" of category 1.
class EditorSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    // A default-constructed QFuture is already finished and cancelled and carries no result, so
    // code that waits for this check is not held up.
    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    // A type other than "Column" falls to category 0, so a new system type used in a test counts
    // as a line unless it is added here.
    int systemCategory(const QString &type) const override { return type == QLatin1String("Column") ? 1 : 0; }
    // The markup in the name is deliberate. The details must show it literally, as in "of type
    // Line <i>System</i>", and a view that rendered it would lose the tags from its plain text and
    // fail the comparison.
    QString systemDisplayName(const QString &type) const override { return type + QStringLiteral(" <i>System</i>"); }
};

// Builds the same profile for equal types, apart from nothing but the type name between different
// ones. "Line A" and "Line B" therefore share a profile and can be described together, while
// "Pillar" differs from them although its components are the same.
Pxl::PresetDeviceSpec systemSpec(const QString &type)
{
    Pxl::PresetDeviceSpec profile;
    profile.category = 1;
    profile.vendorId = 7;
    profile.systemType = type;
    // The tags in the first name test escaping, and the angles test the formatting: 0.0 has to
    // appear as "(at 0.0°)" and -2.5 as "(at -2.5°)", each with one decimal.
    profile.components = {{QStringLiteral("<b>Top</b>"), 0.0}, {QStringLiteral("Module"), -2.5}};
    return profile;
}

// Records whether the page was still busy when a box opened.
class BusyWatchingPrompter : public RecordingPrompter
{
public:
    // Set by the test after the editor is built, because the prompter is installed first. The
    // QPointer turns null when the editor is destroyed, while the prompter stays installed until
    // cleanup().
    QPointer<PresetLibraryEditor> editor;
    // One entry for each box, in the order of opening, so entry i belongs to box i of the base
    // class's list.
    QList<bool> busyAtBox;

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton, Qt::TextFormat format) override
    {
        // Taken before the call is passed on, so it is the state at the moment of opening. Without
        // an editor the entry is false as well, so a test that relies on it has to set the editor
        // first.
        busyAtBox.append(editor && editor->isBusy());
        return RecordingPrompter::message(parent, icon, title, text, buttons, defaultButton, format);
    }
};

// Reads column 0 through the model the view itself uses, so the names come in the order shown and
// rows hidden by the quick search are missing.
QStringList tableNames(QTableView *table)
{
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, 0).data().toString();
    return names;
}

// Clicks the rows of the named presets, the later ones with Ctrl.
void selectByName(QTableView *table, const QStringList &names)
{
    // Starts from an empty selection, so an empty list of names leaves nothing selected, which the
    // "nothing" row of the details test needs.
    table->clearSelection();
    const QStringList shown = tableNames(table);
    for (int i = 0; i < names.size(); ++i) {
        const int row = shown.indexOf(names.at(i));
        // A failed check here leaves only this helper and not the test that called it.
        // detailsOfTheSelection() therefore compares the number of selected rows afterwards.
        QVERIFY2(row >= 0, qPrintable(names.at(i)));
        const QRect rect = table->visualRect(table->model()->index(row, 1));
        // The first click has no modifier and replaces the selection, the later ones add to it
        // with Ctrl. visualRect() gives viewport coordinates, which is why the click goes to the
        // viewport and not to the table.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier, rect.center());
    }
}

QStringList detailLines(QTextBrowser *view)
{
    // Works on the plain text, in which rendered tags would be gone and escaped ones remain
    // readable. Empty lines are dropped, so the expected lists depend on the text and not on the
    // spacing between paragraphs.
    return view->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The line edit open in the table's cells; null when none is open.
QLineEdit *openEditor(QTableView *table)
{
    for (QLineEdit *edit : table->viewport()->findChildren<QLineEdit *>()) {
        // An item view hides a closed editor and deletes it later from the event loop, so a child
        // that is still there but hidden does not count as open.
        if (edit->isVisible())
            return edit;
    }
    return nullptr;
}

bool hasAnchorOrImage(const QTextDocument *document)
{
    // Visits every fragment of every block. An image is a fragment of its own with an image
    // format, so it is found even though the plain text shows no tag for it.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() || format.isImageFormat())
                return true;
        }
    }
    return false;
}

// Shows the editor at 402 x 475 and waits until it is on screen.
bool presetLibShown(PresetLibraryEditor &editor)
{
    editor.resize(402, 475);
    editor.show();
    return QTest::qWaitForWindowExposed(&editor);
}

} // namespace

// Each test builds its own scenario and editor, while the registry and the two libraries are made
// once in initTestCase() and shared. Tests that expect message boxes install a prompter, and
// cleanup() removes it again.
class TestPresetLibraryEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void detailsOfTheSelection_data();
    void detailsOfTheSelection();
    void detailsFollowNoLinkAndLoadNothing();
    void renameInPlace();
    void presetsDroppedFromADevice();
    void refusedDownloadShowsTheDeviceNameAsText();
    void readOnlyLibButtonsOpenTheirDialogs();

private:
    // Returns null when the scenario cannot be set up, so every caller checks the pointer before
    // using it.
    std::unique_ptr<PresetLibraryFixture> libraryScenario();

    // The fixtures get plain pointers to this object and to the two libraries below. As members
    // they outlive the scenario that each test holds as a local variable.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioDspLibrary> m_dsp;
    std::unique_ptr<Pxl::ScenarioSpeakerLibrary> m_speakers;
};

void TestPresetLibraryEditor::initTestCase()
{
    // Comes before anything else is built, so that objects reading settings while they are
    // constructed find the empty test settings.
    useEmptyTestSettings(QStringLiteral("TestPresetLibraryEditor"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    m_dsp = std::make_unique<EditorDspLibrary>();
    m_speakers = std::make_unique<EditorSpeakerLibrary>();
}

void TestPresetLibraryEditor::cleanup()
{
    // Runs after each test function and each data row, also after a failed one, so no prompter
    // reaches the next test. The test's local editor is already destroyed by then, so the prompter
    // outlives it.
    PxaGui::Prompter::install(nullptr);
}

// A scenario with a second-generation amplifier and the presets "<b>Hall</b>",
// "Club" and "Stage" of its profile, "Other" and "Second" of a
// first-generation amplifier, "Line A" and "Line B" of the line, "Pillar" of
// the column, and "Loose" without a profile.
std::unique_ptr<PresetLibraryFixture> TestPresetLibraryEditor::libraryScenario()
{
    std::unique_ptr<Pxa::DPreset> working = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QStringList statements = PresetLibraryFixture::amplifier2Rows(Pxl::encodeStoredPresetXml(*working));
    // Appended after the fixture's own rows because it copies the XML of the preset with id 1,
    // which has to exist by then. The NULL in device_spec_id is what makes "Loose" a preset
    // without a profile.
    statements << QStringLiteral("INSERT INTO preset (name, xml, device_spec_id) "
                                 "SELECT 'Loose', xml, NULL FROM preset WHERE id = 1;");
    auto scenario = std::make_unique<PresetLibraryFixture>(m_registry.get(), statements, m_dsp.get(), m_speakers.get());
    // The amplifier supplies the profile of three presets below. Checking for it here also lets
    // the tests call value(0) on the same list without getting a null pointer.
    if (!scenario->isReady() || scenario->manager->devicesModel()->amplifier2Objects().isEmpty())
        return nullptr;
    const Pxl::PresetDeviceSpec amplifier =
        scenario->manager->devicesModel()->amplifier2Objects().value(0)->presetDeviceSpec();
    // The chain stops at the first preset that cannot be added, and the caller then gets null
    // instead of a half-filled library. The eight presets here and "Loose" make the nine that the
    // tests count on.
    const bool added = scenario->addPreset(QStringLiteral("<b>Hall</b>"), amplifier)
                       && scenario->addPreset(QStringLiteral("Club"), amplifier)
                       && scenario->addPreset(QStringLiteral("Stage"), amplifier)
                       && scenario->addPreset(QStringLiteral("Other"), PresetLibraryFixture::amplifierSpec(29, 273, 1))
                       && scenario->addPreset(QStringLiteral("Second"), PresetLibraryFixture::amplifierSpec(29, 273, 1))
                       && scenario->addPreset(QStringLiteral("Line A"), systemSpec(QStringLiteral("Line")))
                       && scenario->addPreset(QStringLiteral("Line B"), systemSpec(QStringLiteral("Line")))
                       && scenario->addPreset(QStringLiteral("Pillar"), systemSpec(QStringLiteral("Column")));
    return added ? std::move(scenario) : nullptr;
}

void TestPresetLibraryEditor::detailsOfTheSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("lines");
    // The numbers given to amplifierSpec(29, 273, 1) in hexadecimal: 29 is 1d, 273 is 0111 and 1
    // is 0001. Changing them in libraryScenario() means changing this text too.
    const QString amplifierType = QStringLiteral("of type Unknown Amplifier (0x1d:0111:0001)");
    QTest::newRow("nothing") << QStringList() << QStringList{"Preset Lib contains 9 preset(s)"};
    // The expected last line ends with the space after "based on ", since nothing follows it for
    // this profile. Trimming the lines before the comparison would break this row.
    QTest::newRow("amplifier preset") << QStringList{"Other"} << QStringList{"Other", amplifierType, "based on "};
    QTest::newRow("second-generation amplifier preset")
        << QStringList{"<b>Hall</b>"} << QStringList{"<b>Hall</b>", "of type ?", "ERROR: Unknown device category"};
    // A system of category 0 is described with one line per component, in the order in which
    // systemSpec() lists them.
    QTest::newRow("system of category 0")
        << QStringList{"Line A"}
        << QStringList{"Line A", "of type Line <i>System</i>", "<b>Top</b> (at 0.0\u00b0)", "Module (at -2.5\u00b0)"};
    // "Pillar" has the same two components as the lines, but for category 1 no component lines are
    // expected. The row would fail if the category were ignored.
    QTest::newRow("system of category 1")
        << QStringList{"Pillar"} << QStringList{"Pillar", "of type Column <i>System</i>"};
    QTest::newRow("no profile")
        << QStringList{"Loose"} << QStringList{"Loose", "ERROR: Preset contains no device specification"};
    // Selected in the reverse of the order shown, so the result must not depend on which preset
    // was clicked first. With several presets the count takes the place of the name.
    QTest::newRow("two of one amplifier") << QStringList{"Second", "Other"}
                                          << QStringList{"2 preset(s) selected", amplifierType};
    QTest::newRow("two of one system")
        << QStringList{"Line A", "Line B"}
        << QStringList{"2 preset(s) selected", "of type Line <i>System</i>", "<b>Top</b> (at 0.0\u00b0)",
                       "Module (at -2.5\u00b0)"};
    // Three presets of three different profiles: one common type line replaces the descriptions,
    // and no component or error line may follow.
    QTest::newRow("different profiles")
        << QStringList{"Club", "Other", "Pillar"} << QStringList{"3 preset(s) selected", "of different types"};
    // A preset without a profile counts as a type different from one that has a profile. The error
    // line that "Loose" gets when selected alone must not appear here.
    QTest::newRow("profile and none")
        << QStringList{"Club", "Loose"} << QStringList{"2 preset(s) selected", "of different types"};
}

void TestPresetLibraryEditor::detailsOfTheSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, lines);
    const auto scenario = libraryScenario();
    QVERIFY(scenario);
    // Declared after the scenario and so destroyed before it, since the editor works on the
    // scenario's manager. The null pointer stands for no model of connected devices, which only
    // the drop tests need.
    PresetLibraryEditor editor(scenario->manager.get(), nullptr);
    QVERIFY(presetLibShown(editor));
    auto *table = editor.findChild<QTableView *>(QStringLiteral("overviewTable"));
    auto *details = editor.findChild<QTextBrowser *>(QStringLiteral("detailView"));
    QVERIFY(table && details);
    // Watches the table's model through the clicks that follow. In this mode a broken model rule
    // is reported as a test failure and not merely logged.
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Sorted by name; the virtual matrix's preset is not listed.
    QCOMPARE(tableNames(table), (QStringList{"<b>Hall</b>", "Club", "Line A", "Line B", "Loose", "Other", "Pillar",
                                             "Second", "Stage"}));
    selectByName(table, selected);
    QCOMPARE(table->selectionModel()->selectedRows().size(), selected.size());
    QCOMPARE(detailLines(details), lines);
    QVERIFY(!hasAnchorOrImage(details->document()));
    // Turns the row's tag into a usable part of a file name, for example "no profile" into
    // "no_profile", so each row gets a picture of its own.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    SAVE_SCREENSHOT(&editor, QStringLiteral("presetlibraryeditor_details_") + tag);
}

void TestPresetLibraryEditor::detailsFollowNoLinkAndLoadNothing()
{
    const auto scenario = libraryScenario();
    QVERIFY(scenario);
    // As long as a preset name may be.
    const QString linkName = QStringLiteral("<a href=f><img src=f>");
    // An amplifier profile gives the details a full description around the name, so the name is
    // tested within the text the page normally builds.
    QVERIFY(scenario->addPreset(linkName, PresetLibraryFixture::amplifierSpec(29, 273, 1)));
    PresetLibraryEditor editor(scenario->manager.get(), nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *table = editor.findChild<QTableView *>(QStringLiteral("overviewTable"));
    auto *details = editor.findChild<InertTextBrowser *>(QStringLiteral("detailView"));
    QVERIFY(table && details);
    selectByName(table, {linkName});
    // The name is expected unchanged as the first line. value(0) yields an empty string when there
    // are no lines, so an empty view fails the comparison instead of stopping the program.
    QCOMPARE(detailLines(details).value(0), linkName);
    QVERIFY(!hasAnchorOrImage(details->document()));
    // With openLinks off, QTextBrowser only reports a clicked link and does not load its target.
    // The second property covers targets that would be handed to the desktop.
    QVERIFY(!details->openLinks());
    QVERIFY(!details->openExternalLinks());
    for (int type : {int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource),
                     int(QTextDocument::HtmlResource)})
        QVERIFY(!details->loadResource(type, QUrl(QStringLiteral("file:///etc/hostname"))).isValid());

    // Even a text with a real link: clicking it goes nowhere.
    InertTextBrowser browser;
    // The link stands at the start of the first paragraph because the click below is aimed from
    // the first block. The image makes the document ask for a resource as well.
    browser.setHtml(QStringLiteral("<p><a href=\"file:///etc/hostname\">follow me</a></p><img src=\"file:///etc/hostname\">"));
    browser.resize(300, 100);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QSignalSpy clicked(&browser, &QTextBrowser::anchorClicked);
    const QRect at = browser.cursorRect(QTextCursor(browser.document()->firstBlock()));
    // The cursor rectangle lies just before the first letter, so the click is moved 8 pixels to
    // the right to land on the link's text.
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, at.center() + QPoint(8, 0));
    // Proves that the click really hit the link. Without this check the two below would also pass
    // for a click that missed.
    QCOMPARE(clicked.count(), 1);
    // setHtml() leaves the source empty, and following the link would set it to the target's
    // address.
    QVERIFY(browser.source().isEmpty());
    QVERIFY(browser.toPlainText().startsWith(QLatin1String("follow me")));
}

void TestPresetLibraryEditor::renameInPlace()
{
    const auto scenario = libraryScenario();
    QVERIFY(scenario);
    PresetLibraryEditor editor(scenario->manager.get(), nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *table = editor.findChild<QTableView *>(QStringLiteral("overviewTable"));
    auto *search = editor.findChild<QLineEdit *>(QStringLiteral("quickSearchEdit"));
    auto *details = editor.findChild<QTextBrowser *>(QStringLiteral("detailView"));
    QCOMPARE(search->placeholderText(), QStringLiteral("Search in Preset Lib"));
    // This is the unfiltered library, not the model the table shows, so its row numbers must not
    // be used on the table while a search is active.
    Pxl::LocalPresetLibraryGlobalModel *library = editor.libraryModel();
    // The library's Rename command of the preset with that name.
    auto rename = [library](const QString &name) {
        // Looks the preset up by its name in column 0 and sends the command to column 2 of the
        // same row. The result is false when the name is missing, and otherwise whatever the model
        // answers.
        for (int row = 0; row < library->rowCount(); ++row) {
            if (library->index(row, 0).data().toString() == name)
                return library->setData(library->index(row, 2), Pxl::LocalPresetLibraryGlobalModel::RenameCommand,
                                        Pxl::RunRowCommandRole);
        }
        return false;
    };

    // A search that hides every row leaves the count whole; a rename asked
    // for a hidden preset opens no editor.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    QCOMPARE(table->model()->rowCount(), 0);
    // The count describes the library and not the visible rows: it stays at 9 while the table has
    // none.
    QCOMPARE(detailLines(details), QStringList{"Preset Lib contains 9 preset(s)"});
    QVERIFY(rename(QStringLiteral("Club")));
    QVERIFY(!openEditor(table));
    // The filter has to be gone before the next rename, because an editor can open only on a row
    // that is shown.
    search->clear();
    QCOMPARE(table->model()->rowCount(), 9);

    // A name that another preset of the same profile has is refused.
    QVERIFY(rename(QStringLiteral("Club")));
    QLineEdit *edit = openEditor(table);
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("Club"));
    // The editor starts with the old name, so it is selected first and the typing replaces it.
    // Otherwise the letters would be added to "Club".
    edit->selectAll();
    // "Stage" has the same amplifier profile as "Club", which is what makes the name taken.
    QTest::keyClicks(edit, QStringLiteral("Stage"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Still open: Return does not take the name.
    QCOMPARE(openEditor(table), edit);
    SAVE_SCREENSHOT(&editor, QStringLiteral("presetlibraryeditor_rename_refused"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QTRY_VERIFY(!openEditor(table));
    QVERIFY(tableNames(table).contains(QStringLiteral("Club")));
    // Exactly one "Stage" shows that the refused name was not stored under the second preset
    // either.
    QCOMPARE(tableNames(table).count(QStringLiteral("Stage")), 1);

    // A free name is taken; its own name does not count as taken.
    QVERIFY(rename(QStringLiteral("Club")));
    // Fetched anew, because the editor of the refused rename has been closed and the old pointer
    // must not be used.
    edit = openEditor(table);
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Arena"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Qt's item delegates commit on Return through the event loop, so the new name may appear only
    // a moment later.
    QTRY_VERIFY(tableNames(table).contains(QStringLiteral("Arena")));
    QVERIFY(!tableNames(table).contains(QStringLiteral("Club")));
    // The search matches what is shown.
    QTest::keyClicks(search, QStringLiteral("ARE"));
    // Typing "ARE" finds "Arena", so the search ignores case, and it works on the new name right
    // after the rename.
    QCOMPARE(tableNames(table), QStringList{"Arena"});
}

void TestPresetLibraryEditor::presetsDroppedFromADevice()
{
    const auto scenario = libraryScenario();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    const Pxa::DeviceIdentity identity = Pxl::deviceSpecIdentity(amplifier->presetDeviceSpec(), nullptr);
    // The emulated device gets the identity of the scenario's amplifier, so its presets fit that
    // amplifier's profile. The preset store is switched on because the test saves presets on the
    // device next.
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEmulatedIdentity(data, d, identity.vendor, identity.deviceTypeId, identity.modelIds.first());
        d->setPresetStore(true);
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QList<Index> indexes;
    for (int n = 0; n < 2; ++n) {
        std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
        // The name inside the preset is the one the library shows after the download, "Dev 0" and
        // "Dev 1" here.
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), QStringLiteral("Dev %1").arg(n));
        indexes << Index(quint8(20 + n), false, 0);
        // Stores one preset at a time and waits for its request before sending the next. The
        // preset is released at the end of each round, so it stays alive while its request is
        // running.
        QSignalSpy stored(device->presetListSyncer->submitPresetAt(preset.get(), indexes.last(), true),
                          &Pxa::AbstractRequest::finished);
        QVERIFY(stored.wait(10000));
    }
    Pxl::SystemConnectedDevicesModel connected(rig.manager.get(), scenario->manager.get(), scenario->configuration());
    auto prompter = std::make_unique<BusyWatchingPrompter>();
    // Ownership goes to install(), so this plain pointer is kept to read the records. It stays
    // valid until cleanup() replaces the prompter.
    BusyWatchingPrompter *boxes = prompter.get();
    PxaGui::Prompter::install(std::move(prompter));

    PresetLibraryEditor editor(scenario->manager.get(), &connected);
    boxes->editor = &editor;
    QVERIFY(presetLibShown(editor));
    auto *table = editor.findChild<QTableView *>(QStringLiteral("overviewTable"));
    auto *details = editor.findChild<QTextBrowser *>(QStringLiteral("detailView"));
    // Created before the drop, so the signal cannot be missed however quickly the download ends.
    QSignalSpy finished(editor.libraryModel(), &Pxl::LocalPresetLibraryGlobalModel::downloadFinished);
    Pxl::DeviceUserPresetMimeData drag(device->presetListSyncer, indexes);
    QVERIFY(HalcyraTest::dropOnView(table, &drag));
    // The page is covered while the presets come.
    QVERIFY(editor.isBusy());
    SAVE_SCREENSHOT(&editor, QStringLiteral("presetlibraryeditor_downloading"));
    QVERIFY(finished.wait(20000));
    QVERIFY(!editor.isBusy());
    QVERIFY(tableNames(table).contains(QStringLiteral("Dev 0")));
    QVERIFY(tableNames(table).contains(QStringLiteral("Dev 1")));
    // The nine presets of the scenario and the two downloaded ones. The selection is still empty,
    // so the details show the count.
    QCOMPARE(detailLines(details), QStringList{"Preset Lib contains 11 preset(s)"});
    QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->describeBoxes()));
    SAVE_SCREENSHOT(&editor, QStringLiteral("presetlibraryeditor_downloaded"));
}

void TestPresetLibraryEditor::refusedDownloadShowsTheDeviceNameAsText()
{
    const auto scenario = libraryScenario();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    const Pxa::DeviceIdentity identity = Pxl::deviceSpecIdentity(amplifier->presetDeviceSpec(), nullptr);
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        // The name holds both a tag and an ampersand, the characters that would be lost or changed
        // if it were put into rich text unescaped.
        data.setName(QStringLiteral("<b>Amp</b> & Co"));
        makeEmulatedIdentity(data, d, identity.vendor, identity.deviceTypeId, identity.modelIds.first());
        d->setPresetStore(true);
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    const Index index(20, false, 0);
    QSignalSpy stored(device->presetListSyncer->submitPresetAt(preset.get(), index, true),
                      &Pxa::AbstractRequest::finished);
    QVERIFY(stored.wait(10000));
    // Reads of presets are refused from now on.
    rig.onEmulated(2, [](Emu::EmulatedDevice *d) {
        // Installed only after the preset has been stored, so that saving it still works. A
        // command is refused with code 5 when its first byte is 0x06 and bit 0x04 of its third
        // byte is set, and 0 lets it pass. The 5 comes back in the box as "(error code 5)".
        d->setRefusalSource([](const QByteArray &command) {
            return quint8(command.at(0)) == 0x06 && (quint8(command.at(2)) & 0x04) ? 5 : 0;
        });
    });
    Pxl::SystemConnectedDevicesModel connected(rig.manager.get(), scenario->manager.get(), scenario->configuration());
    auto prompter = std::make_unique<BusyWatchingPrompter>();
    BusyWatchingPrompter *boxes = prompter.get();
    PxaGui::Prompter::install(std::move(prompter));
    PresetLibraryEditor editor(scenario->manager.get(), &connected);
    boxes->editor = &editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *table = editor.findChild<QTableView *>(QStringLiteral("overviewTable"));
    const int before = table->model()->rowCount();
    Pxl::DeviceUserPresetMimeData drag(device->presetListSyncer, {index});
    QVERIFY(HalcyraTest::dropOnView(table, &drag));
    // Waits for the box itself, since that is the end of a refused download that the user sees.
    QTRY_COMPARE_WITH_TIMEOUT(boxes->boxes.size(), 1, 20000);
    // Refers into the list of boxes. The second box further down is appended to that list and may
    // move its contents, so this reference is used only before then.
    const RecordingPrompter::Box &box = boxes->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Preset Download Failed"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.format, Qt::RichText);
    // The box is rich text, yet the text as shown must contain the tags and the ampersand of the
    // device name. That holds only if the name was escaped when the message was put together.
    QCOMPARE(box.shownText().simplified(),
             QStringLiteral("Failed to download presets from device: Failed Downloading Presets: Our request was "
                            "rejected by \"<b>Amp</b> & Co\" (error code 5)"));
    // The overlay was gone before the box opened.
    QCOMPARE(boxes->busyAtBox, QList<bool>{false});
    QVERIFY(!editor.isBusy());
    // A refused download leaves no partial or empty preset behind in the table.
    QCOMPARE(table->model()->rowCount(), before);

    // Dropped presets that cannot be tied to one configuration of their
    // source device are refused with a box of their own.
    emit editor.libraryModel()->presetSourceIdentificationFailed();
    // Checked without waiting: the box has to be recorded by the time the emit returns.
    QCOMPARE(boxes->boxes.size(), 2);
    QCOMPARE(boxes->boxes.at(1).title, QStringLiteral("Failed to Determine Source Configuration"));
    QCOMPARE(boxes->boxes.at(1).icon, QMessageBox::Critical);
    QCOMPARE(boxes->boxes.at(1).text,
             QStringLiteral("The preset cannot be copied to this scenario, as the configuration of the source device "
                            "could not be determined unambiguously. It may be needed to identify the source device "
                            "in this scenario."));
}

// The "Read-only Device Lib" buttons open the read-only library's upload
// and examine dialogs, window-modal on the editor, over the scenario's
// presets; closing one deletes it.
void TestPresetLibraryEditor::readOnlyLibButtonsOpenTheirDialogs()
{
    const auto scenario = libraryScenario();
    QVERIFY(scenario);
    PresetLibraryEditor editor(scenario->manager.get(), nullptr);
    QVERIFY(presetLibShown(editor));
    // The group is kept hidden in the scenario tool; shown here to reach it.
    auto *group = editor.findChild<QWidget *>(QStringLiteral("readOnlyGroup"));
    QVERIFY(group);
    group->show();
    auto *upload = editor.findChild<QPushButton *>(QStringLiteral("readOnlyUploadButton"));
    auto *examine = editor.findChild<QPushButton *>(QStringLiteral("readOnlyExamineButton"));
    QVERIFY(upload && examine && upload->isEnabled() && examine->isEnabled());

    // Each button opens its dialog window-modal; closing deletes it.
    const auto opens = [&editor](QPushButton *button, const QMetaObject &kind, const QString &shot) {
        QTest::mouseClick(button, Qt::LeftButton);
        QDialog *dialog = nullptr;
        for (QDialog *child : editor.findChildren<QDialog *>()) {
            // Compares the exact class, so neither a dialog of a derived class nor another dialog
            // of the editor is taken for the expected one.
            if (child->metaObject() == &kind)
                dialog = child;
        }
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        SAVE_SCREENSHOT(dialog, shot);
        // Set before closing, because the dialog is deleted and a plain pointer could not tell.
        // The wait afterwards lets the event loop carry out a deferred deletion.
        QPointer<QDialog> guard(dialog);
        dialog->close();
        QTRY_VERIFY(!guard);
    };
    // The upload dialog has to be gone before the second button is clicked, since a window-modal
    // dialog blocks input to the editor beneath it.
    opens(upload, ReadOnlyLibUploadDialog::staticMetaObject, QStringLiteral("presetlibraryeditor_readonly_upload"));
    opens(examine, ReadOnlyLibExamineDialog::staticMetaObject, QStringLiteral("presetlibraryeditor_readonly_examine"));
}

HALCYRA_WIDGET_TEST_MAIN(TestPresetLibraryEditor)
#include "tst_presetlibraryeditor.moc"
