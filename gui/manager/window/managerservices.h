#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

#include "manager/window/startupstate.h"
#include "pxa/link/ipdataexchanger.h"

class AbstractConWindowFactory;

namespace Pxl {
class DCRUniversal;
class ExcitationSpectra;
}

// What the manager window is given to build its services from. Start-up fills
// it from the command line; tests pass a loopback interface and the port of
// their emulated devices.
//
// The designer's project model, the custom-controller services and the
// definition managers are not part of it yet: the window runs without them and
// hides what would need them.
struct ManagerServices
{
    // How the window opens the modules' working states at start. Each function
    // opens the state file at the path and returns its check value (see
    // StartupState::Opener); release closes what open opened, so that the file
    // can be moved aside. Without an opener the module's state is not opened
    // and only its start-up marker and reset offer run.
    struct ModuleStates
    {
        std::function<int(StartupState::Module module, const QString &path)> open;
        std::function<void(StartupState::Module module)> release;
    };

    // The device-type registry; not owned, outlives the window.
    Pxl::DCRUniversal *repository = nullptr;
    // Flash size of the designer's project in MBit ("flash_mbit").
    int flashSizeMbit = 0;
    // The network interface the device manager listens on; null for every interface.
    QHostAddress interfaceAddress;
    // The UDP port devices answer on.
    quint16 devicePort = Pxa::IpDataExchanger::DefaultDevicePort;
    // The run's developer ("d3v") and demo ("d3mo") flags.
    bool developer = false;
    bool demo = false;
    // Folders of the firmware repository: the shipped firmware and the preset libraries.
    QString firmwareFolder = QStringLiteral(":/vendor/firmware");
    QString presetLibFolder;
    // The folder of the modules' working states, their start-up markers and
    // rescue points; empty for the per-user local application-data folder.
    QString dataFolder;
    ModuleStates moduleStates;
    // Whether the window opens the designer's working project ("project" in
    // the data folder) itself when moduleStates has no designer opener; the
    // program's services set it, tests choose.
    bool openDesignerProject = false;
    // Whether the window opens the scenario tool's working database
    // ("scenario" in the data folder) itself when moduleStates has no scenario
    // opener; the program's services set it, tests choose.
    bool openScenarioState = false;
    // The programme-signal spectra every scenario offers as its input signal,
    // handed to each scenario database when it is made; without them a
    // scenario offers none.
    std::shared_ptr<const Pxl::ExcitationSpectra> excitationSpectra;
    // The controller module's window factory; not owned, outlives the window.
    // Without it no controller window is offered.
    AbstractConWindowFactory *windowFactory = nullptr;

    // The services of a normal run: the given registry, flash size and
    // interface, the developer and demo flags that start-up keeps on the
    // application object, the folder "presetlib" beside the program and the
    // built-in excitation spectra.
    static ManagerServices forApplication(Pxl::DCRUniversal *repository, int flashSizeMbit,
                                          const QHostAddress &interfaceAddress);
};
