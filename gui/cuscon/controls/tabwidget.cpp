/*
 * Builds the control panel from a controller's definition and carries values between its widgets
 * and the controller. A control's position in the definition is its key throughout: in m_records,
 * in m_meters and in each call to the controller. Parametric EQs get a tab of their own, while the
 * other kinds share one grid. Edits go to the controller at once; loaded values come back through
 * refreshValues. Meters take a separate path, from a device's monitoring data straight to the
 * meter widgets, and addSyncDemands asks for that data.
 */
#include "cuscon/controls/tabwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "cuscon/controls/abstractcontrol.h"
#include "cuscon/controls/ctldelay.h"
#include "cuscon/controls/ctleq.h"
#include "cuscon/controls/ctlgain.h"
#include "cuscon/controls/ctlmute.h"
#include "cuscon/controls/ctlplaceholder.h"
#include "cuscon/controls/overflowwarninglabel.h"
#include "cuscon/meters/cusconmeterwidget.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/abstractcuscon.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/sync/syncmanageramp2.h"

namespace CusConUI {

namespace {

// Sync categories: the custom-controller data of a device, and its monitoring.
constexpr int CusConCategory = 4;
constexpr int MonitoringCategory = 5;

// Fills the gap for the kind of resource in the overflow texts; a type not listed gives an empty
// string.
QString resourceKind(Pxa::CusConCtlType type)
{
    switch (type) {
    case Pxa::Gain:
        return TabWidget::tr("Gain");
    case Pxa::Delay:
        return TabWidget::tr("Delay");
    case Pxa::Mute:
        return TabWidget::tr("Mute");
    case Pxa::LevelMeter:
        return TabWidget::tr("Level Meter");
    case Pxa::EqParametric:
        return TabWidget::tr("Parametric EQ");
    default:
        return QString();
    }
}

// Marks a widget with the index of the control it belongs to, so that the name, editors, warning
// and bypass button of one row carry the same number.
void setCtlPos(QWidget *widget, int index)
{
    widget->setProperty("ctlPos", index);
}

} // namespace

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
{
}

TabWidget::~TabWidget() = default;

// The controls are built before the signals are connected and the values loaded, because
// refreshValues and updateEnabled work through m_records. A null controller is stored and nothing
// is built.
void TabWidget::setCusCon(Pxl::Cus::AbstractCusCon *customController, const Pxa::DeviceConfigRepo *deviceConfigRepo)
{
    m_cusCon = customController;
    m_repo = deviceConfigRepo;
    if (!customController)
        return;
    const Pxa::CusConDefinition &definition = customController->definition();
    qCDebug(Pxl::lcCusCon) << "def" << definition.labelText() << "has" << definition.controls().size() << "controls";

    // The grid page is made ahead of the controls because QTabWidget opens the first page it
    // receives. If an EQ came first in the definition, its tab would otherwise be the open one,
    // even though the grid is inserted in front of it.
    const bool anyGridControl = std::any_of(definition.controls().cbegin(), definition.controls().cend(),
                                            [](const Pxa::CusConCtlDefinition &c) { return c.type != Pxa::EqParametric; });
    if (anyGridControl)
        ensureGridTab();
    for (int i = 0; i < definition.controls().size(); ++i)
        addControl(definition.controls().at(i), i);

    connect(customController, &Pxl::Cus::AbstractCusCon::valuesLoaded, this, &TabWidget::refreshValues);
    connect(customController, &Pxl::Cus::AbstractCusCon::deviceAddedToDefinition, this,
            &TabWidget::retryWaitingMeters);
    connect(customController, &Pxl::Cus::AbstractCusCon::overflowStateChanged, this,
            &TabWidget::refreshOverflowWarnings);
    refreshValues();
    updateEnabled();
}

// Grid columns: 0 holds the overflow warning, 1 the name, 2 to 6 the editors and, for a delay, the
// bypass button in 6.
void TabWidget::ensureGridTab()
{
    if (m_grid)
        return;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("gainDelayPage"));
    m_grid = new QGridLayout(page);
    m_grid->setContentsMargins(0, PxaGui::px(5), PxaGui::px(5), PxaGui::px(5));
    insertTab(0, page, tr("Gain / Delay"));
}

