/*
 * Follows a SubmitUserPresetRequest over an Amp1Rig, with the test answering the commands as the
 * device would. Phase 0 reads the base preset that the user preset refers to, and phase 1 uploads
 * the user preset; a preset whose context already holds its base starts in phase 1. rig.fresh()
 * gives the commands sent since its previous call, so calling it once after the set-up discards
 * what came before the request.
 */
#include <QtTest>
#include <memory>

#include "pxl/context/userpresetcontext.h"
#include "pxl/core/metatypes.h"
#include "pxl/sync/submituserpresetrequest.h"

#include "amp1rig.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;

// Storing user presets relative to the base presets of the device.
class TestSubmitUserPreset : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void presetCarryingItsBaseIsUploadedAtOnce();
    void baseIsReadFirstAndBecomesTheContext();
    void refusedBaseReadFailsInTheFirstPhase();

private:
    // Built once for all tests. Each rig keeps a reference to it, so it has to outlive them.
    std::unique_ptr<Amp1Presets> presets;
};

void TestSubmitUserPreset::initTestCase()
{
    registerMetaTypes();
    presets = std::make_unique<Amp1Presets>();
}

void TestSubmitUserPreset::presetCarryingItsBaseIsUploadedAtOnce()
{
    Amp1Rig rig(*presets);
    // User place 0 is taken by "Old", so the first free one is place 1.
    rig.loadPresetList({{Index(0, false, 0), QStringLiteral("Stage")}, {Index(0, true, 0), QStringLiteral("Old")}});
    rig.fresh();
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    std::unique_ptr<Pxa::DPreset> user = presets->user(*stage, 0, QStringLiteral("Mine"));
    QSharedPointer<UserPresetContext> context(new UserPresetContext);
    // The context gets a clone because the test keeps ownership of stage.
    context->setBasePreset(stage->clone());
    user->setContext(context);

    auto *request = new SubmitUserPresetRequest(user.release(), rig.syncer);
    Outcome outcome;
    watch(request, outcome);
    QCOMPARE(request->phase(), 1);
    QCOMPARE(request->subRequests().size(), 1);
    // With no base to read, the upload alone makes up the whole progress.
    QCOMPARE(request->subRequests().at(0).weight, 1.0);
    // No read; the upload goes to the first free user-preset place.
    QCOMPARE(rig.fresh(), QStringList{"submit"});
    const Pxa::DeviceCommand submit = rig.last(QStringLiteral("submit"));
    // The third of these bytes is 1 because user place 0 is occupied; where no list is loaded, the
    // test below expects 0 there.
    QCOMPARE(submit.header->payload().mid(4, 4), QByteArray::fromHex("01000100"));
    rig.answer(QStringLiteral("submit"));
    QCOMPARE(outcome.finished, 1);
    // The syncer reads its list again.
    QCOMPARE(rig.fresh(), QStringList{"list"});
}

void TestSubmitUserPreset::baseIsReadFirstAndBecomesTheContext()
{
    Amp1Rig rig(*presets);
    rig.fresh();
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    // Kept as a plain pointer, since the test looks into the preset after handing it to the
    // request.
    Pxa::DPreset *user = presets->user(*stage, 7, QStringLiteral("Mine")).release();
    // The absence is checked first, so that finding the address later proves that the read
    // supplied it.
    QVERIFY(!user->exists(TIAddr{"context", "base-preset"}));

    auto *request = new SubmitUserPresetRequest(user, rig.syncer);
    Outcome outcome;
    watch(request, outcome);
    QSignalSpy progress(request, &Pxa::AbstractRequest::progressed);
    QCOMPARE(request->phase(), 0);
    QCOMPARE(rig.fresh(), QStringList{"read"});
    // The base preset's slot: preset 7 of the presets without "up", bank 0.
    QCOMPARE(rig.last(QStringLiteral("read")).header->payload().at(2), char(7));
    rig.answer(QStringLiteral("read"), QByteArray(), presets->image(*stage));

    QCOMPARE(request->phase(), 1);
    QCOMPARE(request->subRequests().size(), 2);
    // Read and upload weigh half each, so the finished read alone brings the progress to 0.5.
    QCOMPARE(request->subRequests().at(1).weight, 0.5);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toDouble(), 0.5);
    // The user preset now carries a context of its own that owns the base preset.
    auto *context = qobject_cast<UserPresetContext *>(user->context().data());
    QVERIFY(context);
    QVERIFY(context->basePreset());
    QCOMPARE(context->basePreset()->parent(), nullptr);
    QCOMPARE(context->basePreset()->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Stage"));
    QVERIFY(user->exists(TIAddr{"context", "base-preset"}));

    QCOMPARE(rig.fresh(), QStringList{"submit"});
    const Pxa::DeviceCommand submit = rig.last(QStringLiteral("submit"));
    QCOMPARE(submit.header->payload().mid(4, 4), QByteArray::fromHex("01000000"));
    // What leaves is the user preset, relative to base preset 7.
    std::unique_ptr<Pxa::DPreset> stored(presets->registry.binaryConverter()->presetFromBinary(submit.payload));
    QCOMPARE(stored->presetTypeId(), 6501);
    QCOMPARE(stored->value(TIAddr{"device", "base", "preset-idx"}).toInt(), 7);
    QCOMPARE(stored->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Mine"));
    rig.answer(QStringLiteral("submit"));
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.failed, 0);
}

void TestSubmitUserPreset::refusedBaseReadFailsInTheFirstPhase()
{
    Amp1Rig rig(*presets);
    rig.fresh();
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    auto *request = new SubmitUserPresetRequest(presets->user(*stage, 9, QStringLiteral("Mine")).release(), rig.syncer);
    Outcome outcome;
    watch(request, outcome);
    // Stays at -1 if the failure is never signalled, which tells that case from a failure in phase
    // 0.
    int phaseAtFailure = -1;
    // The phase is taken inside the signal, so it is the one at the moment of failure and not a
    // later one.
    connect(request, &Pxa::AbstractRequest::failed, this, [&]() { phaseAtFailure = request->phase(); });
    QCOMPARE(rig.fresh(), QStringList{"read"});
    rig.reject(QStringLiteral("read"), 5);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(outcome.reason, Pxa::AbstractRequest::Rejected);
    QCOMPARE(phaseAtFailure, 0);
    // After a refused read, nothing may be uploaded: the base is still unknown.
    QCOMPARE(rig.fresh(), QStringList());
}

HALCYRA_TEST_MAIN(TestSubmitUserPreset)
#include "tst_submituserpreset.moc"
