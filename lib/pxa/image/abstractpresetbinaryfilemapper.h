#pragma once

#include <QDebug>
#include <memory>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/image/presetbinaryfilemapperinterface.h"
#include "pxa/preset/dpreset.h"

namespace Pxa {

class PresetDescription;

// The generic read, write and rename of preset images over one family's
// image type (its address schemer and device block) and four family hooks.
template<typename Image>
class AbstractPresetBinaryFileMapper : public PresetBinaryFileMapperInterface
{
public:
    using Schemer = typename Image::AddressSchemer;
    using DeviceBlock = typename Image::DeviceBlockView;

    explicit AbstractPresetBinaryFileMapper(PresetDescription *description) : m_presetDescription(description) {}
    ~AbstractPresetBinaryFileMapper() override = default;

    DPreset *readImage(const QByteArray &bytes) override
    {
        const QStringList replaced = replacedDeviceChildren();
        std::unique_ptr<DPreset> preset(replaced.isEmpty() ? newPreset()
                                                           : new DPreset(m_presetDescription, replaced, nullptr));
        // Read in place: the image shares the caller's bytes.
        const Image image(bytes);
        try {
            // Nothing watches a preset that is still being read: its tree
            // is built quietly.
            const TreeItem::QuietBuild quiet(preset->root());
            buildTree(*preset, image);
        } catch (const TreeItemError &e) {
            qCWarning(lcImage) << "Failed to read binary:" << e.message();
            throw TreeImportFailure(QStringLiteral("Failed to build tree."));
        }
        return preset.release();
    }

    QByteArray writeImage(const DPreset &preset) override
    {
        const Schemer schemer = computeLayout(preset);
        Image image(qint64(schemer.imageSize()));
        FileBlock header = image.fileBlock();
        header.writeLayout(schemer);
        image.deviceBlock().writeLayout(schemer);
        fillImage(preset, image);
        image.fileBlock().setCrc(image.computeCrc(schemer.crcLength()));
        return image.bytes();
    }

    // The name is cut so that its terminator stays; when the name field lies
    // inside the range of the image CRC, the CRC is stored anew.
    QByteArray patchPresetName(const QByteArray &bytes, const QString &name) override
    {
        Image image(bytes);
        image.fileBlock();
        DeviceBlock device = image.deviceBlock();
        device.setName(name);
        const qint64 crcLength = device.crcLength();
        if (crcLength > 0 && device.nameOffset() < crcLength)
            image.fileBlock().setCrc(image.computeCrc(quint32(crcLength)));
        return image.bytes();
    }

    // A preset with the full default tree.
    virtual DPreset *newPreset() const { return new DPreset(m_presetDescription, nullptr); }

protected:
    // Tags of the device's children that buildTree removes, all of them,
    // before it reads any of them or adds its own: the preset it reads into
    // is built without their defaults.
    virtual QStringList replacedDeviceChildren() const { return QStringList(); }
    virtual Schemer computeLayout(const DPreset &preset) const = 0;
    virtual void buildTree(DPreset &preset, const Image &image) const = 0;
    virtual void fillImage(const DPreset &preset, Image &image) const = 0;

    PresetDescription *m_presetDescription = nullptr;
};

} // namespace Pxa