// Returns true if the control went into the grid and false for an EQ, which gets a tab.
bool TabWidget::addControl(const Pxa::CusConCtlDefinition &control, int index)
{
    if (control.type != Pxa::EqParametric)
        ensureGridTab();
    // A meter gets no entry in m_records, so the loops over values, enabling and overflow pass it
    // by.
    if (control.type == Pxa::LevelMeter) {
        addMeterRow(control, index);
        return true;
    }

    Record record;
    if (control.type == Pxa::EqParametric) {
        // The number of bands is taken from the default value and stays fixed for the life of the
        // control.
        auto *eq = new CtlEq(m_repo, control.defaultValueEq.bandCount(), this);
        record.control = eq;
        record.placement = Placement::Tab;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("eqPage"));
        setCtlPos(page, index);
        auto *layout = new QVBoxLayout(page);
        auto *header = new QHBoxLayout;
        header->addStretch();
        auto *bypass = new QPushButton(tr("Bypass EQ"), page);
        bypass->setObjectName(QStringLiteral("bypassEqButton"));
        bypass->setCheckable(true);
        setCtlPos(bypass, index);
        header->addWidget(bypass);
        layout->addLayout(header);
        for (const AbstractControl::PlacedWidget &w : eq->widgets()) {
            setCtlPos(w.first, index);
            // The column span has no meaning here; plot and table are stacked below each other.
            layout->addWidget(w.first);
        }
        record.page = page;
        record.bypassButton = bypass;
        addTab(page, control.nameText());
        // insert stores a copy, so the record has to be complete by now, and it has to be there
        // before a toggle can look it up by index.
        m_records.insert(index, record);
        connectBypass(bypass, index);
    } else {
        AbstractControl *ctl = nullptr;
        switch (control.type) {
        case Pxa::Gain:
            ctl = new CtlGain(this);
            break;
        case Pxa::Delay:
            ctl = new CtlDelay(this);
            break;
        case Pxa::Mute:
            ctl = new CtlMute(this);
            break;
        default:
            ctl = new CtlPlaceholder(this);
            break;
        }
        record.control = ctl;
        // Read once, before anything is added: with a count of 3 the name goes into row 3 and the
        // count becomes 4, so asking again would put the editors one row lower. An empty grid
        // already counts one row, so the first control lands in row 1.
        const int row = m_grid->rowCount();
        auto *name = new QLabel(control.nameText(), this);
        name->setObjectName(QStringLiteral("controlName"));
        setCtlPos(name, index);
        m_grid->addWidget(name, row, 1);
        m_grid->setRowStretch(row, 1);
        int column = 2;
        // Each widget starts where the one before ends. For a gain the slider spans 4 and takes
        // columns 2 to 5, and the spin box takes 6; a mute button spans 5 and fills 2 to 6.
        for (const AbstractControl::PlacedWidget &w : ctl->widgets()) {
            setCtlPos(w.first, index);
            m_grid->addWidget(w.first, row, column, 1, w.second);
            column += w.second;
        }
        auto *label = new OverflowWarningLabel(this);
        label->setObjectName(QStringLiteral("overflowWarning"));
        label->setFixedWidth(PxaGui::px(22));
        QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The hidden label keeps its space, so the row does not shift when a warning appears.
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->hide();
        setCtlPos(label, index);
        m_grid->addWidget(label, row, 0);
        record.label = label;
        if (control.type == Pxa::Delay) {
            auto *bypass = new QPushButton(tr("Bypass"), this);
            bypass->setObjectName(QStringLiteral("bypassButton"));
            bypass->setCheckable(true);
            setCtlPos(bypass, index);
            // Column 6 is free because the delay editor spans 4 columns from column 2 and ends in
            // 5.
            m_grid->addWidget(bypass, row, 6);
            record.bypassButton = bypass;
        }
        m_records.insert(index, record);
        if (record.bypassButton)
            connectBypass(record.bypassButton, index);
    }

    // Captures the index, not the record, so the edit reaches the controller under the control's
    // position in the definition.
    connect(record.control, &AbstractControl::valueEdited, this, [this, index](const QVariant &value) {
        if (m_cusCon)
            m_cusCon->setValue(index, value);
    });
    return record.placement == Placement::GridRow;
}

