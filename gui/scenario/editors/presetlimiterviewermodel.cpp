/*
 * Pairs the outputs of a device's active preset with the channels its speaker definitions
 * describe, and keeps the comparison as rows of HTML text. Setting a device leads to a rebuild,
 * which clears and refills the rows inside a model reset; the table then reads the stored text and
 * computes nothing. Outputs, channel records and routing records are matched purely by position,
 * so buildRows checks their counts first and, when they do not fit, leaves a single row of
 * explanation instead.
 */
#include "scenario/editors/presetlimiterviewermodel.h"

#include <QMetaEnum>

#include <cmath>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/orv.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxa/core/exception.h"
#include "scenario/editors/parameterreports.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Walks the tree depth first, so outputs arrive in document order, which the matching by index in
// buildRows relies on. The starting item is not tested itself, and an output nested in another one
// follows its parent.
void collectViewerOutputs(const Pxa::TreeItem *item, QList<const Pxa::TreeItem *> &outputs)
{
    for (const Pxa::TreeItem *child : item->children()) {
        if (child->xmlTag() == QLatin1String("output"))
            outputs << child;
        collectViewerOutputs(child, outputs);
    }
}

// The expected voltage of a maximum output level in dBu: that level as an
// RMS voltage.
double viewerMaxVoltage(double dbu)
{
    // The factor is ln(10)/20, which turns decibels into a voltage ratio, and 0.7746 V is the
    // level of 0 dBu. So 0 dBu gives 0.7746 V and 20 dBu gives exp(2.3026) * 0.7746 = 7.746 V.
    return std::exp(dbu * 0.1151292546497023) * 0.7746;
}

} // namespace

PresetLimiterViewerModel::PresetLimiterViewerModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Setting the same device again is not skipped: it reads the preset afresh. Null empties the
// table.
void PresetLimiterViewerModel::setDevice(Pxl::DeviceObject *device)
{
    m_device = device;
    rebuild();
}

void PresetLimiterViewerModel::rebuild()
{
    // The rows may change only between these two calls, since buildRows appends without announcing
    // single insertions. It can return early at several points, so the reset is closed here and
    // not there.
    beginResetModel();
    m_rows.clear();
    buildRows();
    endResetModel();
}

