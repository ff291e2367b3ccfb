/*
 * Exports the live preset to a file, imports a preset file as a user preset of the device, and
 * writes the device's preset list as a text table. Each operation gets all it needs in a
 * UserPresetFileContext and returns false when the user cancels or a step fails. Dialogs and
 * message boxes run event loops, so the context's pointers are tested again after them. The
 * exports remember their location in QSettings once they have succeeded, and the next dialog
 * starts there.
 */
#include "controller/userpresetfiles/userpresetfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QValidator>

#include <memory>

#include "pxa/core/savefiles.h"
#include "common/core/logcategories.h"
#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/core/filenames.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/image/presetvalues.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/sync/devicexoverpresets.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/userpresets/userpresetnames.h"

namespace TarnixCon {

namespace {

// Looks the texts up in the Toolbar class's translation context. Changing the string would detach
// these messages from translations filed under that context.
QString tr(const char *text)
{
    return QCoreApplication::translate("TarnixCon::Toolbar", text);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

const Pxa::TIAddr &nameAddress()
{
    static const Pxa::TIAddr address{"device", "name"};
    return address;
}

// The conditions run left to right, so the file is committed only once it is open and every byte
// has been written. QSaveFile writes to a temporary file first, so a failed write leaves an
// existing target as it was. The exception is caught in exportUserPreset.
void writeBinaryImage(const Pxa::DPreset &preset, const Pxa::DeviceConfigRepo *repository, const QString &path)
{
    const Pxa::BinaryConverter converter(repository);
    const QByteArray image = converter.binaryFromPreset(preset);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !Pxa::commitSaveFile(file))
        throw std::runtime_error(file.errorString().toStdString());
}

void importError(QWidget *parent, const QString &text)
{
    PxaGui::Prompter::critical(parent, tr("Error Importing Preset"), text);
}

} // namespace

// Has no dot, as the file dialog filters supply it in "*.%1".
QString userPresetSuffix()
{
    return QStringLiteral("hydp");
}

// Both preset dialogs start from this setting, but only a successful export writes it.
QString userPresetPathKey()
{
    return QStringLiteral("userPresetPath");
}

QString csvReportPathKey()
{
    return QStringLiteral("csvReportPath");
}

bool exportUserPreset(const UserPresetFileContext &context)
{
    if (!context.syncManager || !context.preset)
        return false;
    const QString start = QSettings().value(userPresetPathKey(), documentsFolder()).toString();
    // Used only before the dialog opens, because the device and its syncer may be gone afterwards.
    const Pxa::PresetListSyncerAmp2 *syncer = context.syncManager->syncer();
    // An unmodified preset keeps its own name, both in the proposed file name and in the file. A
    // modified one no longer matches the stored preset, so "Export from" and the device's name are
    // proposed, and the preset is later named after the chosen file.
    const bool named = syncer && !syncer->activeDirty() && !context.selectedPresetText.isEmpty();
    const QString baseName =
        named ? context.selectedPresetText : tr("Export from %1").arg(context.deviceNameText);
    const QString proposal = Pxa::suggestedFilePath(start, baseName, userPresetSuffix());
    const QString path = PxaGui::getSaveFileNameWithSuffix(
        context.parent, tr("Export User Preset..."), proposal,
        tr("User Presets (*.%1);;Binary for Debugging (*.bin)").arg(userPresetSuffix()));
    if (path.isEmpty())
        return false;
    // The dialog ran an event loop: the device may have gone meanwhile.
    if (!context.preset) {
        qCWarning(PxaGui::lcController).noquote() << "The preset went away before it could be exported to" << path;
        return false;
    }

    try {
        // Works on a copy, so that setting the name below does not change the live preset.
        const std::unique_ptr<Pxa::DPreset> clone(context.preset->clone());
        // baseName() ends at the first dot, so a file "Club.v2.hydp" passes "Club" to
        // sanitizedName.
        if (!named)
            clone->setValue(nameAddress(), Pxl::sanitizedName(QFileInfo(path).baseName()));
        // The ending of the path decides, not the filter picked in the dialog: every path that
        // does not end in ".bin" gets XML.
        if (path.endsWith(QLatin1String(".bin")))
            writeBinaryImage(*clone, context.deviceConfigRepo, path);
        else
            Pxa::writePresetXml(clone.get(), path);
    } catch (const std::exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Exporting the preset failed:" << e.what();
        PxaGui::Prompter::critical(context.parent, tr("Error Exporting Preset"),
                                   tr("The preset could not be exported to %1.").arg(path));
        return false;
    }
    QSettings().setValue(userPresetPathKey(), path);
    return true;
}

// Checks the file, its type, the device, the speaker presets it refers to and its name, in this
// order. The upload is the last step, so a refusal at any point leaves the device unchanged.
bool importUserPreset(const UserPresetFileContext &context)
{
    const QString start = QSettings().value(userPresetPathKey(), documentsFolder()).toString();
    const QString path = PxaGui::Prompter::instance().openFileName(
        context.parent, tr("Import User Preset..."), start, tr("User Presets (*.%1)").arg(userPresetSuffix()),
        nullptr);
    if (path.isEmpty())
        return false;

    // A number outside its range refuses the file: nothing of it reaches the device.
    QString outOfRange;
    // Owned here until the upload, so each early return below frees the preset.
    std::unique_ptr<Pxa::DPreset> preset(Pxa::readOutsidePresetXmlFile(path, context.deviceConfigRepo, &outOfRange));
    if (!preset) {
        importError(context.parent, Pxa::unreadablePresetFileText(path, outOfRange));
        return false;
    }
    const QString name = Pxa::presetDeviceName(*preset);
    if (preset->presetTypeId() != UserPresetTypeId) {
        importError(context.parent, tr("The preset \"%1\" is not of a supported type.").arg(name));
        return false;
    }
    // The dialog ran an event loop: the device may have gone meanwhile.
    Pxl::SyncManagerAmp2 *syncManager = context.syncManager.data();
    // The syncer and the device are both used below, for the name check and for the message texts.
    if (!syncManager || !syncManager->syncer() || !syncManager->device()) {
        importError(context.parent, tr("The preset \"%1\" could not be imported: the device is gone.").arg(name));
        return false;
    }

    const Pxl::DeviceXoverPresets onDevice(syncManager);
    // Collects the speaker preset reference of every input, whatever its index.
    const QList<Pxa::TreeItem *> references = preset->itemsMatching(
        Pxa::TIBA({Pxa::TIAddr{"device", "input", Pxa::AnyIndex, "speaker-preset-ref"}}));
    for (const Pxa::TreeItem *reference : references) {
        // A missing or empty preset-id means the input names no speaker preset, so there is
        // nothing to look for.
        const Pxa::TreeItem *presetId = reference->child(QStringLiteral("preset-id"));
        if (!presetId || presetId->value().toString().isEmpty())
            continue;
        // Empty channel categories count as "not found on the device". One such reference refuses
        // the whole file: if input 0 has no preset-id and input 1 names an absent preset, the
        // import stops at input 1.
        if (Pxl::speakerPresetInfoOfRef(reference, onDevice).channelCategories.isEmpty()) {
            importError(context.parent,
                        tr("The preset \"%1\" refers to a speaker preset that is not found on the device \"%2\".")
                            .arg(name, syncManager->device()->displayName()));
            return false;
        }
    }
    // The device keeps one preset per name, as "Save to New User Preset" does:
    // a name it holds already gets a number, and the user is told.
    QString uploadName = name;
    if (syncManager->syncer()->presetList().containsName(name)) {
        uploadName = freeUserPresetName(name, syncManager->syncer());
        if (uploadName.isEmpty()) {
            importError(context.parent,
                        tr("The preset \"%1\" could not be imported: the device \"%2\" holds a preset of that "
                           "name, and no free name was found.")
                            .arg(name, syncManager->device()->displayName()));
            return false;
        }
        // The new name has to be written into the preset itself, because submitUserPreset is not
        // given a name.
        preset->setValue(nameAddress(), uploadName);
        PxaGui::Prompter::instance().message(
            context.parent, QMessageBox::Information, tr("Preset Renamed"),
            tr("The device \"%1\" already holds a preset named \"%2\". The imported preset is saved as \"%3\".")
                .arg(syncManager->device()->displayName(), name, uploadName),
            QMessageBox::Ok, QMessageBox::Ok);
        // The box ran an event loop: the device may have gone meanwhile.
        if (!context.syncManager || !context.syncManager->syncer()) {
            importError(context.parent, tr("The preset \"%1\" could not be imported: the device is gone.").arg(name));
            return false;
        }
    }
    qCDebug(PxaGui::lcController).noquote() << "Uploading the preset" << uploadName << "from" << path;
    // release() gives up the local ownership as the raw pointer is passed on, so the preset must
    // not be used after this call.
    context.syncManager->submitUserPreset(preset.release(), true);
    return true;
}

// Tries " 2", " 3" and so on up to " 999" and returns the first name accepted by the validator,
// which is given the syncer of the device. "Main Room" is first tried as "Main Room 2". An empty
// result means that none was accepted, and the import is then refused.
QString freeUserPresetName(const QString &name, Pxa::PresetListSyncer *syncer)
{
    Pxl::UserPresetNameValidator validator;
    validator.setPresetListSyncer(syncer);
    // Names are at most 22 characters: the number takes the end of a long one.
    constexpr int MaxNameLength = 22;
    for (int n = 2; n < 1000; ++n) {
        const QString suffix = QStringLiteral(" %1").arg(n);
        // With " 2" at most 20 characters of the name are kept, with " 10" at most 19, so the
        // result never exceeds 22. trimmed() avoids two spaces in a row when the cut falls just
        // after a space.
        QString candidate = name.left(MaxNameLength - suffix.size()).trimmed() + suffix;
        int pos = 0;
        if (validator.validate(candidate, pos) == QValidator::Acceptable)
            return candidate;
    }
    return QString();
}

// Writes tab-separated columns under a header row. A list without components yields an error line
// in place of the rows.
void writePresetListReport(QTextStream &out, const Pxa::PresetInfoList &list)
{
    out << "#\tBank\tIndex\tName\n";
    if (list.componentCount() == 0) {
        out << "ERROR: Exported Preset List invalid!\n";
        return;
    }
    const QVector<Pxa::PresetInfoList::Entry> &entries = list.entries();
    for (int position = 0; position < entries.size(); ++position) {
        const Pxa::PresetInfoList::Index &index = entries.at(position).index;
        // Positions count from 1, and bank and index are hexadecimal with at least two digits: the
        // first entry, with bank 10 and index 3, starts with 1, 0x0a and 0x03.
        out << (position + 1) << '\t' << QStringLiteral("0x%1").arg(index.bank, 2, 16, QLatin1Char('0')) << '\t'
            << QStringLiteral("0x%1").arg(index.index, 2, 16, QLatin1Char('0')) << '\t' << list.nameAt(position)
            << '\n';
    }
}

bool exportPresetListReport(const UserPresetFileContext &context)
{
    const QString start = QSettings().value(csvReportPathKey(), documentsFolder()).toString();
    const QString proposal =
        Pxa::suggestedFilePath(start, QStringLiteral("presetlist_%1").arg(context.deviceNameText),
                               QStringLiteral("csv"));
    const QString path = PxaGui::getSaveFileNameWithSuffix(
        context.parent, tr("Export Preset List as Textfile (CSV)..."), proposal, tr("Plain Text (*.csv)"));
    if (path.isEmpty())
        return false;

    // The target is replaced only on commit, so returning early leaves an existing report in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(PxaGui::lcController).noquote() << "Cannot open" << path << "for the preset list:"
                                                  << file.errorString();
        PxaGui::Prompter::critical(context.parent, tr("Failed Exporting Preset List"),
                                   tr("The file \"%1\" could not be opened for writing.").arg(path));
        return false;
    }
    // Read after the dialog, so the report shows the list as it is now. If the sync manager or its
    // syncer is gone, a default-constructed list is written instead.
    const Pxa::PresetInfoList list = context.syncManager && context.syncManager->syncer()
                                         ? context.syncManager->syncer()->presetList()
                                         : Pxa::PresetInfoList();
    QTextStream out(&file);
    writePresetListReport(out, list);
    // The stream buffers its text. It must reach the file before the commit, and only then does
    // the status show whether all writes succeeded.
    out.flush();
    if (out.status() != QTextStream::Ok || !Pxa::commitSaveFile(file)) {
        qCWarning(PxaGui::lcController).noquote() << "Writing the preset list to" << path
                                                  << "failed:" << file.errorString();
        PxaGui::Prompter::critical(context.parent, tr("Failed Exporting Preset List"),
                                   tr("The file \"%1\" could not be written.").arg(path));
        return false;
    }
    // Stores the folder only, unlike the preset export, which stores the full path.
    QSettings().setValue(csvReportPathKey(), QFileInfo(path).absolutePath());
    return true;
}

} // namespace TarnixCon