void TabWidget::addMeterRow(const Pxa::CusConCtlDefinition &control, int index)
{
    const int row = m_grid->rowCount();
    auto *name = new QLabel(control.nameText(), this);
    name->setObjectName(QStringLiteral("controlName"));
    setCtlPos(name, index);
    m_grid->addWidget(name, row, 1);
    m_grid->setRowStretch(row, 1);
    auto *meter = new CusConMeterWidget(this);
    setCtlPos(meter, index);
    meter->setFocusPolicy(Qt::ClickFocus);
    meter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Spans columns 2 to 6, the same width as the editors of the other rows.
    m_grid->addWidget(meter, row, 2, 1, 5);
    m_meters.insert(index, meter);
    // The device may not be known yet; retryWaitingMeters tries again when one is added.
    if (!setupMeter(control, meter))
        m_waitingMeters.insert(index, meter);
}

// Binds a meter to its channel and device. It returns true once bound, and false if there is not
// exactly one connection, if the address does not end in input or output, or if the device cannot
// be found. The widget is touched only after all these checks have passed.
bool TabWidget::setupMeter(const Pxa::CusConCtlDefinition &levelMeterControl, CusConMeterWidget *meterWidget)
{
    const int count = levelMeterControl.connections.size();
    if (count == 0)
        return false;
    if (count > 1) {
        qCWarning(Pxl::lcCusCon) << "Unsupported connection number for level meter:" << count;
        return false;
    }
    const Pxa::CusConConnection &connection = levelMeterControl.connections.first();
    const QString tag = connection.address.lastTag();
    if (tag != QLatin1String("input") && tag != QLatin1String("output")) {
        qCWarning(Pxl::lcCusCon) << "Unsupported meter type:" << tag;
        return false;
    }
    Pxa::Device *device = m_cusCon ? m_cusCon->deviceByUniqueId(connection.deviceUniqueId) : nullptr;
    if (!device)
        return false;
    meterWidget->setChannelAddress(connection.address);
    // onMonitoringData serves all meters of a device in one call, so a second connection would
    // repeat that work. With three meters on one device, three connections would mean nine updates
    // per message instead of three.
    connect(device, &Pxa::Device::receivedMonitoringData, this, &TabWidget::onMonitoringData, Qt::UniqueConnection);
    m_metersByDevice.insert(device, meterWidget);
    return true;
}

void TabWidget::retryWaitingMeters()
{
    if (!m_cusCon)
        return;
    const Pxa::CusConDefinition &definition = m_cusCon->definition();
    for (auto it = m_waitingMeters.begin(); it != m_waitingMeters.end();) {
        // The key is checked against the present definition, which may have fewer controls than
        // when the meter was made. erase returns the next entry, so the iterator advances only in
        // the other branch.
        if (it.key() < definition.controls().size() && setupMeter(definition.controls().at(it.key()), it.value()))
            it = m_waitingMeters.erase(it);
        else
            ++it;
    }
}

// The device serves as the lookup key. The values are fetched once and shared by its meters; a
// meter that has been deleted meanwhile reads as null and is skipped.
void TabWidget::onMonitoringData(Pxa::Device *device, const Pxa::MonitoringData &data)
{
    const QList<QPointer<CusConMeterWidget>> meters = m_metersByDevice.values(device);
    if (meters.isEmpty())
        return;
    const QVector<float> first = data.firstValues();
    const QVector<float> second = data.secondValues();
    for (const QPointer<CusConMeterWidget> &meter : meters) {
        if (meter)
            meter->setLevels(first, second, data);
    }
}

