/*
 * Sends a user preset to a device in one or two steps. If the preset already holds a base preset,
 * the upload starts at once and carries the whole progress; otherwise the base preset is read
 * first and each step carries half. m_phase records which step is running, and
 * onSubRequestFinished uses it to choose between starting the upload and finishing.
 */
#include "pxl/sync/submituserpresetrequest.h"

#include <QSharedPointer>

#include "pxa/core/exception.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/logcategories.h"
#include "pxl/userpresets/pup.h"

namespace Pxl {

namespace {

// The base preset is read whole, from every component.
constexpr quint8 submitUserPresetRequestAllComponents = 254;

// A free place among the presets with "up" set.
const Pxa::PresetInfoList::Index userPresetHint(1, false, 0);

} // namespace

SubmitUserPresetRequest::SubmitUserPresetRequest(Pxa::DPreset *userPreset, Pxa::PresetListSyncer *syncer)
    : m_userPreset(userPreset)
    , m_syncer(syncer)
{
    // The unique_ptr already owns the preset here, so a throw from this constructor still frees
    // it.
    if (!m_userPreset || !m_syncer)
        throw Pxa::Exception(QStringLiteral("A user preset submission needs a preset and a preset list syncer"));
    if (m_userPreset->exists(Pxa::TIAddr{"context", "base-preset"})) {
        startUpload(1.0);
        return;
    }
    const Pxa::PresetInfoList::Index base = Pup::basePresetAddr(*m_userPreset);
    qCDebug(lcSync) << "Reading base preset" << base << "of a user preset";
    addRequest(m_syncer->retrievePreset(base, submitUserPresetRequestAllComponents), 0.5);
}

SubmitUserPresetRequest::~SubmitUserPresetRequest() = default;

void SubmitUserPresetRequest::startUpload(double weight)
{
    // Set before the upload is added, so that any end reported from then on counts as the
    // upload's.
    m_phase = 1;
    addRequest(m_syncer->uploadPreset(m_userPreset.get(), userPresetHint, false), weight);
}

void SubmitUserPresetRequest::onSubRequestFinished(Pxa::AbstractRequest *request)
{
    if (m_phase == 1) {
        finish();
        return;
    }
    // Raised errors end this request with an application error.
    auto *read = qobject_cast<Pxa::RetrievePresetRequest *>(request);
    Pxa::DPreset *base = read ? read->preset() : nullptr;
    if (!base)
        throw Pxa::Exception(QStringLiteral("The device delivered no base preset"));
    // The QPointer turns null if the syncer is deleted during the read, and startUpload
    // dereferences it.
    if (!m_syncer)
        throw Pxa::Exception(QStringLiteral("The device of the user preset submission is gone"));
    // Without a parent, no other QObject deletes the preset while the context uses it.
    base->setParent(nullptr);
    QSharedPointer<UserPresetContext> context(new UserPresetContext);
    context->setBasePreset(base);
    m_userPreset->setContext(context);
    startUpload(0.5);
}

} // namespace Pxl
