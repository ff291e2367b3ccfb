/*
 * Checks that presetsEqual tells preset trees apart by type id and by content. Each row parses the
 * same XML resource into two separate trees, alters at most one of them and compares the pair. The
 * registry made in initTestCase is what read() parses with, so it has to exist before the first
 * row runs.
 */
#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/rules/presetequality.h"
#include "support/testmain.h"

using namespace Pxl;

class TestPresetEquality : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void comparesTypeAndTree_data();
    void comparesTypeAndTree();

private:
    std::unique_ptr<Pxa::DPreset> read() const
    {
        return std::unique_ptr<Pxa::DPreset>(
            Pxa::readPresetXmlFile(QStringLiteral(":/resources/presets/default-zor-2way.xml"), m_registry.get()));
    }
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestPresetEquality::initTestCase()
{
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // Without this check a resource that fails to load could pass unnoticed: two null presets
    // count as equal, which is what the "unchanged" row expects.
    QVERIFY(read());
}

void TestPresetEquality::comparesTypeAndTree_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("unchanged") << "" << true;
    QTest::newRow("a leaf's value") << "mute" << false;
    QTest::newRow("the name") << "name" << false;
    QTest::newRow("the preset type") << "type" << false;
    QTest::newRow("one null") << "null" << false;
}

void TestPresetEquality::comparesTypeAndTree()
{
    QFETCH(QString, change);
    QFETCH(bool, equal);
    const auto a = read();
    auto b = read();
    if (change == "mute")
        QVERIFY(b->setValue(Pxa::TIAddr{"device", "input", "mute"}, true));
    else if (change == "name")
        QVERIFY(b->setValue(Pxa::TIAddr{"device", "name"}, QStringLiteral("Other")));
    else if (change == "type")
        b->setPresetTypeId(a->presetTypeId() + 1);
    else if (change == "null")
        b.reset();
    // Both argument orders are compared, so the "one null" row puts the null on either side.
    QCOMPARE(presetsEqual(a.get(), b.get()), equal);
    QCOMPARE(presetsEqual(b.get(), a.get()), equal);
    QVERIFY(presetsEqual(nullptr, nullptr));
}

HALCYRA_TEST_MAIN(TestPresetEquality)
#include "tst_presetequality.moc"
