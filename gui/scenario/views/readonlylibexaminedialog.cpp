/*
 * Reads the preset mapping of a selected device and compares it with the one built from the
 * scenario's library. Selecting a device runs fetchMapping(), which replaces any pending request;
 * its answer is stored in m_mapping and turned into text by comparisonHtml(), while a failure
 * shows its reason. At most one request is tracked, in m_request, and it is disconnected before it
 * is cancelled. A library with duplicates shows their list instead of starting a fetch when the
 * dialog opens.
 */
#include "scenario/views/readonlylibexaminedialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "pxa/deviceinterface/device.h"
#include "pxa/request/retrievepresetmappingrequest.h"
#include "pxl/devicemanager/devicelibuploadmodel.h"
#include "scenario/views/readonlylibfiltereduploadmodel.h"

QString readOnlyLibDuplicatesHtml(const Pxl::ReadOnlyLib &lib)
{
    return lib.duplicatesHtml();
}

// Members are initialised in the order the class declares them, so m_uploadModel must stay
// declared ahead of m_filtered, which is built on it.
ReadOnlyLibExamineDialog::ReadOnlyLibExamineDialog(Pxl::PresetsSystemModel *presets,
                                                   Pxl::AbstractDeviceOverviewModel *devices, QWidget *parent)
    : QDialog(parent)
    , m_layout(new QVBoxLayout(this))
    , m_deviceSelector(new QComboBox(this))
    , m_libStatusView(new QTextBrowser(this))
    , m_closeButton(new QPushButton(tr("Close"), this))
    , m_uploadModel(new Pxl::DeviceLibUploadModel(devices, this))
    , m_filtered(new ReadOnlyLibFilteredUploadModel(m_uploadModel, this))
    , m_lib(presets)
{
    setObjectName(QStringLiteral("ReadOnlyLibExamineDialog"));
    resize(441, 428);
    setWindowTitle(tr("Read-only Device Lib: Examine..."));
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_deviceSelector->setObjectName(QStringLiteral("deviceSelector"));
    m_libStatusView->setObjectName(QStringLiteral("libStatusView"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_layout->addWidget(m_deviceSelector);
    m_layout->addWidget(m_libStatusView);
    m_layout->addWidget(m_closeButton);

    m_filtered->setAcceptedIdentities(m_lib.deviceIdentities());
    m_deviceSelector->setModel(m_filtered);
    m_deviceSelector->setModelColumn(0);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Connected after setModel(), so the index change that filling the selector causes does not
    // fetch; the constructor makes the first fetch itself at its end.
    connect(m_deviceSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReadOnlyLibExamineDialog::fetchMapping);
    if (m_lib.hasDuplicates()) {
        m_deviceSelector->setEnabled(false);
        m_libStatusView->setHtml(readOnlyLibDuplicatesHtml(m_lib));
        return;
    }
    m_deviceSelector->setEnabled(true);
    if (selectedDevice())
        fetchMapping();
}

ReadOnlyLibExamineDialog::~ReadOnlyLibExamineDialog()
{
    // Disconnecting first keeps a signal sent during cancel() from reaching a dialog that is being
    // destroyed.
    if (m_request) {
        disconnect(m_request, nullptr, this, nullptr);
        m_request->cancel();
    }
}

Pxa::Device *ReadOnlyLibExamineDialog::selectedDevice() const
{
    // With nothing selected the variant is invalid, its object pointer is null, and the cast
    // passes that null on to the caller.
    return qobject_cast<Pxa::Device *>(m_deviceSelector->currentData(Qt::UserRole).value<QObject *>());
}

void ReadOnlyLibExamineDialog::fetchMapping()
{
    // The previous device's request is dropped before the new device is looked up, so a late
    // answer cannot be shown under another selection, nor after the selection became empty.
    if (m_request) {
        disconnect(m_request, nullptr, this, nullptr);
        m_request->cancel();
        m_request = nullptr;
    }
    Pxa::Device *device = selectedDevice();
    if (!device) {
        m_libStatusView->setText(tr("No valid device selected"));
        return;
    }
    m_request = new Pxa::RetrievePresetMappingRequest(device);
    m_libStatusView->setText(tr("Fetching data from device..."));
    // Both outcomes are connected before send(), so one reported during that call is not missed.
    connect(m_request, &Pxa::AbstractRequest::finished, this, &ReadOnlyLibExamineDialog::onMappingReceived);
    connect(m_request, &Pxa::AbstractRequest::failed, this,
            [this](Pxa::AbstractRequest::FailureReason reason) { onMappingFailed(int(reason)); });
    m_request->send();
}

void ReadOnlyLibExamineDialog::onMappingReceived()
{
    if (!m_request) {
        m_libStatusView->clear();
        return;
    }
    // Must be stored before comparisonHtml() runs, which reads m_mapping and not the request.
    m_mapping = Pxl::encoderMappingFromRecords(m_request->mapping());
    m_libStatusView->setHtml(comparisonHtml());
}

void ReadOnlyLibExamineDialog::onMappingFailed(int reason)
{
    m_libStatusView->setText(tr("Failed retrieving info from device: %1").arg(Pxa::AbstractRequest::failureReasonText(reason)));
}

QString ReadOnlyLibExamineDialog::comparisonHtml() const
{
    if (m_mapping.isEmpty())
        return tr("<b>No encoder-preset-mapping found on device</b>");
    const QVector<Pxl::EncoderMappingEntry> expected = Pxl::buildEncoderMapping(m_lib.uploadList(1));
    // Equal sizes are required here because the loop below reads both lists with the same index.
    // With 2 entries from the device and 3 expected, the text names 2 and 3 and no entry is
    // compared.
    if (m_mapping.size() != expected.size())
        return tr("<b>Device returns mapping of unexpected size: %1 (should be %2) entries")
            .arg(m_mapping.size())
            .arg(expected.size());
    QStringList differences;
    for (int n = 0; n < expected.size(); ++n) {
        const Pxl::EncoderMappingEntry &e = expected.at(n);
        // Entries are matched by position and only their crc is compared; the name listed comes
        // from the expected entry. If 3 entries differ at positions 0 and 2, two names appear,
        // joined by a comma.
        if (m_mapping.at(n).crc != e.crc)
            differences << Pxl::modelCodeText(e.modelCode) + QLatin1Char('/') + Pxl::LibSlot{e.letter, e.number}.text();
    }
    if (differences.isEmpty())
        return tr("<b>Encoder-preset-mapping agrees with ORV scenario");
    return tr("<h3>The following entries differ on device:</h3>") + QStringLiteral("<p>")
        + differences.join(QStringLiteral(", ")) + QStringLiteral("</p>");
}
