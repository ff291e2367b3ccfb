#pragma once

#include <QMetaObject>
#include <QString>
#include <QVector>

#include <functional>

#include "pxa/tree/tiaddr.h"

class QObject;

namespace Pxa {
class DPreset;
}

namespace Pxl {

class AbstractSyncManager;

namespace Cus {

// What the custom-controller creator needs to know of a channel that a control
// may connect to, asked of the preset that the device's sync manager holds at
// the moment of asking. The two amplifier families keep different preset
// trees; create() gives the helper of the sync manager's family.
class PresetHelper
{
public:
    // A new helper for a first- or second-generation amplifier's sync
    // manager (by its amplifierGeneration()), owned by the caller; null for
    // any other.
    static PresetHelper *create(QObject *syncManager);

    virtual ~PresetHelper();

    virtual bool isChannelAvailable(const Pxa::TIAddr &channel) const = 0;
    virtual bool isChannelActive(const Pxa::TIAddr &channel) const = 0;
    // How many EQ bands a custom controller may still place on the channel.
    virtual int availableEqCount(const Pxa::TIAddr &channel) const = 0;
    // Calls onChange, in context, whenever the preset changes in a way that
    // may change the answers above.
    virtual QVector<QMetaObject::Connection> connectPresetChanges(QObject *context,
                                                                  const std::function<void()> &onChange) const = 0;
    virtual QString channelText(const Pxa::TIAddr &channel) const = 0;

protected:
    explicit PresetHelper(AbstractSyncManager *syncManager);
    // The preset the sync manager holds now; null when it has none.
    Pxa::DPreset *preset() const;

private:
    AbstractSyncManager *m_syncManager;
};

// First-generation amplifiers: an output counts only while it is active.
class PresetHelperAmp : public PresetHelper
{
public:
    explicit PresetHelperAmp(AbstractSyncManager *syncManager);

    bool isChannelAvailable(const Pxa::TIAddr &channel) const override;
    bool isChannelActive(const Pxa::TIAddr &channel) const override;
    int availableEqCount(const Pxa::TIAddr &channel) const override;
    QVector<QMetaObject::Connection> connectPresetChanges(QObject *context,
                                                          const std::function<void()> &onChange) const override;
    QString channelText(const Pxa::TIAddr &channel) const override;
};

// Second-generation amplifiers: logical channels are the inputs; one that
// feeds no output is inactive.
class PresetHelperAmp2 : public PresetHelper
{
public:
    explicit PresetHelperAmp2(AbstractSyncManager *syncManager);

    bool isChannelAvailable(const Pxa::TIAddr &channel) const override;
    bool isChannelActive(const Pxa::TIAddr &channel) const override;
    int availableEqCount(const Pxa::TIAddr &channel) const override;
    QVector<QMetaObject::Connection> connectPresetChanges(QObject *context,
                                                          const std::function<void()> &onChange) const override;
    QString channelText(const Pxa::TIAddr &channel) const override;
};

} // namespace Cus
} // namespace Pxl