// Changes the look right away, without waiting for the controller. Code that sets the button
// itself has to block its signals, as refreshValues does.
void TabWidget::connectBypass(QPushButton *button, int index)
{
    connect(button, &QPushButton::toggled, this, [this, index](bool checked) {
        applyBypassLook(index, checked);
        if (m_cusCon)
            m_cusCon->setControlBypass(index, checked);
    });
}

QList<QWidget *> TabWidget::widgetsOf(int index) const
{
    QList<QWidget *> widgets;
    // An unknown index, or that of a meter, yields an empty record and so an empty list.
    const Record record = m_records.value(index);
    if (!record.control)
        return widgets;
    for (const AbstractControl::PlacedWidget &w : record.control->widgets())
        widgets.append(w.first);
    return widgets;
}

void TabWidget::applyBypassLook(int index, bool bypass)
{
    for (QWidget *widget : widgetsOf(index)) {
        widget->setProperty("isBypass", bypass);
        // A changed dynamic property does not restyle a widget by itself.
        PxaGui::repolishRecursive(widget);
    }
}

void TabWidget::refreshValues()
{
    if (!m_cusCon)
        return;
    const Pxa::CusConValues &values = m_cusCon->values();
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        const int i = it.key();
        // A control without an entry in the values gets a default-constructed one.
        const Pxa::CusConCtlValue value = values.ctlValues.value(i);
        it->control->setValue(value.value);
        if (it->bypassButton) {
            // With the signal blocked, the loaded state is not sent back as a new bypass command,
            // but the handler does not set the look either, hence the direct call below.
            const QSignalBlocker blocker(it->bypassButton);
            it->bypassButton->setChecked(value.isBypass);
            applyBypassLook(i, value.isBypass);
        }
        updateOverflow(i);
    }
}

// Both states must allow it: the definition has to be complete, have its controls complete or be
// partially offline, and the values must be in sync or have commands queued. Complete with InSync
// enables the controls; Complete with any value state other than these two disables them, as does
// a missing controller.
void TabWidget::updateEnabled()
{
    bool enabled = false;
    if (m_cusCon) {
        const Pxl::Cus::DefinitionState d = m_cusCon->definitionState();
        const Pxl::Cus::ValueState v = m_cusCon->valueState();
        enabled = (d == Pxl::Cus::CtlsComplete || d == Pxl::Cus::Complete || d == Pxl::Cus::PartiallyOffline)
                  && (v == Pxl::Cus::InSync || v == Pxl::Cus::CmdsQueued);
    }
    m_controlsEnabled = enabled;
    // Each record is stored with its control set, so no null check is needed.
    for (const Record &record : qAsConst(m_records))
        record.control->setEnabled(enabled);
}

void TabWidget::refreshOverflowWarnings()
{
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        updateOverflow(it.key());
}

// Builds the HTML text for the warning; it is empty if the index is out of range or no device
// lacks resources.
QString TabWidget::overflowExplanation(int index) const
{
    if (!m_cusCon || index < 0 || index >= m_cusCon->definition().controls().size())
        return QString();
    const QSet<Pxa::Device *> devices = m_cusCon->devicesWithExhaustedResources(index);
    if (devices.isEmpty())
        return QString();
    const Pxa::CusConCtlDefinition &control = m_cusCon->definition().controls().at(index);
    const QString kind = resourceKind(control.type);
    const QString name = control.nameText().toHtmlEscaped();
    if (devices.size() == 1) {
        // This form of arg fills all places in one pass, so a device name that contains %2 is not
        // itself replaced.
        return tr("<p>The device \"<b>%1</b>\" has exhausted its resources for %2 on the required channels. "
                  "Therefore, <b>%3</b> cannot be fully implemented.")
            .arg((*devices.cbegin())->displayName().toHtmlEscaped(), kind, name);
    }
    QStringList names;
    for (Pxa::Device *device : devices)
        names.append(device->displayName());
    // A QSet has no fixed order, so sorting keeps the text stable. It comes before escaping, which
    // would change the order: "19" sorts before "1<", but after "1&lt;".
    std::sort(names.begin(), names.end());
    for (QString &n : names)
        n = n.toHtmlEscaped();
    return tr("<p>The devices ...</p>%1<p>... have exhausted their resources for %2 on the required channels. "
              "Therefore, <b>%3</b> cannot be fully implemented.")
        .arg(PxaGui::toHtmlBulletList(names), kind, name);
}

