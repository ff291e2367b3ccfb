#pragma once

#include <memory>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxl/scenario/beamsteeringarray.h"

// A vertical line array for beam-steering tests and benchmarks: n channels,
// each one piston of the radius facing +x, channel k at height base + pitch k,
// all steered, with empty channel stacks. The speaker stands at the origin.
namespace HalcyraTest {

inline Pxl::BeamsteeringArrayPtr makeLineArray(int n, double pitch = 0.1, double base = 4.0, double radius = 0.04,
                                               const std::vector<int> &subs = {})
{
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    std::vector<Pxl::BeamsteeringArray::Channel> channels;
    for (int k = 0; k < n; ++k) {
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        auto piston = std::make_unique<Pxa::PistonRadiator>(radius);
        piston->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, base + pitch * k}, false));
        composite->addRadiator(std::move(piston));
        radiators.push_back(composite);
        bool sub = false;
        for (int s : subs)
            sub = sub || s == k;
        channels.push_back({std::make_shared<Pxl::ChannelFilterStack>(), sub, false});
    }
    Pxa::AudioSystem::Speaker speaker(radiators);
    Pxa::AudioSystem system;
    system.addSpeaker(speaker);
    return std::make_shared<Pxl::BeamsteeringArray>(speaker, channels);
}

} // namespace HalcyraTest
