/*
 * Shows an amplifier's measured values and identity on a form that starts at a placeholder page.
 * Data arrives on four paths: the device's data signal, the sync manager's link state signal, a
 * one-second timer that polls the runtimes, and monitoring messages handed in through
 * updateMonitoring. Each path writes its own labels, so they may come in any order once buildForm
 * has run. The first monitoring message that finds the dialog visible turns to the main page. The
 * device and the sync manager are held by QPointer and tested before use, since either may be
 * destroyed before the dialog.
 */
#include "controller/status/systeminfodialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/indicators/ledindicator.h"
#include "controller/status/linkstatelook.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxl/deviceinfo/devicedataelements.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/sync/syncmanageramp2.h"

namespace TarnixCon {

namespace {

QLabel *valueLabel(const QString &objectName, const QString &styleClass, QWidget *parent)
{
    // The design placeholder is never seen: the placeholder page is shown until data comes.
    auto *label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(objectName);
    // Values from the device (a model name among them) are drawn as plain text.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("ver4_style", styleClass);
    return label;
}

QFrame *separator(const QString &objectName, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // QFrame draws a horizontal line at mid-height, so this leaves about 10 scaled pixels free
    // above and below it.
    line->setFixedHeight(2 * PxaGui::UiScaler::px(10));
    return line;
}

} // namespace

SystemInfoDialog::SystemInfoDialog(Pxl::SyncManagerAmp2 *syncManager, QWidget *parent)
    : QDialog(parent)
    , m_syncManager(syncManager)
    , m_device(syncManager ? syncManager->device() : nullptr)
    , m_timer(new QTimer(this))
{
    // The update methods write to the labels without checking them, so the form must exist before
    // the signals are connected and before the direct calls at the end.
    buildForm();
    m_stack->setCurrentWidget(m_placeholderPage);

    // The runtimes are polled and not signalled. The timer runs from construction on, whether or
    // not the dialog is visible.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &SystemInfoDialog::updateRuntimes);
    m_timer->start();

    if (m_device)
        connect(m_device, &Pxa::Device::deviceDataChanged, this, &SystemInfoDialog::updateDeviceInfo);
    if (m_syncManager)
        connect(m_syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this,
                &SystemInfoDialog::updateLinkState);
    // Fills in the present values, because the signals report later changes only. Each call
    // returns at once if its source is missing.
    updateDeviceInfo();
    updateLinkState();
    updateRuntimes();
}

SystemInfoDialog::~SystemInfoDialog() = default;

// Builds both pages. The main page is one grid of four columns with literal row numbers: each
// group has its headings in one row and its values below, and separators close the groups at rows
// 2, 7, 10 and 13. Inserting a row therefore means renumbering all the rows after it.
void SystemInfoDialog::buildForm()
{
    setWindowTitle(tr("System info"));
    resize(590, 460);
    auto *outer = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    outer->addWidget(m_stack);

    m_placeholderPage = new QWidget(m_stack);
    m_placeholderPage->setObjectName(QStringLiteral("placeholderPage"));
    auto *placeholderLayout = new QVBoxLayout(m_placeholderPage);
    // The heading tags take effect because a QLabel detects rich text by default, unlike the value
    // labels, which are set to plain text.
    placeholderLayout->addWidget(new QLabel(tr("<h2>Waiting for data...</h2>"), m_placeholderPage));
    m_stack->addWidget(m_placeholderPage);

    m_mainPage = new QWidget(m_stack);
    m_mainPage->setObjectName(QStringLiteral("mainPage"));
    auto *pageLayout = new QVBoxLayout(m_mainPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(m_mainPage);
    frame->setObjectName(QStringLiteral("mainFrame"));
    pageLayout->addWidget(frame);
    m_stack->addWidget(m_mainPage);

    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(PxaGui::UiScaler::px(10));
    grid->setVerticalSpacing(PxaGui::UiScaler::px(5));
    // Heading labels are not kept in members, as their text does not change after this; the frame
    // owns them.
    auto heading = [frame, grid](const QString &text, int row, int column) {
        grid->addWidget(new QLabel(text, frame), row, column);
    };

    heading(tr("Sync state"), 0, 0);
    heading(tr("Network connection"), 0, 1);
    heading(tr("LAN MAC"), 0, 2);
    auto *syncBox = new QHBoxLayout;
    syncBox->setSpacing(PxaGui::UiScaler::px(2));
    m_linkIndicator = new LedIndicator(frame);
    m_linkIndicator->setObjectName(QStringLiteral("linkIndicator"));
    m_linkIndicator->setLedSize(PxaGui::UiScaler::size(QSize(12, 12)));
    m_linkIndicator->setFixedSize(PxaGui::UiScaler::size(QSize(12, 12)));
    m_linkLabel = new QLabel(frame);
    m_linkLabel->setObjectName(QStringLiteral("linkLabel"));
    syncBox->addWidget(m_linkIndicator);
    syncBox->addWidget(m_linkLabel);
    // The stretch keeps the LED and its text together at the left of the cell.
    syncBox->addStretch(1);
    grid->addLayout(syncBox, 1, 0);
    m_ipLabel = valueLabel(QStringLiteral("ipLabel"), QStringLiteral("primary"), frame);
    m_macAddrLabel = valueLabel(QStringLiteral("macAddrLabel"), QStringLiteral("primary"), frame);
    grid->addWidget(m_ipLabel, 1, 1);
    grid->addWidget(m_macAddrLabel, 1, 2);
    grid->addWidget(separator(QStringLiteral("sep1"), frame), 2, 0, 1, 4);

    // One column for each output. Headings and object names count from 1, the arrays from 0;
    // updateMonitoring uses the same index to pick the output's values and flags.
    for (int i = 0; i < 4; ++i) {
        heading(tr("Output %1").arg(i + 1), 3, i);
        m_outTempLabels[i] = valueLabel(QStringLiteral("outTempLabel%1").arg(i + 1), QStringLiteral("xlarge"), frame);
        m_outVLabels[i] = valueLabel(QStringLiteral("outVLabel%1").arg(i + 1), QStringLiteral("hinted"), frame);
        m_outProtectLabels[i] = new QLabel(tr("Protection active!"), frame);
        m_outProtectLabels[i]->setObjectName(QStringLiteral("outProtectLabel%1").arg(i + 1));
        m_outProtectLabels[i]->setProperty("isAlert", true);
        QSizePolicy policy = m_outProtectLabels[i]->sizePolicy();
        // A hidden warning keeps its space, so the rows below do not jump when protection comes
        // and goes.
        policy.setRetainSizeWhenHidden(true);
        m_outProtectLabels[i]->setSizePolicy(policy);
        m_outProtectLabels[i]->setVisible(false);
        grid->addWidget(m_outTempLabels[i], 4, i);
        grid->addWidget(m_outVLabels[i], 5, i);
        grid->addWidget(m_outProtectLabels[i], 6, i);
    }
    grid->addWidget(separator(QStringLiteral("sep2"), frame), 7, 0, 1, 4);

    heading(tr("Left fan (rpm)"), 8, 0);
    heading(tr("Right fan (rpm)"), 8, 2);
    m_leftFanLabel = valueLabel(QStringLiteral("leftFanLabel"), QStringLiteral("large"), frame);
    m_rightFanLabel = valueLabel(QStringLiteral("rightFanLabel"), QStringLiteral("large"), frame);
    grid->addWidget(m_leftFanLabel, 9, 0);
    grid->addWidget(m_rightFanLabel, 9, 2);
    grid->addWidget(separator(QStringLiteral("sep3"), frame), 10, 0, 1, 4);

    heading(tr("AES/EBU 1/2"), 11, 0);
    heading(tr("AES/EBU 3/4"), 11, 1);
    heading(tr("Dante"), 11, 2);
    m_aes12Label = valueLabel(QStringLiteral("aes12Label"), QStringLiteral("primary"), frame);
    m_aes34Label = valueLabel(QStringLiteral("aes34Label"), QStringLiteral("primary"), frame);
    m_danteLabel = valueLabel(QStringLiteral("danteLabel"), QStringLiteral("primary"), frame);
    grid->addWidget(m_aes12Label, 12, 0);
    grid->addWidget(m_aes34Label, 12, 1);
    grid->addWidget(m_danteLabel, 12, 2);
    grid->addWidget(separator(QStringLiteral("sep4"), frame), 13, 0, 1, 4);

    heading(tr("Current runtime"), 14, 0);
    heading(tr("Total runtime"), 14, 1);
    heading(tr("Device serial number"), 14, 2);
    heading(tr("Firmware"), 14, 3);
    m_uptimeLabel = valueLabel(QStringLiteral("uptimeLabel"), QStringLiteral("primary"), frame);
    m_uptimeTotalLabel = valueLabel(QStringLiteral("uptimeTotalLabel"), QStringLiteral("primary"), frame);
    m_serialLabel = valueLabel(QStringLiteral("serialLabel"), QStringLiteral("primary"), frame);
    m_fwVersionLabel = valueLabel(QStringLiteral("fwVersionLabel"), QStringLiteral("primary"), frame);
    grid->addWidget(m_uptimeLabel, 15, 0);
    grid->addWidget(m_uptimeTotalLabel, 15, 1);
    grid->addWidget(m_serialLabel, 15, 2);
    grid->addWidget(m_fwVersionLabel, 15, 3);

    for (int column = 0; column < 4; ++column)
        grid->setColumnMinimumWidth(column, PxaGui::UiScaler::px(110));
}

QString SystemInfoDialog::runtimeText(qint64 seconds)
{
    // Works in whole minutes and drops the rest: 7500 seconds give 7500 / 3600 = 2 hours and 125 %
    // 60 = 5 minutes, shown as "2 h", then the 5 padded with a space to two characters. Hours are
    // not split into days, so they keep growing.
    return QStringLiteral("%1 h %2 m").arg(seconds / 3600).arg((seconds / 60) % 60, 2, 10, QLatin1Char(' '));
}

void SystemInfoDialog::updateDeviceInfo()
{
    if (!m_device)
        return;
    // One copy of the device data serves the title, the firmware and the model lookup, so these
    // agree with each other.
    const Pxa::DeviceData data = m_device->deviceData();
    setWindowTitle(tr("%1 / System Info").arg(data.name()));
    m_fwVersionLabel->setText(data.firmwareVersion().toDisplayString());
    m_ipLabel->setText(Pxl::deviceConnectionText(m_device));

    const Pxl::MacAddress mac = Pxl::deviceMacAddress(m_device, 0);
    if (mac.present) {
        QStringList bytes;
        // The cast to quint8 matters where char is signed: a byte such as 0xA0 would otherwise be
        // formatted as a negative number. Each byte takes two lower-case digits, so 10 becomes
        // "0a", and the bytes are joined by dashes.
        for (char byte : mac.bytes)
            bytes << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
        m_macAddrLabel->setText(bytes.join(QLatin1Char('-')));
    } else {
        // Clears an address shown earlier when the device no longer reports one.
        m_macAddrLabel->setText(QStringLiteral("-"));
    }

    const Pxl::ModelInfo model = Pxl::deviceModelInfo(data, m_device->deviceDataExtensions(), 0);
    m_serialLabel->setText(model.kind == Pxl::ModelInfo::ModelName ? model.name : QStringLiteral("-"));
}

void SystemInfoDialog::updateLinkState()
{
    if (!m_syncManager)
        return;
    const LinkStateLook look = linkStateLook(m_syncManager->combinedSyncState());
    m_linkIndicator->setColorImmediately(look.colour);
    m_linkLabel->setText(look.text);
}

void SystemInfoDialog::updateRuntimes()
{
    if (!m_syncManager)
        return;
    // Both times come from a single call and are in seconds, as runtimeText expects.
    const Pxl::SyncManagerAmp2::Runtimes runtimes = m_syncManager->runtimes();
    m_uptimeLabel->setText(runtimeText(runtimes.current));
    m_uptimeTotalLabel->setText(runtimeText(runtimes.total));
}

void SystemInfoDialog::updateMonitoring(const Pxa::MonitoringData &data)
{
    // Messages are dropped while the dialog is hidden and are not kept. When it is shown again, it
    // has the old values, or still the placeholder page, until the next message comes.
    if (!isVisible())
        return;
    // Nothing in this class turns back to the placeholder, so later messages leave the page as it
    // is.
    m_stack->setCurrentWidget(m_mainPage);
    // Block 7: fan speeds in rpm are the words at 4 (left) and 6 (right), the
    // output voltages the words from 8 on, the temperatures the bytes from 16 on.
    for (int i = 0; i < 4; ++i) {
        // A reading of -1000 is shown as a dash in place of a temperature.
        const int temperature = data.block7Byte(i);
        m_outTempLabels[i]->setText(temperature == -1000 ? QStringLiteral("-")
                                                         : tr("%1°C").arg(temperature));
        // Each kind of flag has one bit for each output. For output 3 the index is 2, so bit 14
        // marks its temperature, bit 18 its voltage and bit 8 its protection.
        // StatusWidget::updateSystemState groups the same bits, so a change of layout must be made
        // in both places.
        PxaGui::setBoolStyleProperty(m_outTempLabels[i], "isAlert", data.block7Flag(12 + i));
        m_outVLabels[i]->setText(tr("%1 V").arg(data.block7Word8(i)));
        PxaGui::setBoolStyleProperty(m_outVLabels[i], "isAlert", data.block7Flag(16 + i));
        m_outProtectLabels[i]->setVisible(data.block7Flag(6 + i));
    }
    // The argument counts words from the start of the fan speeds: 0 is the left fan and 1 the
    // right one, with flags 10 and 11 to match.
    m_leftFanLabel->setText(QString::number(data.block7Word4(0)));
    PxaGui::setBoolStyleProperty(m_leftFanLabel, "isAlert", data.block7Flag(10));
    m_rightFanLabel->setText(QString::number(data.block7Word4(1)));
    PxaGui::setBoolStyleProperty(m_rightFanLabel, "isAlert", data.block7Flag(11));
    m_aes12Label->setText(data.block7Flag(0) ? tr("Locked") : tr("Unlocked"));
    m_aes34Label->setText(data.block7Flag(1) ? tr("Locked") : tr("Unlocked"));
    // Flag 3 is looked at only when flag 2 is set, so a connection that is down reads "Not
    // Connected" whatever the mute flag says.
    if (!data.block7Flag(2))
        m_danteLabel->setText(tr("Not Connected"));
    else
        m_danteLabel->setText(data.block7Flag(3) ? tr("Muted") : tr("Connected"));
}

} // namespace TarnixCon