// Shows the overflow twice: on the control itself and beside it, as the label in a grid row or as
// icon and tooltip on an EQ's tab.
void TabWidget::updateOverflow(int index)
{
    if (!m_cusCon || !m_records.contains(index))
        return;
    // The contains check above matters here, as operator[] would insert an empty record for a
    // missing index.
    const Record &record = m_records[index];
    const bool overflow = !m_cusCon->devicesWithExhaustedResources(index).isEmpty();
    record.control->setOverflow(overflow);
    const QString text = overflow ? overflowExplanation(index) : QString();
    if (record.placement == Placement::GridRow) {
        record.label->setVisible(overflow);
        if (overflow)
            record.label->setExplication(text);
    } else {
        // A tab's position differs from the control's index, so it is looked up by its page.
        const int tab = indexOf(record.page);
        if (tab < 0)
            return;
        GlobalStyleParams *style = GlobalStyleParams::instance();
        // Without overflow the empty icon and the empty text clear an earlier warning.
        setTabIcon(tab, overflow && style ? style->icon(QStringLiteral("warning")) : QIcon());
        setTabToolTip(tab, text);
    }
}

// Does nothing while demands are held, so a repeated call does not double them. Monitoring is
// requested only for devices with a meter bound to them, so the meters have to be set up before
// this call. Devices without a sync manager are skipped.
void TabWidget::addSyncDemands(Pxl::DeviceManager *deviceManager)
{
    if (!m_demands.empty() || !m_cusCon || !deviceManager)
        return;
    for (Pxa::Device *device : m_cusCon->devices()) {
        Pxl::SyncManagerBase *manager = deviceManager->syncManager(device);
        if (!manager)
            continue;
        QSet<int> categories{CusConCategory};
        const QList<QPointer<CusConMeterWidget>> meters = m_metersByDevice.values(device);
        if (!meters.isEmpty()) {
            categories.insert(MonitoringCategory);
            // Other kinds of sync manager still get the monitoring demand, but their meters are
            // given no manager.
            if (auto *amp2 = qobject_cast<Pxl::SyncManagerAmp2 *>(manager)) {
                for (const QPointer<CusConMeterWidget> &meter : meters) {
                    if (meter)
                        meter->setSyncManager(amp2);
                }
            }
        }
        m_demands.push_back(std::make_unique<Pxl::SyncCategoryDemand>(manager, categories));
    }
}

// Destroys the demand objects; an empty list also lets addSyncDemands start afresh.
void TabWidget::removeSyncDemands()
{
    m_demands.clear();
}

// Gives null for an index without a record, which includes the index of a meter.
AbstractControl *TabWidget::control(int index) const
{
    return m_records.value(index).control;
}

QPushButton *TabWidget::bypassButton(int index) const
{
    return m_records.value(index).bypassButton;
}

OverflowWarningLabel *TabWidget::overflowLabel(int index) const
{
    return m_records.value(index).label;
}

// Gives null if the control at this index is not a level meter.
CusConMeterWidget *TabWidget::meter(int index) const
{
    return m_meters.value(index);
}

} // namespace CusConUI
