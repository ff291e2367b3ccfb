#pragma once

// A scenario opened from a file of rows over a speaker library of the test's
// choice: the registry, the scenario objects' model makers (put back at the
// end), the configuration that reads the library, and the database manager.

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/scenariofiles.h"

namespace HalcyraTest {

template <class Library>
class ScenarioFileRig
{
public:
    ScenarioFileRig()
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = &m_library;
        m_configuration->setLibraries(libraries);
    }
    ~ScenarioFileRig()
    {
        m_manager.reset();
        m_configuration.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }
    ScenarioFileRig(const ScenarioFileRig &) = delete;
    ScenarioFileRig &operator=(const ScenarioFileRig &) = delete;

    Pxl::ScenarioDbManager *manager() const { return m_manager.get(); }
    Pxl::DCRUniversal *registry() const { return m_registry.get(); }
    // The library the scenario reads; tests may add to it before opening.
    Library &library() { return m_library; }

    // The device of the open scenario with that id, as T; null when there is
    // none of that kind.
    template <class T>
    T *deviceOf(int id) const
    {
        Pxl::DevicesModel *devices = m_manager->devicesModel();
        return qobject_cast<T *>(devices->deviceObjectAt(devices->rowOfId(id)));
    }

protected:
    // Writes a scenario of the rows to a file of that name (replacing the one
    // open before) and opens it; false, with the reason logged, when it did
    // not open.
    bool openRows(const QString &fileName, const QStringList &rows)
    {
        m_manager.reset();
        const QString path = m_folder.filePath(fileName);
        QFile::remove(path);
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
            qWarning().noquote() << error;
            return false;
        }
        m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
        return m_manager && m_manager->loadState() == Pxl::ScenarioDbManager::Ready;
    }

private:
    Library m_library;
    QTemporaryDir m_folder;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

} // namespace HalcyraTest
