#pragma once

#include "pxa/dsp/excitationspectrum.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Pxl {

// The programme signals a scenario offers as its input signal, read once from
// SPK files in a folder and read-only afterwards (any thread may read them).
class ExcitationSpectra
{
public:
    // The folder of the built-in spectra in the embedded resources.
    static QString resourceFolder() { return QStringLiteral(":/orv/excitation_spectra"); }

    // Reads the five built-in entries in order. A file that cannot be read is
    // a broken installation: the program ends with a fatal message.
    explicit ExcitationSpectra(const QString &folder);

    // Appends the name, then reads the file from the folder and appends its
    // spectrum; a file that cannot be read throws Pxa::SpkReadError (the name
    // stays appended).
    void add(const QString &name, const QString &fileName);

    // The numbers the scenario properties offer: always 0 to 4.
    static QList<int> spectrumIds() { return {0, 1, 2, 3, 4}; }
    // The names of the five built-in entries, in the order of their numbers.
    static const QStringList &builtInNames();

    const QStringList &names() const { return m_names; }
    int count() const { return int(m_spectra.size()); }
    // Shared with the excitation filters that use it; throws std::out_of_range
    // ("invalid vector subscript") for a number outside the list.
    std::shared_ptr<const Pxa::ExcitationSpectrum> spectrum(int number) const;
    const QDir &directory() const { return m_directory; }

private:
    QDir m_directory;
    QStringList m_names;
    std::vector<std::shared_ptr<const Pxa::ExcitationSpectrum>> m_spectra;
};

} // namespace Pxl
