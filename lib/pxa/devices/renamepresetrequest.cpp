/*
 * Drives a chain of sub-requests, one after another, with m_state naming the step whose completion
 * is awaited. The constructor sends the first request, and the later steps start from
 * onSubRequestFinished. The received image is patched in memory and submitted to the same index;
 * whether a recall follows is settled before that upload goes out. The state gets its final value
 * before finish() or fail() runs, so code reacting to either reads the right state().
 */
#include "pxa/devices/renamepresetrequest.h"

#include <QDebug>
#include <QMetaEnum>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

RenamePresetRequest::RenamePresetRequest(Device *device, const PresetInfoList::Index &idx, const QString &name)
    : m_idx(idx)
    , m_name(name)
    , m_device(device)
{
    auto *receive = new RetrievePresetRequest(device, idx, quint8(0), true);
    // The shares given to addRequest add up to 1 on either path: 0.5 + 0.5 without a recall, 0.5 +
    // 0.48 + 0.02 with one.
    addRequest(receive, 0.5);
    receive->send();
    m_state = ReceivingPreset;
}

void RenamePresetRequest::onSubRequestFinished(AbstractRequest *request)
{
    switch (m_state) {
    case ReceivingPreset:
        presetReceived(request);
        return;
    case SendingPreset:
        if (m_recallAfter) {
            m_state = SilentRecalling;
            // m_device is a QPointer, so it turns null when the device is destroyed between two
            // steps.
            PresetListSyncer *syncer = m_device ? m_device->presetListSyncer : nullptr;
            if (!syncer) {
                // The syncer went away meanwhile; the preset is stored.
                m_state = Finished;
                finish();
                return;
            }
            SimpleCommandRequest *recall = syncer->recallPreset(m_idx, syncer->activeDirty() ? 9 : 1);
            addRequest(recall, 0.02);
            return;
        }
        m_state = Finished;
        finish();
        return;
    case SilentRecalling:
        m_state = Finished;
        finish();
        return;
    case Finished:
    case Failed:
        break;
    }
    qCWarning(lcRequest).noquote() << "Received unexpected response in state"
                         << QMetaEnum::fromType<State>().valueToKey(m_state);
}

void RenamePresetRequest::presetReceived(AbstractRequest *request)
{
    auto *receive = qobject_cast<RetrievePresetRequest *>(request);
    QByteArray patched;
    try {
        if (!receive || receive->images().isEmpty())
            throw Exception(QStringLiteral("no preset image received"));
        if (!m_device || !m_device->binaryConverter)
            throw Exception(QStringLiteral("no binary converter for this device"));
        patched = m_device->binaryConverter->patchPresetName(receive->images().first(), m_name);
    } catch (const Exception &e) {
        qCWarning(lcRequest).noquote() << "Failed to patch the name of the received preset:" << e.message();
        m_state = Failed;
        fail(ApplicationError);
        return;
    }
    m_state = SendingPreset;
    PresetListSyncer *syncer = m_device->presetListSyncer;
    // Only an exact match with the active index asks for a recall; a missing syncer or an unset
    // active index leaves the flag false.
    m_recallAfter = syncer && syncer->activeIdx() && *syncer->activeIdx() == m_idx;
    auto *submit = new SubmitPresetRequest(m_device, {patched}, m_idx);
    addRequest(submit, m_recallAfter ? 0.48 : 0.5);
    submit->send();
}

} // namespace Pxa
