/*
 * Logs device temperatures and protection states to a file of JSON records. Switching the LOG
 * button on runs startLogging, which watches the known devices, opens the file, starts the clock
 * and writes a first record. Between two records onMonitoringData gathers maxima and protection
 * bits per device in m_statistics; each tick of the clock makes writeRecord write them out and
 * reset them. Switching off, closing the window and a failed write all go through stopLogging.
 * Logging counts as on exactly while m_file is set, and the button's checked state is kept in step
 * with it.
 */
#include "manager/logging/deviceloggingwindow.h"

#include "common/dialogs/savefiledialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValidator>

#include "common/core/logcategories.h"
#include "common/utils/guiutils.h"
#include "manager/logging/devicelogclock.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/sync/syncmanagerbase.h"

namespace {

const char *const LogPathKey = "deviceLogPath";
// Bits of the first word of monitoring block 7: the protection states of channels 1 to 4.
constexpr int FirstProtectionBit = 6;

// A new file in a folder that is there and readable: an existing file is
// never appended to.
bool isAcceptableLogPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // A relative path is taken from the working folder, so a bare file name is judged by whether
    // that folder is readable and has no such file yet.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return !file.exists() && folder.isDir() && folder.isReadable();
}

// Tells the path edit whether its path is acceptable, so that its
// "acceptableInput" property (which the style sheet reads) follows it.
class LogPathValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Intermediate and not Invalid: a line edit refuses keystrokes that make its text Invalid,
        // and the user could not type through a path that is not acceptable yet.
        return isAcceptableLogPath(input) ? Acceptable : Intermediate;
    }
};

} // namespace

DeviceLoggingWindow::DeviceLoggingWindow(Pxl::DeviceManager *deviceManager, QWidget *parent, DeviceLogClock *clock)
    : QDialog(parent), m_deviceManager(deviceManager), m_clock(clock ? clock : new DeviceLogClock(this))
{
    // The window owns a clock passed in as well, and deletes it with its other children.
    m_clock->setParent(this);
    buildForm();
    // Set before textChanged is connected, which is why the constructor calls validatePath itself
    // at its end.
    m_filePathEdit->setText(defaultLogFilePath());

    // The slot that buildForm connected to the same signal runs first, so the path edit is already
    // locked when startLogging reads it.
    connect(m_logButton, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            startLogging();
        else
            stopLogging();
    });
    connect(m_filePathEdit, &QLineEdit::textChanged, this, &DeviceLoggingWindow::validatePath);
    connect(m_browseButton, &QPushButton::clicked, this, &DeviceLoggingWindow::browse);
    if (m_deviceManager)
        connect(m_deviceManager, &Pxl::DeviceManager::deviceFound, this, [this](Pxa::Device *device) {
            // A device found while logging is off needs nothing here: startLogging goes through
            // the known devices itself.
            if (isLogging())
                watchDevice(device);
        });
    connect(m_clock, &DeviceLogClock::ticked, this, &DeviceLoggingWindow::writeRecord);
    validatePath();
}

DeviceLoggingWindow::~DeviceLoggingWindow()
{
    // The demands go before the devices' managers may; the file is closed.
    m_demands.clear();
    m_file.reset();
}

