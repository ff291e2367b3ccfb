#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/dsp/fractionaloctavebands.h"

// The show-scale venue's measured radiators for the map benchmarks.

// A measurement on the demo definition's grid (quarter symmetry, azimuth rows
// 30 degrees and polar angles 90 degrees apart, so that neighbouring points
// share a cell), or a full balloon of 5 degree steps (neighbouring points
// often in different cells); four octave bands around 1 kHz.
inline std::shared_ptr<const Pxa::RadiatorMeasurementDat> benchLineMeasurement(bool demoGrid)
{
    const Pxa::MeasurementSymmetry symmetry = demoGrid ? Pxa::MeasurementSymmetry::Quarter
                                                       : Pxa::MeasurementSymmetry::Full;
    const int azimuthStep = demoGrid ? 30 : 5, polarStep = demoGrid ? 90 : 5;
    const Pxa::AzimuthRange range = Pxa::AzimuthRange::of(symmetry);
    const int rows = range.span() / azimuthStep + (symmetry == Pxa::MeasurementSymmetry::Full ? 0 : 1);
    const int polars = 180 / polarStep + 1, bands = 4;
    std::vector<float> values;
    for (int part = 0; part < 2; ++part) {
        for (int row = 0; row < rows; ++row) {
            for (int polar = 0; polar < polars; ++polar) {
                for (int b = 0; b < bands; ++b)
                    values.push_back(part == 0 ? 2.0f / (1.0f + 0.05f * float(polar * polarStep)) + 0.01f * float(row)
                                               : 0.02f * float(polar * polarStep) - 0.3f * float(b));
            }
        }
    }
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(&bytes[0], values.data(), bytes.size());
    return std::make_shared<Pxa::RadiatorMeasurementDat>(symmetry, std::make_unique<std::istringstream>(bytes),
                                                         azimuthStep, polarStep, 2.83,
                                                         Pxa::FractionalOctaveBands(bands, -2, 1), 0.0);
}

// 50 line systems of five boxes (250 composites of one measured member each,
// the demo definition's layout: two rows of 25 systems 8 m up facing the
// audience, boxes 0.4 m apart splayed by 2 degrees) with air absorption;
// line `movedLine` (if any) moved `shift` metres along x.
inline Pxa::AudioSystem benchDemoLines(const Pxa::RadiatorMeasurementPtr &measurement, int movedLine = -1,
                                       double shift = 0.0)
{
    Pxa::AudioSystem system;
    system.environment()->airAbsorption = true;
    system.environment()->setHumidity(50.0);
    for (int line = 0; line < 50; ++line) {
        std::vector<Pxa::CompositeRadiatorPtr> boxes;
        for (int b = 0; b < 5; ++b) {
            auto member = std::make_unique<Pxa::MeasuredRadiator>(measurement);
            auto box = std::make_shared<Pxa::CompositeRadiator>();
            box->addRadiator(std::move(member));
            box->setPlacement(Pxa::Placement(0.0349 * b, 0.0, 0.0, {0.0, 0.0, -0.4 * b}, false));
            boxes.push_back(box);
        }
        Pxa::AudioSystem::Speaker speaker(boxes);
        speaker.setPosition({(line % 25) * 2.4 - 30.0 + (line == movedLine ? shift : 0.0), (line / 25) * 3.0 - 4.0, 8.0});
        speaker.setAzimuth(0.5 * M_PI);
        system.addSpeaker(speaker);
    }
    return system;
}
