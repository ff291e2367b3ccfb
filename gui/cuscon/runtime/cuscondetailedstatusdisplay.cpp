/*
 * Shows a controller's state as a heading followed by lists of its devices. The constructor
 * subscribes to the controller's state changes and fills the label once; each later change runs
 * rebuild(), which replaces the whole text with a fresh statusText(). Nothing is cached between
 * runs, so the text reflects the state, device set and online flags at that moment.
 */
#include "cuscon/runtime/cuscondetailedstatusdisplay.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"

namespace {

// Takes the list by value so that sorting leaves the caller's copy alone. The order by unique id
// keeps the list stable, since the devices come from an unordered set. Device text is escaped
// because the label renders rich text, where a name containing < would be taken for markup.
QString deviceList(QList<Pxa::Device *> devices)
{
    std::sort(devices.begin(), devices.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->uniqueId() < b->uniqueId(); });
    QString text = QStringLiteral("<ul>");
    for (const Pxa::Device *device : devices)
        text += QStringLiteral("<li>") + device->toString().toHtmlEscaped() + QStringLiteral("</li>");
    return text + QStringLiteral("</ul>");
}

} // namespace

CusConDetailedStatusDisplay::CusConDetailedStatusDisplay(Pxl::Cus::DeviceSyncer *customController, QWidget *parent)
    : QDialog(parent)
    , m_cusCon(customController)
{
    setObjectName(QStringLiteral("cusConDetailedStatusDisplay"));
    resize(430, 233);
    // Stays in place only when no controller is given; otherwise it is replaced below.
    setWindowTitle(tr("Status of CusCon XYZ"));
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("statusText"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The Close button has the reject role, so this is the connection that closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (customController) {
        setWindowTitle(tr("Status of \"%1\"").arg(customController->definition().displayName()));
        connect(customController, &Pxl::Cus::DeviceSyncer::stateChanged, this, &CusConDetailedStatusDisplay::rebuild);
    }
    rebuild();
}

// Once the controller is destroyed, the QPointer is null and the label keeps its last text.
void CusConDetailedStatusDisplay::rebuild()
{
    if (m_cusCon)
        m_label->setText(statusText());
}

QString CusConDetailedStatusDisplay::statusText() const
{
    if (!m_cusCon)
        return QString();
    const int involved = m_cusCon->nDevicesInvolved();
    const Pxl::Cus::DefinitionState state = m_cusCon->definitionState();
    QString status;
    switch (state) {
    case Pxl::Cus::Empty:
        status = tr("Empty");
        break;
    case Pxl::Cus::Inconsistent:
        status = tr("Definition Inconsistent");
        break;
    case Pxl::Cus::Complete:
        status = tr("Ready (%n Device(s))", nullptr, involved);
        break;
    case Pxl::Cus::Offline:
        status = tr("Offline");
        break;
    case Pxl::Cus::BeingErased:
        status = tr("Being Erased");
        break;
    case Pxl::Cus::Erased:
        status = tr("Deleted");
        break;
    case Pxl::Cus::CtlsComplete:
    case Pxl::Cus::PartiallyOffline:
        // tr() fills in %n with the number of involved devices and picks the plural form; arg()
        // then fills in %1. Two online out of five read as "2 of 5".
        status = tr("%1 of %n Device(s) Ready", nullptr, involved).arg(m_cusCon->onlineDeviceCount());
        break;
    }
    QString text = tr("<h2>Status: %1</h2>").arg(status);

    const QList<Pxa::Device *> all = m_cusCon->devices().values();
    // Here the device list shows who claims membership, so it isn't split by online state and no
    // count of unidentified devices follows.
    if (state == Pxl::Cus::Inconsistent) {
        text += tr("<p>The following devices claim to be part of the CusCon:</p>");
        text += deviceList(all);
        text += tr("<p><b>The controller is in an inconsistent state which currently cannot be repaired by this "
                   "software. The only option is to delete and rebuild it.</b></p>");
        return text;
    }
    QList<Pxa::Device *> online;
    QList<Pxa::Device *> offline;
    // The conditional selects which of the two lists receives the device.
    for (Pxa::Device *device : all)
        (device->isOnline() ? online : offline).append(device);
    if (!online.isEmpty())
        text += tr("<p>The following devices are found <b>online</b>:</p>") + deviceList(online);
    if (!offline.isEmpty())
        text += tr("<p>The following devices are <b>offline</b>:</p>") + deviceList(offline);
    // Devices the definition counts but the syncer hasn't found: five involved and three known
    // leave two. A zero or negative difference adds no line.
    const int unknown = involved - all.size();
    if (unknown >= 1)
        text += tr("<p><b>%n Device(s)</b> could not be identified yet.</p>", nullptr, unknown);
    return text;
}
