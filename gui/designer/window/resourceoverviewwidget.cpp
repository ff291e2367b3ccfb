/*
 * Shows how far the working preset fills the DSP's resources and which of its rules are broken,
 * and keeps both in step with the user's edits. A change of the device type or of the whole preset
 * runs updateLayout, which decides which rows fit and then goes on to updateValues; other edits go
 * straight to updateValues. That method builds a fresh PresetResourceUsage on each call, so no
 * resource figures are kept between calls that could go stale. The rendering of a bar and of the
 * violation list sits in two static methods that work on their arguments alone.
 */
#include "designer/window/resourceoverviewwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <climits>

#include "common/tables/windowstylesheets.h"
#include "common/utils/uiscaler.h"
#include "pxa/preset/dpreset.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/dspresources/presetresourceusage.h"
#include "pxl/rules/amplifierlevels.h"

namespace {

// Device types whose input count is not shown; updateLayout hides the inputs bar and its label for
// them.
const int resourceOverviewNoInputsTypes[] = {141, 147, 128, 150, 129, 156, 130, 131, 133, 134, 176};

// Makes one row with the warning icon beside the message. The table tags around the rows come from
// violationsHtml.
QString resourceOverviewRow(const QString &message)
{
    return QStringLiteral("<tr><td><img src=\"://resources/warning_16x14.png\"/></td><td>") + message
        + QStringLiteral("</td></tr>");
}

} // namespace

