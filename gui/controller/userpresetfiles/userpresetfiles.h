#pragma once

#include <QPointer>
#include <QString>

class QTextStream;
class QWidget;

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
class PresetInfoList;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {
class SyncManagerAmp2;
}

namespace TarnixCon {

// User preset files of a second-generation amplifier: its live preset as an
// XML preset of type 4001 (or, for debugging, as its binary image), and the
// device's preset list as a tab-separated report.
constexpr int UserPresetTypeId = 4001;
QString userPresetSuffix();
// The settings keys of the last exported preset file and of the folder of
// the last report.
QString userPresetPathKey();
QString csvReportPathKey();

// What the file operations need of the toolbar they run for. Every dialog
// and box has the parent as its parent.
struct UserPresetFileContext
{
    QWidget *parent = nullptr;
    QPointer<Pxl::SyncManagerAmp2> syncManager;
    QPointer<Pxa::DPreset> preset; // the live preset
    const Pxa::DeviceConfigRepo *deviceConfigRepo = nullptr;
    QString deviceNameText;     // as typed in the toolbar
    QString selectedPresetText; // the preset selector's text
};

// Asks for a file and writes the live preset into it. True when written;
// false when cancelled or when writing failed (a box says so, and the
// remembered path stays as it was).
bool exportUserPreset(const UserPresetFileContext &context);
// Asks for a user preset file, checks that it fits the device and uploads it
// as a new user preset. True when the upload was handed to the device. A
// file with a number out of its range is refused; a preset whose name the
// device holds already is saved under a free name (freeUserPresetName), and
// the user is told.
bool importUserPreset(const UserPresetFileContext &context);
// The first of "<name> 2", "<name> 3", ... (the name shortened to leave room)
// that the device's user preset names accept; empty when none is free.
QString freeUserPresetName(const QString &name, Pxa::PresetListSyncer *syncer);
// Asks for a file and writes the device's preset list into it. True when
// the whole report was written.
bool exportPresetListReport(const UserPresetFileContext &context);

// The report: a header line, then one line per preset of the first
// component (position from 1, bank and slot as "0x" and two hexadecimal
// digits, name), fields separated by TAB; an error line when the list has
// no component.
void writePresetListReport(QTextStream &out, const Pxa::PresetInfoList &list);

} // namespace TarnixCon
