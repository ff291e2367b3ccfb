/*
 * Turns a device into the generic type by writing two fixed-layout blocks into its device data,
 * one after the other. resetDeviceDataToGeneric submits the model identity block, and only when
 * that request has finished does it build the device-type block from the device data held at that
 * moment. A failure of either step goes through reportStep, which picks the text for the reason.
 * The block builders keep no state and can be used on their own.
 */
#include "pxl/upload/genericreset.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtEndian>
#include <array>
#include <cstddef>
#include <cstring>

#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxa/request/abstractrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

namespace {

constexpr quint16 GenericDeviceType = 135;
constexpr quint8 genericresetAllComponents = 255;

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and gives the source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("Pxl::GenericReset", text);
}

// The blocks are put together in fixed arrays and copied into a QByteArray
// at the end (writing through QByteArray::data() makes GCC warn of a write
// into the shared empty array, which a sized array cannot be).
template<std::size_t N>
void putLatin1(std::array<char, N> &bytes, std::size_t offset, int size, const QString &text)
{
    // The text is cut to its field and copied without a terminator. Callers pass zeroed arrays, so
    // a shorter text is padded by what is already there. offset + size must stay within N.
    const QByteArray latin1 = text.toLatin1().left(size);
    std::memcpy(bytes.data() + offset, latin1.constData(), size_t(latin1.size()));
}

template<std::size_t N>
void putLe16(std::array<char, N> &bytes, std::size_t offset, quint16 value)
{
    // Writes the low byte first whatever the host's byte order: 135 becomes 0x87, 0x00.
    qToLittleEndian<quint16>(value, bytes.data() + offset);
}

template<std::size_t N>
QByteArray toByteArray(const std::array<char, N> &bytes)
{
    // The length is given explicitly because the blocks contain zero bytes, at which a plain
    // C-string conversion would stop.
    return QByteArray(bytes.data(), int(bytes.size()));
}

// The three texts of one step: rejected (with the error code's name), timed
// out, and any other reason (with its number).
struct StepTexts
{
    // These hold untranslated source texts; reportStep translates them when a failure occurs. %1
    // is the device name, %2 the error code or reason number.
    const char *rejected;
    const char *timedOut;
    const char *other;
};

const StepTexts ModelInformationTexts = {
    QT_TRANSLATE_NOOP("Pxl::GenericReset", "\"%1\" rejected our request to reset the model information. (%2)"),
    QT_TRANSLATE_NOOP("Pxl::GenericReset", "We couldn't get an answer from \"%1\" to our request to reset the model "
                                           "information. Device type was left unchanged."),
    QT_TRANSLATE_NOOP("Pxl::GenericReset", "Something went wrong while trying to reset model information on %1. "
                                           "(technical reason #%2). Device type was left unchanged."),
};

const StepTexts DeviceTypeTexts = {
    QT_TRANSLATE_NOOP("Pxl::GenericReset", "\"%1\" rejected our request to reset the device type. (%2) "),
    QT_TRANSLATE_NOOP("Pxl::GenericReset", "We couldn't get an answer from \"%1\" to our request to reset the "
                                           "device type. "),
    QT_TRANSLATE_NOOP("Pxl::GenericReset", "Something went wrong while trying to reset the device type on %1. "
                                           "(technical reason #%2). "),
};

void reportStep(const DeviceFailureReport &report, const StepTexts &texts, const QString &name,
                const Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason)
{
    // Calling an empty std::function would throw, so without a report the failure stays silent.
    if (!report)
        return;
    const QString errorTitle = tr("Error Resetting Device To Generic");
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        // The two-argument form of arg fills both places in one pass, so a device name that itself
        // contains "%2" is not altered.
        report(false, errorTitle, tr(texts.rejected).arg(name, request->errorCode().toString()));
        break;
    case Pxa::AbstractRequest::TimedOut:
        report(false, tr("Timeout Resetting Device To Generic"), tr(texts.timedOut).arg(name));
        break;
    default:
        report(true, errorTitle, tr(texts.other).arg(name, QString::number(int(reason))));
        break;
    }
}

} // namespace

