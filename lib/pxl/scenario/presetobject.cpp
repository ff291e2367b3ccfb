/*
 * Keeps a stored preset row and its parsed preset in step. The constructor decodes and parses the
 * XML, attaches a context chosen by the device spec, and only then listens for changes. Each
 * change restarts a single-shot timer whose timeout runs writeXml(), which puts the encoded preset
 * back into the row's value. commitPendingEdits() brings a waiting write forward. Columns are read
 * by position, 0 id, 1 name, 2 xml and 3 device spec, so the order of columns in load() must stay
 * as it is.
 */
#include "pxl/scenario/presetobject.h"

#include "pxa/core/crc32.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/rqbin/rqbinpresetcontext.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/dbstatements.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicespecmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/userpresets/pup.h"

#include <QBuffer>
#include <QSqlQuery>

namespace Pxl {

namespace {

const Pxa::TIAddr &presetObjectBaseIndexAddr()
{
    static const Pxa::TIAddr address = Pxa::TIAddr::fromString(QStringLiteral("/device/base/preset-idx"));
    return address;
}

// The row of the base preset in its definition's list; -1 for a preset
// without base index.
int presetObjectBaseRow(const Pxa::DPreset &preset)
{
    return preset.exists(presetObjectBaseIndexAddr()) ? Pup::basePresetAddr(preset).index : -1;
}

void runPresetRemovalStatement(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(statement);
    // Values are bound by position and must come in the order of the question marks in the
    // statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    execQueryOrThrow(query);
}

} // namespace

PresetObject::PresetObject(PresetsSystemModel *model, const QSqlRecord &row)
    : AbstractPersistentObject(model, row)
    , m_presets(model)
{
    // The buffer reads from this array without copying it, so the array has to outlive the
    // parsing.
    QByteArray xml = decodeStoredPresetXml(row.value(2).toByteArray());
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    // The parser needs the registry, so a missing model or registry ends in the same exception as
    // unreadable XML.
    m_preset = model && model->registry() ? Pxa::readPresetXmlWithParent(&buffer, model->registry(), this) : nullptr;
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(100);
    if (!m_preset)
        throw ScenarioDataInconsistency(QStringLiteral("Preset %1 invalid").arg(row.value(1).toString()));

    // The context is set before the signals are connected, so that nothing it signals can start a
    // write of a preset that was merely loaded. A preset without a spec, or with one of another
    // category, gets no context here.
    if (DeviceSpecObject *spec = deviceSpec()) {
        if (spec->spec().category == DeviceObject::Amplifier) {
            std::unique_ptr<UserPresetContext> context =
                spec->createUserPresetContext(presetObjectBaseRow(*m_preset));
            m_preset->setContext(QSharedPointer<Pxa::PresetContext>(context.release()));
        } else if (spec->spec().category == DeviceObject::LoudspeakerSystem) {
            m_preset->setContext(QSharedPointer<Pxa::PresetContext>(spec->createPresetContext().release()));
        }
    }
    // Restarting merges a burst of edits into one write: changes at 0, 60 and 90 ms lead to a
    // single write at about 190 ms.
    const auto restart = [this]() { m_writeTimer.start(); };
    connect(m_preset, &Pxa::DPreset::presetChanged, this, restart);
    connect(m_preset, &Pxa::DPreset::structureChanged, this, restart);
    connect(m_preset, &Pxa::DPreset::valueChanged, this, restart);
    // A waiting write is held back when a change is about to begin. The signals connected above
    // start the delay afresh once the change has been made.
    connect(m_preset, &Pxa::DPreset::presetAboutToChange, &m_writeTimer, &QTimer::stop);
    connect(&m_writeTimer, &QTimer::timeout, this, &PresetObject::writeXml);
}

PresetObject::~PresetObject() = default;

DeviceSpecObject *PresetObject::deviceSpec()
{
    const QVariant spec = valueAt(3);
    if (!spec.isValid() || spec.isNull())
        return nullptr;
    ScenarioDbManager *manager = scenarioDbManager();
    auto *specs = manager ? qobject_cast<DeviceSpecModel *>(manager->deviceSpecModel()) : nullptr;
    // The spec is looked up by id at each call and not kept, because the specs model can be
    // reloaded, as it is when a preset is added.
    return specs ? specs->specAt(specs->rowOfId(spec.toInt())) : nullptr;
}

QString PresetObject::basePresetName()
{
    DeviceSpecObject *spec = deviceSpec();
    if (!spec || !m_preset->exists(presetObjectBaseIndexAddr()))
        return QString();
    DbManager *definition = spec->dspDefinition();
    PresetListSqlModel *presets = definition ? definition->presetModel() : nullptr;
    if (!presets)
        return QString();
    const int row = presetObjectBaseRow(*m_preset);
    // The index comes from the stored XML and may not fit the definition at hand, so it is checked
    // against the list before use.
    if (row < 0 || row >= presets->rowCount())
        return QString();
    return presets->data(presets->index(row, 1), Qt::DisplayRole).toString();
}

bool PresetObject::isValid()
{
    DeviceSpecObject *spec = deviceSpec();
    // Without a spec there is nothing to check the preset against, so it counts as valid.
    if (!spec)
        return true;
    switch (spec->spec().category) {
    case DeviceObject::Amplifier: {
        // A base preset that cannot be found makes the preset invalid: its
        // structure cannot be checked.
        QString problem;
        DbManager *definition = spec->dspDefinition();
        PresetListSqlModel *presets = definition ? definition->presetModel() : nullptr;
        const int row = presetObjectBaseRow(*m_preset);
        // The order of the tests matters: the list is used only once it is known to exist, and
        // presetAt() is called only with a row inside it. The first problem found is the one
        // logged.
        if (row < 0)
            problem = QStringLiteral("no base preset index");
        else if (!presets)
            problem = QStringLiteral("no DSP definition %1").arg(spec->identityText());
        else if (row >= presets->rowCount())
            problem = QStringLiteral("base preset %1 not in the DSP definition").arg(row);
        else if (const Pxa::DPreset *base = presets->presetAt(row))
            problem = Pup::verifyStructure(*m_preset, *base);
        else
            problem = QStringLiteral("base preset %1 unreadable").arg(row);
        if (!problem.isEmpty()) {
            qCWarning(lcScenario).noquote() << "Error while validating preset" << problem;
            return false;
        }
        return true;
    }
    case DeviceObject::LoudspeakerSystem:
        // The preset must have as many "output" nodes directly below the device root as the spec
        // has output channels.
        return m_preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"))
            == spec->outputChannelCount();
    case DeviceObject::Amplifier2:
        return m_preset->presetTypeId() == 4001;
    // A spec of any other category makes the preset invalid, unlike having no spec at all.
    default:
        return false;
    }
}

void PresetObject::writeXml()
{
    // The timer is stopped first because this write already covers the edits it was waiting for. A
    // direct call would otherwise be followed by a second, equal write.
    m_writeTimer.stop();
    setValue(QStringLiteral("xml"), encodeStoredPresetXml(*m_preset));
}

quint32 PresetObject::xmlChecksum()
{
    // The sum is taken over the row's value and not the live preset, so edits still waiting for
    // the timer are not in it until writeXml() has run.
    return Pxa::Crc32::compute(decodeStoredPresetXml(valueAt(2).toByteArray()));
}

void PresetObject::commitPendingEdits()
{
    // With no write waiting the row is already up to date, and leaving it alone avoids encoding
    // the preset again.
    if (m_writeTimer.isActive())
        writeXml();
}

void PresetObject::remove()
{
    const QSqlDatabase db = database();
    const int own = id();
    // References from devices are cleared before the preset is deleted, so that no dsp row is left
    // pointing at a missing preset.
    runPresetRemovalStatement(
        db, QStringLiteral("\n\t\t\tUPDATE dsp\n\t\t\tSET local_preset_id = NULL\n\t\t\tWHERE local_preset_id = ?;\n\t"),
        {own});
    runPresetRemovalStatement(db, QStringLiteral("DELETE FROM preset WHERE id=?;"), {own});
    // The clean-up of specs has to follow the deletion, since it looks for specs that no remaining
    // preset uses. A spec shared with another preset therefore stays, along with its components.
    // Component rows go before their spec rows, so none is left without its spec.
    runPresetRemovalStatement(db,
                              QStringLiteral("\n\t\t\tDELETE FROM preset_device_spec_component AS pdsc\n\t\t\tWHERE NOT "
                                             "EXISTS(\n\t\t\t\tSELECT NULL FROM preset\n\t\t\t\tWHERE "
                                             "pdsc.device_spec_id = preset.device_spec_id\n\t\t\t);\n\t"),
                              {});
    runPresetRemovalStatement(db,
                              QStringLiteral("\n\t\t\tDELETE FROM preset_device_spec AS pds\n\t\t\tWHERE NOT "
                                             "EXISTS(\n\t\t\t\tSELECT NULL FROM preset\n\t\t\t\tWHERE pds.id = "
                                             "preset.device_spec_id\n\t\t\t);\n\t"),
                              {});
}

void PresetObject::save()
{
    updateRecordById(database(), QStringLiteral("preset"), record(QString()));
}

QSqlRecord PresetObject::load(const QString &table)
{
    // Only the main row, asked for with an empty table name, is loaded here. Any other name gives
    // an empty record.
    if (!table.isEmpty())
        return QSqlRecord();
    QStringList columns{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("xml")};
    // The spec column is requested only from file version 12 on. It is appended last, so it lands
    // at position 3, where deviceSpec() reads it.
    if (model() && model()->fileVersion() > 11)
        columns << QStringLiteral("device_spec_id");
    return selectRecordById(database(), QStringLiteral("preset"), columns, record(QString()).value(0).toInt());
}

QStringList PresetObject::dependentKeys(const QString &)
{
    return {};
}

void PresetObject::beforeValueSet(const QString &key, const QVariant &value)
{
    if (key == QLatin1String("name")) {
        // The name is held both in the row and inside the preset, so a rename changes the preset
        // too and writes its XML at once. That write includes the change just signalled, which
        // makes the timer it started unnecessary.
        Pxa::trySetValue(m_preset, Pxa::TIAddr::fromString(QStringLiteral("/device/name")), value);
        writeXml();
    }
    m_writeTimer.stop();
}

void PresetObject::afterRemoved()
{
    if (ScenarioDbManager *manager = scenarioDbManager())
        manager->presetRemoved(this);
}

} // namespace Pxl
