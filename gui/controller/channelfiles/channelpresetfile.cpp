/*
 * Saves one channel to an XML file and reads such a file back, with the file dialogs and error
 * boxes that go with it. Both directions start from the path kept in the settings and replace it
 * only after success, so a cancelled or failed attempt leaves the next suggestion alone. Saving
 * first builds a preset for just the channel; loading checks type and content before the caller
 * becomes the owner of the result.
 */
#include "controller/channelfiles/channelpresetfile.h"

#include <QSettings>
#include <QStandardPaths>

#include "common/core/logcategories.h"
#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "pxa/core/exception.h"
#include "pxa/core/filenames.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/routing/channelrouting.h"

namespace TarnixCon {

namespace {

// Until a file was saved or loaded this is the documents folder, so the result may be a directory
// and not a file.
QString lastChannelPresetPath()
{
    return QSettings().value(channelPresetPathKey(),
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toString();
}

QString defaultChannelName(const Pxa::DPreset &livePreset, const Pxa::TIAddr &channel)
{
    const Pxa::TIAddr nameAddress = channel.child(QStringLiteral("name"));
    if (livePreset.exists(nameAddress))
        return livePreset.value(nameAddress).toString();
    // The last address step holds the zero-based channel index, so index 0 becomes "Channel 1".
    // The address must not be empty here.
    return QStringLiteral("Channel %1").arg(channel.at(channel.size() - 1).index + 1);
}

} // namespace

QString channelPresetSuffix()
{
    return QStringLiteral("hych");
}

QString channelPresetFilter()
{
    return QStringLiteral("Channel Presets (*.%1)").arg(channelPresetSuffix());
}

QString channelPresetPathKey()
{
    return QStringLiteral("channelPresetPath");
}

bool saveChannelPreset(QWidget *parent, const Pxa::DPreset &livePreset, const Pxa::TIAddr &channel,
                       const Pxa::DeviceConfigRepo &registry)
{
    const QString suggested = Pxa::suggestedFilePath(lastChannelPresetPath(),
                                                     defaultChannelName(livePreset, channel), channelPresetSuffix());
    const QString fileName = PxaGui::getSaveFileNameWithSuffix(parent, QStringLiteral("Save Channel Preset..."),
                                                               suggested, channelPresetFilter());
    if (fileName.isEmpty())
        return false;

    qCDebug(PxaGui::lcController).noquote() << "Saving channel" << channel.toString() << "to" << fileName;
    try {
        // Building and writing share one try block: a Pxa::Exception from either ends in the same
        // box and a false result.
        const std::unique_ptr<Pxa::DPreset> preset = Pxl::createChannelPreset(livePreset, channel, registry);
        Pxa::writePresetXml(preset.get(), fileName);
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Failed saving channel:" << e.what();
        PxaGui::Prompter::critical(parent, QStringLiteral("Error Saving Channel Preset"),
                                   QStringLiteral("The preset could not be exported to %1.").arg(fileName));
        return false;
    }
    QSettings().setValue(channelPresetPathKey(), fileName);
    return true;
}

LoadedChannelPreset loadChannelPresetFile(QWidget *parent, const Pxa::DeviceConfigRepo &registry)
{
    const QString fileName = PxaGui::Prompter::instance().openFileName(
        parent, QStringLiteral("Load Channel Preset..."), lastChannelPresetPath(), channelPresetFilter(), nullptr);
    if (fileName.isEmpty())
        return {};

    QString outOfRange;
    std::unique_ptr<Pxa::DPreset> preset(Pxa::readOutsidePresetXmlFile(fileName, &registry, &outOfRange));
    if (!preset) {
        PxaGui::Prompter::critical(parent, QStringLiteral("Error Loading Channel Preset"),
                                   Pxa::unreadablePresetFileText(fileName, outOfRange));
        return {};
    }
    const Pxa::TIAddr channel = Pxa::TIAddr{"device", "input", 0};
    // The type id alone is not enough, as the channel itself is expected at input 0 of the device;
    // a file that lacks either is refused and the preset read from it is freed on return.
    if (preset->presetTypeId() != ChannelPresetTypeId || !preset->exists(channel)) {
        PxaGui::Prompter::critical(parent, QStringLiteral("Error Loading Channel Preset"),
                                   QStringLiteral("The preset file %1 is not a Channel Preset.").arg(fileName));
        return {};
    }
    QSettings().setValue(channelPresetPathKey(), fileName);
    return {std::move(preset), fileName};
}

} // namespace TarnixCon