ResourceOverviewWidget::ResourceOverviewWidget(PresetManager *presetManager, QWidget *parent)
    : QGroupBox(parent),
      m_messageLabel(new QLabel(this)),
      m_delayBar(new QProgressBar(this)),
      m_firTapsBar(new QProgressBar(this)),
      m_biquadsBar(new QProgressBar(this)),
      m_inputsBar(new QProgressBar(this)),
      m_delayLabel(new QLabel(tr("Delay Mem"), this)),
      m_biquadsLabel(new QLabel(tr("Biquads"), this)),
      m_inputsLabel(new QLabel(tr("Inputs"), this)),
      m_presetManager(presetManager)
{
    setObjectName(QStringLiteral("presetStatus"));
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_delayBar->setObjectName(QStringLiteral("delayBar"));
    m_firTapsBar->setObjectName(QStringLiteral("firTapsBar"));
    m_biquadsBar->setObjectName(QStringLiteral("biquadsBar"));
    m_inputsBar->setObjectName(QStringLiteral("inputsBar"));
    m_messageLabel->setMinimumHeight(50);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setMargin(0);
    m_firTapsBar->setMinimum(0);
    m_biquadsBar->setToolTip(tr("Maximum biquads per output"));
    m_firTapsBar->setToolTip(tr("Total number of FIR taps"));
    m_inputsBar->setToolTip(tr("Number of input channels"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_messageLabel, 0, 0, 1, -1);
    grid->addWidget(m_delayLabel, 1, 0);
    grid->addWidget(m_delayBar, 1, 1);
    grid->addWidget(new QLabel(tr("FIR Taps"), this), 2, 0);
    grid->addWidget(m_firTapsBar, 2, 1);
    grid->addWidget(m_biquadsLabel, 3, 0);
    grid->addWidget(m_biquadsBar, 3, 1);
    grid->addWidget(m_inputsLabel, 4, 0);
    grid->addWidget(m_inputsBar, 4, 1);
    // In the narrow left column the labels keep their text, and the bars get
    // the rest for their "used / total" ("1024 / 2048"): narrow margins and
    // spacing, and each bar at least as wide as its text (showResource).
    const QMargins margins = grid->contentsMargins();
    grid->setContentsMargins(PxaGui::px(2), margins.top(), PxaGui::px(2), margins.bottom());
    grid->setHorizontalSpacing(PxaGui::px(4));
    // Row 0 holds the message label across both columns and must keep its size policy, so the loop
    // starts at the captions in row 1.
    for (int row = 1; row < grid->rowCount(); ++row) {
        if (QLayoutItem *item = grid->itemAtPosition(row, 0))
            item->widget()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    grid->setColumnStretch(1, 1);

    // The signals are tied to this one object, while the update methods ask the manager for the
    // working preset again. Live updates therefore depend on the manager keeping the same DPreset
    // and changing its contents in place.
    Pxa::DPreset *preset = presetManager->workingPreset();
    connect(preset, &Pxa::DPreset::valueChanged, this, &ResourceOverviewWidget::onValueChanged);
    connect(preset, &Pxa::DPreset::structureChanged, this, &ResourceOverviewWidget::updateValues);
    connect(preset, &Pxa::DPreset::presetChanged, this, &ResourceOverviewWidget::updateLayout);
    updateLayout();
}

// The device type decides which rows exist, so its change needs the layout; updateLayout ends in
// updateValues, so the figures are refreshed on either path.
void ResourceOverviewWidget::onValueChanged(const Pxa::TIAddr &address)
{
    if (address.lastTag() == QLatin1String("device-type-id"))
        updateLayout();
    else
        updateValues();
}

void ResourceOverviewWidget::updateLayout()
{
    const Pxa::DPreset *preset = m_presetManager->workingPreset();
    const int pti = preset->presetTypeId();
    // Type 6500 shows biquads and delay memory, type 4000 biquads without delay memory, and other
    // types neither. The FIR row is never hidden here. updateValues tests the same numbers before
    // it fills these bars, so change both together.
    const bool biquads = pti == 6500 || pti == 4000;
    m_biquadsBar->setVisible(biquads);
    m_biquadsLabel->setVisible(biquads);
    m_delayBar->setVisible(pti == 6500);
    m_delayLabel->setVisible(pti == 6500);
    // The type found through the preset wins; only a result of 0 or less falls back to the type
    // held by the manager.
    int deviceType = Pxl::contextDeviceTypeId(*preset);
    if (deviceType <= 0)
        deviceType = m_presetManager->deviceTypeId();
    // Stays true only if no entry matches. Type 147, for example, turns it false at the second
    // entry, and the later entries cannot turn it back.
    bool inputs = true;
    for (int type : resourceOverviewNoInputsTypes)
        inputs = inputs && type != deviceType;
    m_inputsBar->setVisible(inputs);
    m_inputsLabel->setVisible(inputs);
    updateValues();
}

void ResourceOverviewWidget::updateValues()
{
    const Pxa::DPreset *preset = m_presetManager->workingPreset();
    const Zor::DesignerPresetAddr addr = m_presetManager->workingPresetAddr();
    // Only an address whose first part is null gives a row of the manager's preset list; any other
    // address passes -1.
    const int row = addr.first == nullptr ? addr.second : -1;
    const Pxl::PresetResourceUsage usage(preset, m_presetManager->presetList(), row);
    const int pti = preset->presetTypeId();
    showResource(m_firTapsBar, usage.firTaps().required(), usage.firTaps().available());
    if (pti == 6500 || pti == 4000)
        showResource(m_biquadsBar, usage.biquads().required(), usage.biquads().available());
    if (pti == 6500) {
        showResource(m_inputsBar, usage.inputs().required(), usage.inputs().available());
        showResource(m_delayBar, usage.delayMem().required(), usage.delayMem().available());
    }
    m_messageLabel->setText(violationsHtml(preset->itemGroups(), usage.duplicateKey()));
}

void ResourceOverviewWidget::showResource(QProgressBar *bar, int used, int capacity)
{
    // The maximum must be set before the value, because QProgressBar ignores a value outside its
    // present range.
    bar->setMaximum(capacity);
    // Dividing as double keeps a capacity of 0 from crashing: the result is infinite or not a
    // number, fails the test below and takes the red branch. With a capacity of 2048, 1843 used is
    // still blue (0.8999), 1844 is yellow (0.9004), 2048 is yellow and 2049 is red.
    const double share = double(used) / double(capacity);
    if (share <= 1.0) {
        bar->setStyleSheet(share < 0.9 ? PxaGui::WindowStyleSheets::progressBlue() : PxaGui::WindowStyleSheets::progressYellow());
        bar->setValue(used);
    } else {
        // Above the capacity, or a capacity of 0: a full red bar.
        bar->setStyleSheet(PxaGui::WindowStyleSheets::progressRed());
        bar->setValue(capacity);
    }
    bar->setFormat(capacity == INT_MAX ? QStringLiteral("%1").arg(used)
                                       : QStringLiteral("%1 / %2").arg(used).arg(capacity));
    // The text and the bar's frame of a pixel on either side.
    bar->setMinimumWidth(bar->fontMetrics().horizontalAdvance(bar->text()) + 2);
}

// Picks the text by the record's kind and the last tag of its first address. Specific cases must
// stay ahead of the general ones: "target-delay" of kind 3 would otherwise get the plain range
// message.
QString ResourceOverviewWidget::violationsHtml(const QList<Pxa::ItemGroup> &report, bool duplicateIds)
{
    QString html = QStringLiteral("<table>");
    int rows = 0;
    for (const Pxa::ItemGroup &record : report) {
        // Calling first() on an empty list is not allowed in Qt, so a record without addresses
        // goes on with a default address.
        const Pxa::TIAddr first = record.addresses.isEmpty() ? Pxa::TIAddr() : record.addresses.first();
        const QString tag = first.lastTag();
        QString message;
        if (record.kind == 1 && tag == QLatin1String("speaker-component-id")) {
            message = tr("Illegal Component ID");
        } else if (record.kind == 1 && tag == QLatin1String("product-line-id")) {
            message = tr("Illegal Product Line ID");
        } else if (record.kind == 1 && tag == QLatin1String("preset-id")) {
            message = tr("Illegal Preset ID");
        } else if (record.kind == 1 && tag == QLatin1String("fir-latency")) {
            // Outputs are counted from 1 on screen, so index 0 reads as Out 1.
            message = tr("Inconsistent latency value on Out %1").arg(first.indexOfTag(QStringLiteral("output")) + 1);
        } else if (record.kind == 3 && tag == QLatin1String("target-delay")) {
            message = QStringLiteral("\"Target Latency\" (Out %1) is out of range.")
                          .arg(first.indexOfTag(QStringLiteral("output")) + 1);
        } else if (record.kind == 3) {
            message = first.toString() + QStringLiteral(" out of recommended range.");
        } else {
            // Fallback for the remaining records, listing every address: kind 2 with addresses a
            // and b reads "Preset Error Code 2: a: b".
            message = QStringLiteral("Preset Error Code %1").arg(record.kind);
            for (const Pxa::TIAddr &address : record.addresses)
                message += QStringLiteral(": ") + address.toString();
        }
        html += resourceOverviewRow(message);
        ++rows;
    }
    if (duplicateIds) {
        html += resourceOverviewRow(tr("Duplicate IDs"));
        ++rows;
    }
    // Duplicate IDs count as a row too, so the all-clear text needs both an empty report and no
    // duplicate.
    if (rows == 0)
        return tr("<h3 align=center>No range violations</h3>");
    return html + QStringLiteral("</table>");
}
