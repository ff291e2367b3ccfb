/*
 * Gives each output section a limiter editor working directly on the working preset, without a
 * connector in between. The editors are kept in build order, which has to be output order because
 * they are looked up by output index. A change of device type fetches the hardware description
 * again and rebinds the editors' addresses.
 */
#include "designer/pages/limiterconfigurationwidget.h"

#include <QVBoxLayout>

#include "designer/editors/limitereditor.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiba.h"
#include "pxl/designer/presetmanager.h"

LimiterConfigurationWidget::LimiterConfigurationWidget(PresetManager *presetManager, QWidget *parent)
    : AbstractConfigurationWidget(presetManager, true, false, parent), m_hardware(&presetManager->ampHardware())
{
    setObjectName(QStringLiteral("LimiterConfigurationWidget"));
    connect(presetManager, &PresetManager::deviceTypeChanged, this, &LimiterConfigurationWidget::onDeviceTypeChanged);
}

LimiterConfigurationWidget::~LimiterConfigurationWidget() = default;

QString LimiterConfigurationWidget::pageTitle() const
{
    return tr("Limiter");
}

QString LimiterConfigurationWidget::copyButtonText() const
{
    return tr("Copy Limiter Settings to ...");
}

void LimiterConfigurationWidget::buildOutputPage(QWidget *section, int outputIndex)
{
    auto *layout = new QVBoxLayout(section);
    auto *editor = new LimiterEditor(m_hardware, workingPreset(), outputIndex, section);
    editor->setObjectName(QStringLiteral("limiterEditor%1").arg(outputIndex));
    layout->addWidget(editor);
    editor->bindLimiterAddresses();
    m_editors.append(editor);
}

// value() gives null for an output without an editor, which is then skipped.
void LimiterConfigurationWidget::updateOutputPage(int outputIndex)
{
    if (LimiterEditor *editor = m_editors.value(outputIndex))
        editor->updateFromPreset();
}

void LimiterConfigurationWidget::copySettingsTo(Pxa::DPreset &target)
{
    // Two address shapes are needed: single entries directly below an output, and numbered
    // elements of a limiter list one level deeper.
    const auto outputItem = [](const char *tag) {
        return Pxa::TIAddr{"device", "output", Pxa::AnyIndex, tag};
    };
    const auto outputList = [](const char *tag) {
        return Pxa::TIAddr{"device", "output", Pxa::AnyIndex, tag, Pxa::AnyIndex};
    };
    // Impedance and limiter type are copied as values, the four limiter lists element by element
    // as items.
    Pxa::copyValuesByPatterns(workingPreset(), &target,
                              Pxa::TIBA{outputItem("impedance"), outputItem("limiter-type")});
    Pxa::copyItemsByPatterns(workingPreset(), &target,
                             Pxa::TIBA{outputList("band-rmslimiter"), outputList("band-peaklimiter"),
                                       outputList("rmslimiter"), outputList("peaklimiter")});
}

// The id is not needed, because the hardware is read from the preset manager.
void LimiterConfigurationWidget::onDeviceTypeChanged(Pxa::DeviceTypeId deviceTypeId)
{
    Q_UNUSED(deviceTypeId)
    // The project's hardware may have changed with the device type.
    m_hardware = &presetManager()->ampHardware();
    for (LimiterEditor *editor : qAsConst(m_editors))
        editor->bindLimiterAddresses();
}