void PresetLimiterViewerModel::buildRows()
{
    // The guarded pointer reads null once the device is destroyed; a later rebuild then ends with
    // no rows.
    Pxl::DeviceObject *device = m_device;
    Pxa::DPreset *preset = device ? device->activePreset() : nullptr;
    if (!preset)
        return;
    auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(device);
    if (!beam) {
        qCWarning(lcScenarioEditors).noquote() << deviceText(device) << "is not a BeamLoudspeakerSystemObject";
        // The text lands in the routing column; the five empty values fill the remaining fields of
        // Row.
        m_rows.append({QStringLiteral("??? Unexpcted object type ???"), {}, {}, {}, {}, {}});
        return;
    }

    QList<const Pxa::TreeItem *> outputs;
    // A preset without a device item counts as one with no outputs and goes on to the size check
    // below.
    if (const Pxa::TreeItem *deviceItem = preset->deviceItem())
        collectViewerOutputs(deviceItem, outputs);
    QVector<Pxl::BeamLoudspeakerSystemObject::ChannelRecord> channels;
    try {
        // If this throws, channels stays empty. A preset with 8 outputs then ends in the mismatch
        // row "8 (Preset), 0 (DSD)", while one without outputs gives an empty table.
        channels = beam->channelRecords();
    } catch (const Pxa::Exception &e) {
        // A system without DSP descriptions describes no channels.
        qCDebug(lcScenarioEditors).noquote() << deviceText(device) << e.message();
    }
    const QVector<Pxl::BeamLoudspeakerSystemObject::ChannelMapEntry> routing = beam->channelMap(false);

    // The loop below indexes channels by output number, so the counts must be equal: with 6
    // outputs and 4 channels, channels[4] would be out of range.
    if (outputs.size() != channels.size()) {
        qCWarning(lcScenarioEditors).noquote() << deviceText(device) + QStringLiteral(": filter size mismatch")
                                               << outputs.size() << "in preset, " << channels.size() << "in desc";
        m_rows.append({QStringLiteral("??? Channel size mismatch: %1 (Preset), %2 (DSD) ???")
                           .arg(outputs.size())
                           .arg(channels.size()),
                       {}, {}, {}, {}, {}});
        return;
    }
    // Surplus records are accepted: of 8 records for 6 outputs the last two are not shown.
    if (routing.size() < outputs.size()) {
        // Every channel the definitions describe has a routing record; fewer
        // records would leave outputs without a source to show.
        qCWarning(lcScenarioEditors).noquote() << deviceText(device) + QStringLiteral(": routing size mismatch")
                                               << routing.size() << "routing records, " << outputs.size() << "outputs";
        m_rows.append({QStringLiteral("??? Routing size mismatch: %1 (Routing), %2 (Preset) ???")
                           .arg(routing.size())
                           .arg(outputs.size()),
                       {}, {}, {}, {}, {}});
        return;
    }

    Pxl::ScenarioSpeakerLibrary *library = beam->speakerLibrary();
    const QVector<Pxl::LoudspeakerComponentObject *> &components = beam->components();
    for (int i = 0; i < outputs.size(); ++i) {
        const Pxa::TreeItem *output = outputs[i];
        const Pxl::BeamLoudspeakerSystemObject::ChannelMapEntry &record = routing[i];
        const Pxl::BeamLoudspeakerSystemObject::ChannelRecord &channel = channels[i];

        QString componentName;
        // Fallback for a route without a known element name. It shows the zero-based route as it
        // is: with two element names, route 1 takes the second name and route 2 reads "EL 2".
        QString elementName = QStringLiteral("EL %1").arg(record.route);
        // A row outside the components leaves the component name empty; row -1 is then shown as
        // "SC #0".
        if (record.componentRow >= 0 && record.componentRow < components.size()) {
            const QString type = components[record.componentRow]->componentType();
            componentName = type;
            if (library) {
                // The geometry's name replaces the component type only when it is not empty.
                if (const auto geometry = library->componentGeometry(type); geometry && !geometry->name().isEmpty())
                    componentName = geometry->name();
                const QStringList elements = library->componentElementNames(type);
                if (record.route >= 0 && record.route < elements.size())
                    elementName = elements[record.route];
            }
        }
        Row row;
        // Component row and output index are counted from 1 here: row 1 and i = 3 give "SC #2" and
        // "DSP #4". The names are escaped because the cell is HTML, and they go in through one
        // arg() call so that a "%1" inside a name is not replaced in turn.
        row.routing = QStringLiteral("SC #%1: %2 (%3)<br/>DSP #%4")
                          .arg(QString::number(record.componentRow + 1), componentName.toHtmlEscaped(),
                               elementName.toHtmlEscaped(), QString::number(i + 1));

        // Borrowed from the channel record, which outlives this pass of the loop; null when the
        // channel has no limiter.
        const Pxl::SpeakerComponentDescription::Limiter *limiter = channel.limiter.get();
        // Gain and voltage come from the channel record itself, so their flag is fixed at true.
        // Power and impedance come from the limiter, so theirs tells whether there is one. The
        // delay is passed by name alone.
        const ParameterChecks checks{
            {QLatin1String("extgain"), channel.ampGain, true},
            {QLatin1String("maxv"), viewerMaxVoltage(channel.dacOutDbu), true},
            {QLatin1String("delay")},
            {QLatin1String("maxw"), limiter ? limiter->ampMaxPower : 0.0, limiter != nullptr},
            {QLatin1String("impedance"), limiter ? limiter->speakerImpedance : 0.0, limiter != nullptr}};
        row.channel = parameterReport(output, checks);
        row.peakLimiter = peakLimiterReport(output, QStringLiteral("band-peaklimiter"),
                                            limiter ? limiter->bands : PeakLimiterRecords(),
                                            {QLatin1String("powerthreshold")});
        row.rmsLimiter = rmsLimiterReport(
            output, QStringLiteral("band-rmslimiter"), limiter ? limiter->rmsBands : RmsLimiterRecords(),
            {QLatin1String("powerthreshold"), QLatin1String("timeconstant"), QLatin1String("release-rate")});
        // Filters and EQs are passed without expected values, unlike the parameters and limiters
        // above.
        row.filter = childReport(output, QStringLiteral("filter"),
                                 {QLatin1String("filtertype"), QLatin1String("order"), QLatin1String("characteristic"),
                                  QLatin1String("frequency")});
        row.eq = childReport(output, QStringLiteral("eq"),
                             {QLatin1String("eqtype"), QLatin1String("frequency"), QLatin1String("gain"),
                              QLatin1String("quality")});
        m_rows.append(row);
    }
}

int PresetLimiterViewerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int PresetLimiterViewerModel::columnCount(const QModelIndex &parent) const
{
    // Must stay in step with the Column enum, the fields of Row and the switches in data() and
    // headerData().
    return parent.isValid() ? 0 : 6;
}

QVariant PresetLimiterViewerModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows[index.row()];
    switch (index.column()) {
    case RoutingColumn:
        return row.routing;
    case ChannelColumn:
        return row.channel;
    case PeakLimiterColumn:
        return row.peakLimiter;
    case RmsLimiterColumn:
        return row.rmsLimiter;
    case FilterColumn:
        return row.filter;
    case EqColumn:
        return row.eq;
    default:
        return QVariant();
    }
}

QVariant PresetLimiterViewerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ChannelColumn:
        return QStringLiteral("Channel");
    case PeakLimiterColumn:
        return QStringLiteral("Peak Limiter");
    case RmsLimiterColumn:
        return QStringLiteral("RMS Limiter");
    case FilterColumn:
        return QStringLiteral("Filter");
    case EqColumn:
        return QStringLiteral("EQ (Biquad)");
    // The routing column has no case of its own and gets its title here.
    default:
        return QStringLiteral("Routing");
    }
}

QString PresetLimiterViewerModel::deviceText(Pxl::DeviceObject *device)
{
    if (!device)
        return QStringLiteral("DeviceObject(0)");
    const QMetaEnum categories = QMetaEnum::fromType<Pxl::Orv::DeviceCategory>();
    // valueToKey returns null for a value the enum does not name; the number is printed then, as
    // in "DeviceObject(#12,name=Main,7)".
    const char *category = categories.valueToKey(device->category());
    return QStringLiteral("DeviceObject(#%1,name=%2,%3)")
        .arg(device->id())
        .arg(device->name(), category ? QString::fromLatin1(category) : QString::number(device->category()));
}
