/*
 * Builds the run's services in one pass; the flags are read once, so start-up must set them on the
 * application object before the call, and fields not filled here keep their header defaults.
 */
#include "manager/window/managerservices.h"

#include "pxl/acoustics/excitationspectra.h"

#include <QCoreApplication>
#include <QDir>

ManagerServices ManagerServices::forApplication(Pxl::DCRUniversal *repository, int flashSizeMbit,
                                                const QHostAddress &interfaceAddress)
{
    ManagerServices services;
    services.repository = repository;
    services.flashSizeMbit = flashSizeMbit;
    services.interfaceAddress = interfaceAddress;
    // Without an application object both flags stay false, as they do for an unset property.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        services.developer = app->property("d3v").toBool();
        services.demo = app->property("d3mo").toBool();
    }
    services.openDesignerProject = true;
    services.openScenarioState = true;
    services.presetLibFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("presetlib"));
    services.excitationSpectra =
        std::make_shared<const Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder());
    return services;
}