void DeviceLoggingWindow::buildForm()
{
    setObjectName(QStringLiteral("DeviceLoggingWindow"));
    setWindowTitle(tr("Device Logger"));
    resize(418, 200);
    setFixedHeight(200);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);

    auto *pathRow = new QHBoxLayout;
    pathRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_filePathEdit = new QLineEdit(this);
    m_filePathEdit->setObjectName(QStringLiteral("filePathEdit"));
    m_filePathEdit->setPlaceholderText(tr("Enter file path"));
    m_filePathEdit->setProperty("blockPos", QStringLiteral("left"));
    m_filePathEdit->setValidator(new LogPathValidator(m_filePathEdit));
    pathRow->addWidget(m_filePathEdit);
    m_browseButton = new QPushButton(tr("Browse"), this);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    m_browseButton->setProperty("blockPos", QStringLiteral("right"));
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);

    m_logButton = new QPushButton(tr("LOG"), this);
    m_logButton->setObjectName(QStringLiteral("logButton"));
    m_logButton->setCheckable(true);
    QFont bold = m_logButton->font();
    bold.setWeight(QFont::Bold);
    m_logButton->setFont(bold);
    layout->addWidget(m_logButton);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_closeWarning = new QLabel(tr("<b>Warning</b>: Closing this window will stop the logging process!"), this);
    m_closeWarning->setObjectName(QStringLiteral("closeWarning"));
    m_closeWarning->setProperty("isAlert", true);
    // Two lines beside the close button rather than a window wider than its form.
    m_closeWarning->setWordWrap(true);
    // The hidden warning keeps its place in the layout, so nothing moves when logging is switched
    // on or off.
    QSizePolicy keepSpace = m_closeWarning->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    m_closeWarning->setSizePolicy(keepSpace);
    m_closeWarning->hide();
    bottomRow->addWidget(m_closeWarning, 1);
    bottomRow->addStretch();
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedWidth(120);
    bottomRow->addWidget(m_closeButton);
    layout->addLayout(bottomRow);

    connect(m_logButton, &QPushButton::toggled, this, [this](bool on) {
        m_closeWarning->setVisible(on);
        m_browseButton->setEnabled(!on);
        m_filePathEdit->setEnabled(!on);
    });
    connect(m_closeButton, &QPushButton::clicked, this, &DeviceLoggingWindow::reject);
}

QString DeviceLoggingWindow::defaultLogFilePath()
{
    const QString fallback = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("temperatures.log"));
    // The proposal follows the path used last. For a last path ending in temperatures_3.log the
    // base name is temperatures_3, the number is cut off, and temperatures.log, temperatures_1.log
    // and so on are tried until one does not exist. The base name ends at the first dot, so
    // a.b.log leads to a.log.
    const QFileInfo last(QSettings().value(QLatin1String(LogPathKey), fallback).toString());
    QString name = last.baseName();
    name.remove(QRegularExpression(QStringLiteral("_\\d+$")));
    const QString stem = last.dir().filePath(name);

    QString proposal = stem + QStringLiteral(".log");
    for (int n = 1; QFileInfo::exists(proposal); ++n)
        proposal = stem + QStringLiteral("_%1.log").arg(n);
    return proposal;
}

bool DeviceLoggingWindow::isLogging() const
{
    return m_file != nullptr;
}

void DeviceLoggingWindow::browse()
{
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, tr("Log to..."), m_filePathEdit->text(),
                                                           QStringLiteral("*.log"));
    // An empty path leaves the edit as it was. A new one reaches validatePath through textChanged,
    // and picking an existing file disables the LOG button.
    if (!path.isEmpty())
        m_filePathEdit->setText(path);
}

void DeviceLoggingWindow::validatePath()
{
    // Must not run while logging: the log file exists by then, so the button that stops the
    // logging would be disabled.
    m_logButton->setEnabled(isAcceptableLogPath(m_filePathEdit->text()));
    // The line edit's own property reads the validator.
    PxaGui::repolish(m_filePathEdit);
}

void DeviceLoggingWindow::startLogging()
{
    if (isLogging())
        return;
    const QString path = m_filePathEdit->text();
    QSettings().setValue(QLatin1String(LogPathKey), path);
    if (m_deviceManager) {
        for (Pxa::Device *device : m_deviceManager->knownDevicesById())
            watchDevice(device);
    }
    // Set before the first record is written, since writeRecord does nothing without a file.
    m_file = std::make_unique<QFile>(path);
    // A failed open is reported by the first record, written at once.
    m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    m_clock->start();
    m_logButton->setChecked(true);
    // Written now because the clock's first tick comes only after a whole interval.
    writeRecord();
}

