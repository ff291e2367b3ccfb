#include "pxl/acoustics/excitationspectra.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/spkreader.h"

#include <QFile>

#include <sstream>
#include <stdexcept>

namespace Pxl {

ExcitationSpectra::ExcitationSpectra(const QString &folder) : m_directory(folder)
{
    try {
        static const QString files[] = {QStringLiteral("eia-426b-6s-48khz.spk"), QStringLiteral("iec268-1-48khz.spk"),
                                        QStringLiteral("spw60268-48khz.spk"), QStringLiteral("spm60286-48khz.spk"),
                                        QStringLiteral("noi18pnk-48khz-ls20hz.spk")};
        for (int i = 0; i < builtInNames().size(); ++i)
            add(builtInNames().at(i), files[i]);
    } catch (const Pxa::SpkReadError &) {
        qFatal("Failed reading SPK for Excitation Spectrum");
    }
}

const QStringList &ExcitationSpectra::builtInNames()
{
    static const QStringList names{QStringLiteral("EIA 426b"), QStringLiteral("IEC 268-1 progr"),
                                   QStringLiteral("IEC 268-16 female"), QStringLiteral("IEC 268-16 male"),
                                   QStringLiteral("Pink Noise")};
    return names;
}

void ExcitationSpectra::add(const QString &name, const QString &fileName)
{
    m_names.append(name);
    QFile file(m_directory.absoluteFilePath(fileName));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    auto stream = std::make_unique<std::istringstream>(std::string(bytes.constData(), size_t(bytes.size())),
                                                       std::ios::in | std::ios::binary);
    Pxa::SpkReader reader(std::move(stream));
    m_spectra.push_back(
        std::make_shared<const Pxa::ExcitationSpectrum>(Pxa::ExcitationSpectrum::fromSpkReader(reader)));
}

std::shared_ptr<const Pxa::ExcitationSpectrum> ExcitationSpectra::spectrum(int number) const
{
    if (number < 0 || size_t(number) >= m_spectra.size())
        throw std::out_of_range("invalid vector subscript");
    return m_spectra[size_t(number)];
}

} // namespace Pxl
