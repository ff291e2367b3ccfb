#pragma once

#include "pxa/acoustics/radiatormeasurement.h"
#include "pxa/dsp/filter.h"
#include "pxl/speakers/speakercomponentdescription.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>

namespace Pxa {
class MeasuredFilter;
}

namespace Pxl {

class GeomJsonRenderer;

// What a speaker component (its description, its mechanical part and the
// radiator factory) asks of the speaker library that read it. Every lookup is
// keyed by the id of the speaker definition that holds the component. The
// speaker library implements it; tests use an in-memory fake.
class SpeakerComponentLibrary
{
public:
    virtual ~SpeakerComponentLibrary();

    // The filter the definition defines under that name; empty when there is
    // none ("bypass" and "$" names are never stored).
    virtual Pxa::FilterPtr filter(const QString &definitionId, const QString &name) = 0;
    // Whether a DSP channel may name the filter: "bypass", a name beginning
    // with "$", or a filter of the definition.
    virtual bool hasFilter(const QString &definitionId, const QString &name);
    // The limiter of that name; empty when there is none.
    virtual std::shared_ptr<SpeakerComponentDescription::Limiter> limiter(const QString &definitionId,
                                                                          const QString &name) = 0;
    // One channel of an SPK file of the definition as a recorded response.
    // Throws Pxa::ConfigurationError with the file name and "cannot be opened"
    // for a file the archive lacks, and with subject "channel" for a channel
    // the file lacks.
    virtual std::shared_ptr<const Pxa::MeasuredFilter> frequencyResponse(const QString &definitionId,
                                                                          const QString &fileName, int channel) = 0;
    // A radiation measurement of the definition, returned at once as a future
    // that always finishes (loaded on the global thread pool). Throws
    // Pxa::ConfigurationError (subject "measurement::<name>", "Measurement is
    // unknown") when the library holds no measurements for the definition.
    // With the test flag nothing needs to be loaded: the future may end with
    // an empty pointer, which a test build accepts.
    virtual QFuture<Pxa::RadiatorMeasurementPtr> measurement(const QString &definitionId, const QString &name,
                                                             bool test) = 0;
    // The bytes of a file in the speaker definition's archive (case-sensitive
    // names). Throws Pxa::ConfigurationError with the file name as subject and
    // "cannot be opened" as detail.
    virtual QByteArray archiveFile(const QString &archive, const QString &fileName) = 0;
    // The cabinet drawing that a JSON file of the archive describes (read
    // through archiveFile). Throws as archiveFile, and
    // Pxa::ConfigurationErrorJP for a file that is no cabinet. The drawing is
    // immutable, so a library may hand the same one to every part that names
    // the file.
    virtual std::shared_ptr<GeomJsonRenderer> cabinet(const QString &archive, const QString &fileName);
};

} // namespace Pxl
