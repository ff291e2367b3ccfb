#pragma once

#include <QString>

#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"

// Reads a device configuration file (":/fax/rq.fax") over the shipped base
// configuration into d.
inline void readFaxDescription(const QString &faxFile, Pxa::PresetDescription *d)
{
    Pxa::PresetDescriptionReader reader;
    reader.readBaseFile(QStringLiteral(":/fax/system_base.fax"));
    reader.readFile(faxFile, d);
}

// A repository with the shipped virtual-matrix configuration only, under the
// custom-controller value type.
class VirtualMatrixRepo : public Pxa::DeviceConfigRepo
{
public:
    VirtualMatrixRepo() { readFaxDescription(QStringLiteral(":/fax/virtual_matrix.fax"), &m_description); }
    Pxa::PresetDescription *presetDescriptionForPti(int pti) const override
    {
        return pti == Pxa::CusConValueCodec::ValuePresetTypeId ? const_cast<Pxa::PresetDescription *>(&m_description)
                                                               : nullptr;
    }
    Pxa::BinaryMapperBase *binaryMapperForPti(int) const override { return nullptr; }
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override { return nullptr; }

private:
    Pxa::PresetDescription m_description;
};
