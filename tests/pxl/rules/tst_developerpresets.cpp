/*
 * Builds a default preset for each of six preset type ids and checks by its runtime class whether
 * the description is a DeveloperPresetDescription. The DeveloperPresets fixture is created once in
 * initTestCase, before the data rows run, and each row makes its own context and preset from it.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxl/rules/developerpresetdescription.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

// The registry gives the preset types of the preset designer the developer
// description, and the shared fixture builds their default presets.
class TestDeveloperPresets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void designerTypesUseDeveloperDescription_data();
    void designerTypesUseDeveloperDescription();

private:
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestDeveloperPresets::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestDeveloperPresets::designerTypesUseDeveloperDescription_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<bool>("developer");
    QTest::newRow("2000") << 2000 << true;
    QTest::newRow("4000") << 4000 << true;
    QTest::newRow("6401") << 6401 << true;
    QTest::newRow("6500") << 6500 << true;
    QTest::newRow("6501 user preset") << 6501 << false;
    QTest::newRow("4001 global preset") << 4001 << false;
}

void TestDeveloperPresets::designerTypesUseDeveloperDescription()
{
    QFETCH(int, presetTypeId);
    QFETCH(bool, developer);
    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    // QVERIFY leaves the test function on failure, so the lines below do not dereference a null
    // preset.
    QVERIFY(preset);
    // The cast gives null for a description of another class, so a row with false fails when its
    // type does get the developer description.
    QCOMPARE(dynamic_cast<Pxl::DeveloperPresetDescription *>(preset->description()) != nullptr, developer);
    // Compares addresses: the preset must hold the very context it was given.
    QCOMPARE(preset->context().data(), static_cast<Pxa::PresetContext *>(context.data()));
}

HALCYRA_TEST_MAIN(TestDeveloperPresets)
#include "tst_developerpresets.moc"
