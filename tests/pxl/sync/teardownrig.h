#pragma once

#include <QPointer>
#include <QtTest>
#include <functional>

#include "pxa/request/abstractrequest.h"

#include "support/syncerrig.h"

// The rows of the check below: a read or a write of the running preset.
inline void addTeardownRows()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read of the running preset") << false;
    QTest::newRow("write of the live preset") << true;
}

// Destroys a rig's preset sync manager while a read (write false) or a write
// (write true) of the running preset runs and a second caller waits for it.
// Every caller hears of the failure once, after the manager has gone, and the
// request, answered later (answer), reaches nobody. The rig holds the manager
// in a std::unique_ptr named manager.
template <typename Rig>
void checkDestroyedManagerLeavesNoRequestBehind(Rig &rig, bool write, const std::function<void()> &answer)
{
    int successes = 0;
    int failures = 0;
    const auto onSuccess = [&successes] { ++successes; };
    const auto onFailure = [&failures] { ++failures; };
    if (write)
        QVERIFY(rig.manager->submitLivePreset());
    else
        rig.manager->resync(onSuccess, onFailure);
    rig.fresh();
    QTest::ignoreMessage(QtDebugMsg, write ? "presetSubmit is ongoing in state Queued"
                                           : "resyncPreset is ongoing in state Queued");
    rig.manager->resync(onSuccess, onFailure);
    const QPointer<Pxa::AbstractRequest> request =
        write ? rig.manager->presetSubmitRequest() : rig.manager->resyncRequest();
    QVERIFY(request);

    rig.manager.reset();
    // Not from within the destruction: a callback may ask the manager again.
    QCOMPARE(failures, 0);
    SyncerRig::settle();
    const int waiting = write ? 1 : 2;
    QCOMPARE(failures, waiting);
    QCOMPARE(successes, 0);

    // The request runs on and ends without reaching the manager or its callers.
    answer();
    QTRY_VERIFY(request.isNull());
    QCOMPARE(failures, waiting);
    QCOMPARE(successes, 0);
}
