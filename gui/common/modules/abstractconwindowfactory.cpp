/*
 * Provides the do-nothing defaults of the factory's optional operations: the queries answer false
 * and the dialog operations return null. A caller must therefore expect null from any dialog
 * operation. An implementation that does open dialogs has to override providesDialogs() as well,
 * because its default stays false.
 */
#include "common/modules/abstractconwindowfactory.h"

#include "pxl/definitions/dsdddfacade.h"
#include "pxl/sync/presetprovider.h"

AbstractConWindowFactory::~AbstractConWindowFactory() = default;

bool AbstractConWindowFactory::needsPresetLibUpdate(const Pxa::Device *) const
{
    return false;
}

bool AbstractConWindowFactory::providesDialogs() const
{
    return false;
}

QWidget *AbstractConWindowFactory::openInputSettingsFor(QObject *, QWidget *)
{
    return nullptr;
}

// The provider is taken by value and destroyed on return although nothing opens, so the caller has
// lost it. That destruction needs the complete PresetProvider, hence the include above.
QWidget *AbstractConWindowFactory::createInputSettingsDialog(std::unique_ptr<Pxl::PresetProvider>, QWidget *)
{
    return nullptr;
}

QWidget *AbstractConWindowFactory::createOutputSettingsDialog(std::unique_ptr<Pxl::PresetProvider>,
                                                              const Pxa::XoverPresetInfoProvider &, QWidget *)
{
    return nullptr;
}

QWidget *AbstractConWindowFactory::createAddChannelWizard(std::unique_ptr<Pxl::PresetProvider>, const Pxa::TIAddr &,
                                                          QSharedPointer<Pxl::DsdDddFacade>, QWidget *)
{
    return nullptr;
}

QWidget *AbstractConWindowFactory::openPresetLibSingleDeviceUpload(Pxa::Device *, QWidget *)
{
    return nullptr;
}

QWidget *AbstractConWindowFactory::openPresetLibSingleDeviceUpdate(Pxa::Device *, QWidget *)
{
    return nullptr;
}

QWidget *AbstractConWindowFactory::createDddBrowser(QSharedPointer<Pxl::DsdDddFacade>, QWidget *)
{
    return nullptr;
}

void AbstractConWindowFactory::showDemoDeviceDialog() {}
