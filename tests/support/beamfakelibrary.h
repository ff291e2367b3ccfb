#pragma once

#include <QStringList>

#include <memory>

#include "pxa/dsp/biquadfilter.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace HalcyraTest {

// A beam-steering line array "BS" (category 3, DSP type 273): the frame
// "BS.top" and modules "BS.mod" of four channels each (filters "f0".."f3",
// "f3" unknown to the filter set "thin"). Filter set rules: two modules or
// more choose "full", else "thin".
class BeamFakeLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    BeamFakeLibrary()
    {
        limiter = std::make_shared<Pxl::SpeakerComponentDescription::Limiter>();
        limiter->ampMaxPower = 400.0;
        limiter->speakerImpedance = 8.0;
        limiter->bands.resize(1);
        limiter->bands[0].powerThreshold = 100.0;
        limiter->rmsBands.resize(1);
        limiter->rmsBands[0].powerThreshold = 50.0;
        limiter->rmsBands[0].timeConstant = 2.0;
        limiter->rmsBands[0].releaseRate = 3.0;
    }

    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    ComponentInfo componentInfo(const QString &type) const override
    {
        if (type == QLatin1String("BS.top"))
            return {1, 0};
        if (type == QLatin1String("BS.mod"))
            return {0, 0};
        return {};
    }
    int systemCategory(const QString &type) const override { return type == QLatin1String("BS") ? category : 0; }
    InstalledIds installedIds() const override
    {
        InstalledIds ids;
        if (installsSystem) {
            ids.systemIds = {QStringLiteral("BS")};
            ids.componentIds = {QStringLiteral("BS.mod")};
            ids.frameIds = {QStringLiteral("BS.top")};
        }
        return ids;
    }
    // "BS" as an installed system, when listsSystem is set.
    SystemInfo systemInfo(const QString &type) const override
    {
        SystemInfo info;
        if (!listsSystem || type != QLatin1String("BS"))
            return info;
        info.systemId = type;
        info.category = category;
        info.dspTypeId = dspTypeId;
        info.availableComponentIds = QStringList{QStringLiteral("BS.mod")};
        info.availableFrameIds = QStringList{QStringLiteral("BS.top")};
        return info;
    }
    FrameInfo frameInfo(const QString &frameId) const override
    {
        if (frameId != QLatin1String("BS.top"))
            return {};
        return {frameId, 1, {}, {}};
    }
    DspSystemInfo dspSystemInfo(const QString &type) const override
    {
        DspSystemInfo info;
        if (type != QLatin1String("BS"))
            return info;
        info.category = category;
        info.hasFilterSelection = filterSelection;
        info.filtersetIds = QStringList{QStringLiteral("full"), QStringLiteral("thin")};
        info.dspTypeId = dspTypeId;
        return info;
    }
    QString filtersetForComponents(const QString &, const QStringList &types) const override
    {
        return types.count(QStringLiteral("BS.mod")) >= 2 ? QStringLiteral("full") : QStringLiteral("thin");
    }
    std::vector<Pxl::SpeakerComponentDescription::DspDefinition>
    componentDspDefinitions(const QString &type) const override
    {
        if (type != QLatin1String("BS.mod"))
            return {};
        Pxl::SpeakerComponentDescription::DspDefinition setting;
        setting.modelId = 0x0042;
        setting.definitionId = QStringLiteral("lib");
        for (int i = 0; i < 4; ++i) {
            Pxl::SpeakerComponentDescription::DspChannel channel;
            channel.route = 3 - i;
            channel.filter = QStringLiteral("f%1").arg(i);
            channel.dacOutDbu = 20.0 + i;
            channel.ampGain = 26.3;
            channel.limiter = limiter;
            setting.channels.push_back(channel);
        }
        return {setting};
    }
    Pxl::ChannelFilterStackPtr dspFilterStack(const QString &dsdId, const QString &reference,
                                              const QString &filterset) const override
    {
        if (dsdId != QLatin1String("lib") || (filterset == QLatin1String("thin") && reference == "f3"))
            return nullptr;
        auto stack = std::make_shared<Pxl::ChannelFilterStack>();
        stack->appendEqFilter(std::make_shared<Pxa::BiquadFilter>(1000.0 * (1 + reference.mid(1).toInt()), 0, 1.4,
                                                                  filterset == QLatin1String("thin") ? -3.0 : 4.0));
        stack->setGainDb(-2.0);
        stack->setDelay(2.3 / 48000.0);
        return stack;
    }

    std::shared_ptr<Pxl::SpeakerComponentDescription::Limiter> limiter;
    bool filterSelection = true;
    bool listsSystem = false;
    // "BS" and its parts among the installed ids too (a file of them opens).
    bool installsSystem = false;
    // 3 (a beam-steering line array) or 4 (a beam-steering cluster).
    int category = 3;
    int dspTypeId = 273;
};

} // namespace HalcyraTest
