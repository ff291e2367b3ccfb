#include "pxl/scenario/scenarioconfiguration.h"

#include "pxl/acoustics/excitationspectra.h"

#include <QDir>

namespace Pxl {

ScenarioConfiguration::ScenarioConfiguration(DCRUniversal *repository, const QString &localDataFolder,
                                             const QString &applicationFolder, QObject *parent)
    : QObject(parent), m_repository(repository), m_localDataFolder(localDataFolder),
      m_applicationFolder(applicationFolder)
{
}

ScenarioConfiguration::~ScenarioConfiguration() = default;

void ScenarioConfiguration::setLibraries(const Libraries &libraries)
{
    m_libraries = libraries;
}

void ScenarioConfiguration::setExcitationSpectra(std::shared_ptr<const ExcitationSpectra> spectra)
{
    m_excitationSpectra = std::move(spectra);
}

QString ScenarioConfiguration::demoProjectsFolder() const
{
    return QDir(m_applicationFolder).filePath(QStringLiteral("demo-projects"));
}

} // namespace Pxl
