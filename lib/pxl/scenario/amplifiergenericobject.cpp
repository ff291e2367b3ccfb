#include "pxl/scenario/amplifiergenericobject.h"

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/presetcontext.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/userpresets/pup.h"

#include <QBuffer>

#include <stdexcept>

namespace Pxl {

QVector<int> elementaryInputTypes(int inputType)
{
    switch (inputType) {
    case 2: return {0, 1};
    case 5: return {3, 4};
    case 9: return {7, 8};
    case 14: return {10, 11};
    case 15: return {12, 13};
    case 16: return {};
    case 19: return {17, 18};
    case 22: return {20, 21};
    case 25: return {23, 24};
    default: return {inputType};
    }
}

AmplifierGenericObject::AmplifierGenericObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : DeviceObject(model, row)
{
    if (dspId() < 0)
        return;
    QByteArray xml = decodeStoredPresetXml(dspValue(QStringLiteral("user_preset")).toByteArray());
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    DevicesModel *devices = devicesModel();
    DCRUniversal *registry = devices ? devices->registry() : nullptr;
    m_workingPreset = registry ? Pxa::readPresetXmlWithParent(&buffer, registry, this) : nullptr;
    if (!m_workingPreset)
        throw ScenarioDataInconsistency(QStringLiteral("DSP Preset %1 invalid").arg(name()));
    const int expected = globalPresetTypeIdForDeviceType(deviceTypeId());
    if (m_workingPreset->presetTypeId() != expected)
        throw ScenarioDataInconsistency(
            QStringLiteral("Unexpected Preset Type %1 in %2").arg(m_workingPreset->presetTypeId()).arg(name()));
}

AmplifierGenericObject::~AmplifierGenericObject() = default;

QIcon AmplifierGenericObject::icon()
{
    return QIcon(QStringLiteral(":/systemamp.png"));
}

void AmplifierGenericObject::setUpWriteBack()
{
    m_writeBack = new QTimer(this);
    m_writeBack->setSingleShot(true);
    m_writeBack->setInterval(100);
    const auto audioChange = [this]() {
        emit somethingChanged(QStringLiteral("calc.preset_audio"));
        m_writeBack->start();
    };
    connect(m_workingPreset, &Pxa::DPreset::presetChanged, this, audioChange);
    connect(m_workingPreset, &Pxa::DPreset::structureChanged, this, audioChange);
    connect(m_workingPreset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
        const QString tag = address.lastTag();
        if (tag != QLatin1String("name") && tag != QLatin1String("colour"))
            emit somethingChanged(QStringLiteral("calc.preset_audio"));
        m_writeBack->start();
    });
    connect(m_workingPreset, &Pxa::DPreset::presetAboutToChange, m_writeBack, &QTimer::stop);
    connect(m_writeBack, &QTimer::timeout, this, &AmplifierGenericObject::writeBack);
    refreshPresetModified();
}

void AmplifierGenericObject::writeBack()
{
    if (m_writeBack)
        m_writeBack->stop();
    if (m_workingPreset)
        setValue(QStringLiteral("dsp.user_preset"), encodeStoredPresetXml(*m_workingPreset));
}

void AmplifierGenericObject::commitPendingEdits()
{
    if (isWriteBackPending())
        writeBack();
}

DbManager *AmplifierGenericObject::dspDefinition()
{
    DevicesModel *devices = devicesModel();
    ScenarioDspLibrary *library = devices ? devices->dspLibrary() : nullptr;
    return library ? library->definition(modelIdString()) : nullptr;
}

std::unique_ptr<Pxa::DPreset> AmplifierGenericObject::makeBaseForIndex(int index)
{
    DbManager *definition = dspDefinition();
    if (!definition) {
        qCCritical(lcScenario) << "makeBaseForIndex failed: No DSP definition";
        return nullptr;
    }
    PresetListSqlModel *presets = definition->presetModel();
    const int row = index & 0xFF;
    if (!presets || row >= presets->rowCount())
        return nullptr;
    std::unique_ptr<Pxa::DPreset> copy;
    try {
        copy = presets->presetCopyAt(row, true);
    } catch (const std::out_of_range &) {
        return nullptr;
    }
    // What the device would run: the copy once through its binary image.
    DevicesModel *devices = devicesModel();
    DCRUniversal *registry = devices ? devices->registry() : nullptr;
    if (copy && registry && registry->binaryConverter()) {
        try {
            Pup::normalizeThroughBinary(*copy, *registry);
        } catch (const Pxa::Exception &e) {
            qCWarning(lcScenario).noquote() << "Base preset of" << name() << "kept as stored:" << e.message();
        }
    }
    return copy;
}

Pxa::PresetInfoList::Index AmplifierGenericObject::activeBasePresetAddr() const
{
    return m_workingPreset ? Pup::basePresetAddr(*m_workingPreset) : Pxa::PresetInfoList::Index();
}

void AmplifierGenericObject::takeBasePreset(std::unique_ptr<Pxa::DPreset>) {}

void AmplifierGenericObject::setActiveBasePreset(const Pxa::PresetInfoList::Index &address)
{
    if (!m_workingPreset)
        return;
    std::unique_ptr<Pxa::DPreset> base = makeBaseForIndex(address.index);
    if (!base) {
        qCCritical(lcScenario) << "setActiveBasePreset failed: Index not found" << address;
        return;
    }
    const QString baseName = base->value(Pxa::TIAddr::fromString(QStringLiteral("/device/name"))).toString();
    Pup::setBasePreset(*m_workingPreset, baseName, address.index);
    Pup::adaptUserPresetToBasePreset(*m_workingPreset, *base);
    try {
        Pup::restoreDefaultValues(*m_workingPreset, *base);
    } catch (const Pxa::Exception &e) {
        qCCritical(lcScenario).noquote() << "Failed restoring defaults for" << name() << ":" << e.message();
        return;
    }
    takeBasePreset(std::move(base));
}

void AmplifierGenericObject::changeActiveBasePreset(const Pxa::PresetInfoList::Index &address)
{
    const Pxa::PresetInfoList::Index current = activeBasePresetAddr();
    if (current.index == address.index && current.up == address.up && current.bank == address.bank)
        return;
    setActiveBasePreset(address);
}

} // namespace Pxl
