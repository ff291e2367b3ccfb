/*
 * Blocks the page it lies on with a message and a reset button for as long as the shown beam
 * loudspeaker system reports an incompatible preset. setObject takes the device and follows its
 * compatibility signal, and updateActive turns the object's own answer into an active or inactive
 * overlay. The button runs resetDspParameters, which has the filterset selected again and then
 * evaluates the state once more.
 */
#include "scenario/device/devicedspglassoverlay.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"

DeviceDspGlassOverlay::DeviceDspGlassOverlay(QWidget *parent)
    : GlassOverlay(parent)
    , m_message(new QLabel(this))
    , m_reset(new QPushButton(tr("Reset DSP Parameters"), this))
{
    setObjectName(QStringLiteral("dspConflictOverlay"));
    m_message->setObjectName(QStringLiteral("dspConflictMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setText(tr("The current DSP settings are in conflict with the installed %1.\n"
                          "Reset DSP Parameters to continue working.")
                           .arg(tr("Halcyra speaker definition")));
    m_reset->setObjectName(QStringLiteral("resetDspParameters"));
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_reset->setIcon(style->icon(QStringLiteral("recycle32")));
    m_reset->setProperty("important", true);
    connect(m_reset, &QPushButton::clicked, this, &DeviceDspGlassOverlay::resetDspParameters);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_message);
    layout->addWidget(m_reset, 0, Qt::AlignHCenter);
    layout->addStretch();
}

DeviceDspGlassOverlay::~DeviceDspGlassOverlay() = default;

void DeviceDspGlassOverlay::setObject(Pxl::DeviceObject *object)
{
    // Null goes past this check even when nothing is held: a device deleted meanwhile has left
    // m_object null, and the overlay must still be switched off by updateActive.
    if (object == m_object.data() && object)
        return;
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    m_object = object;
    if (object)
        connect(object, &Pxl::DeviceObject::presetDsdCompatibilityChanged, this,
                &DeviceDspGlassOverlay::updateActive);
    updateActive();
}

void DeviceDspGlassOverlay::updateActive()
{
    // The object is asked again: its answer wins over the signal's value.
    auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(m_object.data());
    setActive(beam && !beam->isPresetDsdCompatible());
}

void DeviceDspGlassOverlay::resetDspParameters()
{
    // For a null or non-beam object the cast gives null, so only the state is refreshed.
    if (auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(m_object.data()))
        beam->reselectFilterset(false);
    updateActive();
}
