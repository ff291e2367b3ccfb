#pragma once

#include <QByteArray>
#include <QImage>
#include <QModelIndex>
#include <QObject>
#include <QString>

#include <memory>

#include "pxa/identity/vendorid.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"

namespace Pxa {
class DPreset;
} // namespace Pxa

namespace Pxl {

class SpeakerComponentDescription;
class SpeakerLibrary;
class XoverPresetListModel;

// A stored preset found for a crossover-preset key: the preset (owned by its
// store) and the store's definition signature.
struct StoredPresetHit
{
    const Pxa::DPreset *preset = nullptr;
    QByteArray signature;
};

// Resolves a key through the model: an entry of the model's own list comes
// from the model's preset store, an entry of a named list from that
// definition's preset store in the library. No preset when the entry has no
// store row, or the store is missing.
StoredPresetHit storedPresetOf(const XoverPresetListModel &model, const SpeakerLibrary *library,
                               const Pxa::XoverPresetInfoList::Key &key);

// One interface over the sources from which a user picks a crossover preset:
// the installed speaker library, a definition file or a live amplifier with
// the installed library. Each source owns a crossover preset list model.
class DsdDddFacade : public QObject, public Pxa::XoverPresetInfoProvider
{
    Q_OBJECT
public:
    enum Kind { BuiltInLib = 0, DsdFile = 1, DddFile = 2, Sma2 = 3 };

    // A speaker as the finder shows it.
    struct SpeakerInfo
    {
        QString name;
        QImage picture;
    };

    explicit DsdDddFacade(QObject *parent = nullptr);
    ~DsdDddFacade() override;

    virtual Kind kind() const = 0;
    // The vendor of the source.
    virtual Pxa::VendorId vendorId() const = 0;
    // The source's display name.
    virtual QString fileName() const = 0;
    virtual XoverPresetListModel *xoverPresetListModel() const = 0;
    // The speaker library against which the model's presets resolve; null
    // when it is gone.
    virtual SpeakerLibrary *presetLibrary() const = 0;

    Pxa::XoverPresetInfoList::Info xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &key) const override;

    // The speaker of a speaker or preset index (of the list model or of a
    // proxy of it): its name and picture.
    SpeakerInfo speakerInfo(const QModelIndex &index) const;
    // The stored preset of a preset index, owned by its store; null when the
    // preset stands in no store this facade reaches.
    const Pxa::DPreset *presetOf(const QModelIndex &index) const;
    // The loudspeaker component that the index's key names, looked up in the
    // speaker library; null when the library does not know it.
    std::shared_ptr<const SpeakerComponentDescription> componentDescriptionAt(const QModelIndex &index) const;
};

} // namespace Pxl
