#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/cuscon/hardwareinputlist.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"

namespace {

class ValueRepo : public Pxa::DeviceConfigRepo
{
public:
    explicit ValueRepo(Pxa::PresetDescription *d) : m_description(d) {}
    Pxa::PresetDescription *presetDescriptionForPti(int pti) const override
    {
        return pti == Pxa::CusConValueCodec::ValuePresetTypeId ? m_description : nullptr;
    }
    Pxa::BinaryMapperBase *binaryMapperForPti(int) const override { return nullptr; }
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override { return nullptr; }

private:
    Pxa::PresetDescription *m_description;
};

const Pxa::PresetDescription &description()
{
    static Pxa::PresetDescription *d = [] {
        auto *p = new Pxa::PresetDescription;
        auto add = [p](const char *tag, int type, double factor, double offset) {
            Pxa::TreeItemDescription *item = p->addItemDescription(QLatin1String(tag), QLatin1String(tag), type);
            item->setTransformFactor(factor);
            item->setTransformOffset(offset);
            return item;
        };
        add("gain", QMetaType::Double, 10, 800);
        add("delay192", QMetaType::Int, 1, 0);
        add("frequency", QMetaType::Double, 1, 0);
        add("quality", QMetaType::Double, 1000, 0);
        add("eqtype", Pxa::TreeItemDescription::EnumType, 1, 0)
            ->setValueList({"peak", "lowshelf", "highshelf", "lowpass", "highpass"});
        return p;
    }();
    return *d;
}

const Pxa::DeviceConfigRepo &repository()
{
    static ValueRepo *repo = new ValueRepo(const_cast<Pxa::PresetDescription *>(&description()));
    return *repo;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// The bytes are a custom-controller value block; they are also read as a
// hardware-input payload. A decoded block must encode back to a block that
// decodes again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(quiet);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const auto values = Pxa::CusConValueCodec::cusConValuesFromBinary(bytes, repository());
    if (values) {
        try {
            const QByteArray again = Pxa::CusConValueCodec::cusConValuesToBinary(*values, repository());
            if (!Pxa::CusConValueCodec::cusConValuesFromBinary(again, repository()))
                __builtin_trap();
        } catch (const Pxa::Exception &) {
            // A quality beyond the signed 32-bit range reads back but is refused when written.
        }
    }
    if (size > 0)
        (void)Pxa::CusConValueCodec::ctlValueFromPayload(bytes.mid(1), data[0] % 6, repository());
    const Pxa::HardwareInputList inputs(bytes);
    if (Pxa::HardwareInputList(inputs.payload()).count() != inputs.count())
        __builtin_trap();
    return 0;
}