QByteArray vendorBlockBytes(const QString &modelName, quint16 modelId, std::optional<quint16> value,
                            const QString &secondText)
{
    // The fields fill the block exactly: 2 header bytes, 24 for the name, three 16-bit words at
    // 26, 28 and 30, then 18 for the second text, which ends at 50.
    std::array<char, 50> block{};
    block[0] = char(0x04);
    block[1] = char(block.size());
    putLatin1(block, 2, 24, modelName);
    putLe16(block, 26, modelId);
    // This word tells whether a value is present. No value gives 0 and 0, while a value of 0 gives
    // 1 and 0.
    putLe16(block, 28, value ? 1 : 0);
    putLe16(block, 30, value.value_or(0));
    putLatin1(block, 32, 18, secondText);
    return toByteArray(block);
}

QByteArray vendorExtensionBytes(const Pxa::DeviceData &data, quint16 deviceTypeId, quint8 vendorId)
{
    std::array<char, 18> block{};
    block[0] = char(0x02);
    block[1] = char(block.size());
    // With invalid data, bytes 2 to 5 and 8 to 9 stay zero. Otherwise the first entry is read up
    // to its byte 25, so it must be at least 26 bytes long.
    if (data.isValid()) {
        std::memcpy(block.data() + 2, data.firstEntry() + 22, 4);
        std::memcpy(block.data() + 8, data.firstEntry() + 8, 2);
    }
    putLe16(block, 6, deviceTypeId);
    // Bytes 11 to 17 are not written and keep the zeros of the initialisation.
    block[10] = char(vendorId);
    return toByteArray(block);
}

Pxa::AbstractRequest *submitDeviceDataBlock(Pxa::Device *device, const QByteArray &block)
{
    return device->createSubmitDeviceDataRequest(device->deviceData(), block, true, genericresetAllComponents);
}

Pxa::AbstractRequest *resetDeviceDataToGeneric(Pxa::Device *device, const DeviceFailureReport &report)
{
    if (!device)
        return nullptr;
    // Copied now, so that the messages can still name the device when it no longer exists.
    const QString name = device->displayName();
    qCDebug(lcDevices).noquote() << "Resetting model information and device type of" << device->toString();
    // With these arguments, everything after the two header bytes is zero except bytes 26 and 27,
    // which are 0xFF.
    Pxa::AbstractRequest *block = submitDeviceDataBlock(device, vendorBlockBytes(QString(), 0xFFFF, std::nullopt, QString()));
    // The request is its own context object: the connection ends with it, so the captured pointer
    // is valid whenever the handler runs.
    QObject::connect(block, &Pxa::AbstractRequest::failed, block,
                     [block, name, report](Pxa::AbstractRequest::FailureReason reason) {
                         reportStep(report, ModelInformationTexts, name, block, reason);
                     });
    QPointer<Pxa::Device> guard(device);
    // With the device as context, the second step is not started once the device has been
    // destroyed.
    QObject::connect(block, &Pxa::AbstractRequest::finished, device, [guard, name, report]() {
        if (!guard)
            return;
        // Read only after the first step has finished, so the copied bytes and the vendor come
        // from the data the device object holds now.
        const Pxa::DeviceData data = guard->deviceData();
        Pxa::AbstractRequest *type =
            submitDeviceDataBlock(guard, vendorExtensionBytes(data, GenericDeviceType, data.vendorId().value()));
        QObject::connect(type, &Pxa::AbstractRequest::failed, type,
                         [type, name, report](Pxa::AbstractRequest::FailureReason reason) {
                             reportStep(report, DeviceTypeTexts, name, type, reason);
                         });
    });
    return block;
}

} // namespace Pxl