void DeviceLoggingWindow::stopLogging()
{
    // May run when logging is already off, as it does when an idle window is closed; each step
    // then finds nothing to do.
    m_clock->stop();
    m_demands.clear();
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    // A device destroyed in the meantime has left a null pointer here and is skipped.
    for (const QPointer<Pxa::Device> &device : qAsConst(m_watched)) {
        if (device)
            disconnect(device, nullptr, this, nullptr);
    }
    m_watched.clear();
    // If the button was still checked, this emits toggled and enters stopLogging again. The file,
    // the demands and the watched list are emptied before it, so the inner call finds nothing left
    // to stop.
    m_logButton->setChecked(false);
    // The file written is there now: the same path cannot start again.
    validatePath();
}

void DeviceLoggingWindow::reject()
{
    stopLogging();
    QDialog::reject();
}

void DeviceLoggingWindow::watchDevice(Pxa::Device *device)
{
    if (!device)
        return;
    // A device found again must not be connected twice. Qt::UniqueConnection works with a member
    // function as the slot, but not with a lambda.
    connect(device, &Pxa::Device::receivedMonitoringData, this, &DeviceLoggingWindow::onMonitoringData,
            Qt::UniqueConnection);
    if (!m_watched.contains(device))
        m_watched.append(device);
    // A device reported found again keeps the one demand it has.
    if (m_demands.count(device))
        return;
    // Without a sync manager no entry is stored, so a later call for the same device tries again.
    if (Pxl::SyncManagerBase *manager = m_deviceManager ? m_deviceManager->syncManager(device) : nullptr)
        m_demands.emplace(device, std::make_unique<Pxl::SyncCategoryDemand>(
                                      manager, QSet<int>{Pxl::AbstractSyncManager::Monitoring}));
}

void DeviceLoggingWindow::onMonitoringData(Pxa::Device *device, const Pxa::MonitoringData &data, int)
{
    Statistics &record = m_statistics[device];
    for (int i = 0; i < 4; ++i) {
        // Keeps the maximum since the last record: readings of 45 and then 43 leave 45.
        record.temperatures[i] = qMax(record.temperatures[i], data.block7Byte(i));
        // Flags 6 to 9 become bits 0 to 3 and stay set until the record is written. Flag 7, for
        // channel 2, sets bit 1, so a protection that ended before the tick is still logged.
        if (data.block7Flag(i + FirstProtectionBit))
            record.protection |= quint8(1u << i);
    }
}

void DeviceLoggingWindow::writeRecord()
{
    if (!m_file)
        return;
    if (!m_file->isOpen() || !m_file->isWritable()) {
        failLogging();
        return;
    }
    QJsonArray devices;
    if (m_deviceManager) {
        for (Pxa::Device *device : m_deviceManager->knownDevicesById()) {
            Statistics &record = m_statistics[device];
            if (device->isOnline()) {
                QJsonArray temperatures;
                for (int t : record.temperatures)
                    temperatures.append(t);
                QString protection;
                // Channel 4 comes first and channel 1 last: with only bit 1 set the text is 0010.
                for (int i = 3; i >= 0; --i)
                    protection += (record.protection >> i) & 1u ? QLatin1Char('1') : QLatin1Char('0');
                const QJsonObject data{{QStringLiteral("temperatures"), temperatures},
                                       {QStringLiteral("protected"), protection}};
                devices.append(QJsonObject{{QStringLiteral("name"), device->displayName()},
                                           {QStringLiteral("uniqueId"), double(device->uniqueId())},
                                           {QStringLiteral("data"), data}});
            }
            // Reset for offline devices too, so that old values do not turn up in the first record
            // after they come back.
            record = Statistics();
        }
    }
    const QJsonObject record{
        {QStringLiteral("timestamp"), m_clock->now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
        {QStringLiteral("devices"), devices}};
    // The file becomes a sequence of separate JSON documents and not one array, so a reader has to
    // split it into records.
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented) + '\n';
    // A write that does not reach the file ends logging like a failed open.
    if (m_file->write(bytes) != bytes.size() || !m_file->flush())
        failLogging();
}

void DeviceLoggingWindow::failLogging()
{
    // Logged first, because stopLogging destroys the file object that knows the name.
    qCCritical(PxaGui::lcLog).noquote() << "Failed logging to" << m_file->fileName();
    stopLogging();
}
