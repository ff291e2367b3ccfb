/*
 * Binds a group of editors to one crossover of the preset. The lock and overlap settings live
 * under a lock address fixed by the index given at construction, while frequency, characteristic
 * and order belong to an output that the lock's "output-map" names. When that map changes,
 * onValueChanged() calls retarget(), which points the output-bound editors at the new output and
 * reloads them. The connector carries the values between widgets and preset, and the lock buttons
 * enable their editors directly through signals.
 */
#include "designer/editors/crossovercontrol.h"

#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "designer/editors/filterordermodel.h"
#include "pxa/preset/dpreset.h"
#include "pxl/rules/outputlayout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace {

// A lock button: checkable, off at first, the open lock while off.
QToolButton *crossoverLockButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setChecked(false);
    button->setFixedWidth(24);
    QIcon icon;
    // The button draws the On image while checked and the Off image otherwise, so the lock picture
    // follows its state without a handler.
    icon.addFile(QStringLiteral(":/resources/mono/unlock32.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/resources/mono/lock32.png"), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    return button;
}

// A row of the form: the editor beside its button.
QHBoxLayout *crossoverEditorRow(QWidget *editor, QWidget *button)
{
    auto *row = new QHBoxLayout;
    // The stretch of 1 gives the editor all spare width, and the button keeps its own.
    row->addWidget(editor, 1);
    row->addWidget(button);
    return row;
}

} // namespace

CrossoverControl::CrossoverControl(Pxa::DPreset *preset, int lockIndex, QWidget *parent)
    : QGroupBox(parent)
    , m_preset(preset)
    , m_lockIndex(lockIndex)
    , m_lockAddress{"device", "xover-lock", lockIndex}
    , m_connector(new UiPresetConnector(preset, this))
{
    // The order matters: the widgets must exist before they are bound, and the order box needs its
    // model before bind() loads values, since a row can be selected only when the model has it.
    buildForm();
    m_connector->setBaseAddress(Pxa::TIAddr::deviceRoot());
    m_orderModel = new FilterOrderModel(preset, characteristicAddresses(), this);
    m_orderBox->setModel(m_orderModel);
    bind();
    connect(preset, &Pxa::DPreset::valueChanged, this, &CrossoverControl::onValueChanged);
}

void CrossoverControl::buildForm()
{
    setObjectName(QStringLiteral("CrossoverControl"));
    resize(351, 197);
    setWindowTitle(QStringLiteral("GroupBox"));
    setTitle(tr("Crossover x ↔ y"));

    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));

    auto *frequencyBox = new CautiousDoubleSpinBox(this);
    frequencyBox->setObjectName(QStringLiteral("frequencyDoubleSpinBox"));
    // Starts disabled to match its unchecked button. toggled() fires only on a change, so a lock
    // that is off from the start would never disable the editor; the other editors follow the same
    // rule.
    frequencyBox->setEnabled(false);
    // Without keyboard tracking the value is reported when the entry is finished, so typing 2000
    // does not pass 200 on the way.
    frequencyBox->setKeyboardTracking(false);
    frequencyBox->setDecimals(0);
    frequencyBox->setRange(50, 20000);
    frequencyBox->setSingleStep(10);
    frequencyBox->setSuffix(QStringLiteral(" Hz"));
    m_frequencyBox = frequencyBox;
    m_frequencyLockButton = crossoverLockButton(QStringLiteral("frequencyLockButton"), this);
    form->addRow(tr("Frequency"), crossoverEditorRow(m_frequencyBox, m_frequencyLockButton));

    auto *characteristicBox = new CautiousComboBox(this);
    characteristicBox->setObjectName(QStringLiteral("characteristicComboBox"));
    characteristicBox->setEnabled(false);
    characteristicBox->addItems({tr("Critical"), tr("Bessel"), tr("Butterworth"), tr("Linkwitz-Riley")});
    m_characteristicBox = characteristicBox;
    m_characteristicLockButton = crossoverLockButton(QStringLiteral("characteristicLockButton"), this);
    form->addRow(tr("Characteristic"), crossoverEditorRow(m_characteristicBox, m_characteristicLockButton));

    // Gets no items here; the constructor gives it the filter order model as its rows.
    auto *orderBox = new CautiousComboBox(this);
    orderBox->setObjectName(QStringLiteral("orderComboBox"));
    orderBox->setEnabled(false);
    m_orderBox = orderBox;
    m_orderLockButton = crossoverLockButton(QStringLiteral("orderLockButton"), this);
    form->addRow(tr("Order"), crossoverEditorRow(m_orderBox, m_orderLockButton));

    auto *ratioBox = new CautiousDoubleSpinBox(this);
    ratioBox->setObjectName(QStringLiteral("overlapRatioBox"));
    ratioBox->setEnabled(false);
    ratioBox->setRange(0, 1);
    ratioBox->setSingleStep(0.1);
    ratioBox->setDecimals(2);
    ratioBox->setSuffix(tr(" in HF"));
    ratioBox->setToolTip(tr("Overlap Compensation Distribution Ratio (0 = LF, 1 = HF)"));
    m_overlapRatioBox = ratioBox;
    m_overlapActiveButton = new QToolButton(this);
    m_overlapActiveButton->setObjectName(QStringLiteral("overlapActiveButton"));
    m_overlapActiveButton->setFixedSize(24, 24);
    m_overlapActiveButton->setCheckable(true);
    m_overlapActiveButton->setIcon(QIcon(QStringLiteral(":/resources/mono/basic-link32.png")));
    m_overlapActiveButton->setToolTip(tr("Overlap Compensation Active"));
    form->addRow(tr("Overlap Compensation"), crossoverEditorRow(m_overlapRatioBox, m_overlapActiveButton));

    // An editor is usable only while its lock (or the compensation) is on.
    connect(m_frequencyLockButton, &QToolButton::toggled, m_frequencyBox, &QWidget::setEnabled);
    connect(m_characteristicLockButton, &QToolButton::toggled, m_characteristicBox, &QWidget::setEnabled);
    connect(m_orderLockButton, &QToolButton::toggled, m_orderBox, &QWidget::setEnabled);
    connect(m_overlapActiveButton, &QToolButton::toggled, m_overlapRatioBox, &QWidget::setEnabled);
}

void CrossoverControl::bind()
{
    // Relative to the device root set as the connector's base address, so "device" is left out
    // here, while m_lockAddress contains it for direct use on the preset.
    const Pxa::TIAddr lock{"xover-lock", m_lockIndex};
    m_connector->connectWidget(m_frequencyLockButton, lock.child(QStringLiteral("frequency-locked")));
    m_connector->connectWidget(m_characteristicLockButton, lock.child(QStringLiteral("characteristic-locked")));
    m_connector->connectWidget(m_orderLockButton, lock.child(QStringLiteral("order-locked")));
    m_connector->connectWidget(m_overlapRatioBox, lock.child(QStringLiteral("overlap-ratio")));
    m_connector->connectRange(m_overlapRatioBox);
    m_connector->connectWidget(m_overlapActiveButton, lock.child(QStringLiteral("overlap-active")));

    // These editors work on index 1 of the lower output's values. The same addresses are built
    // again in retarget(), and the two places must stay in step.
    const Pxa::TIAddr fir{"output", lowerOutput(), "crossover-fir"};
    m_connector->connectWidget(m_frequencyBox, fir.child(QStringLiteral("frequency"), 1));
    m_connector->connectRange(m_frequencyBox);
    m_connector->connectWidget(m_characteristicBox, fir.child(QStringLiteral("characteristic"), 1));
    m_connector->connectWidget(m_orderBox, fir.child(QStringLiteral("order"), 1));
    // The box shows rows; order n sits in row n - 1.
    m_connector->setConverters(
        m_orderBox, [](const QVariant &row) { return QVariant(row.toInt() + 1); },
        [](const QVariant &order) { return QVariant(order.toInt() - 1); });
    // Loads the values only after all addresses and the order converters are set; before that,
    // order 4 would be taken as row 4 instead of row 3.
    m_connector->updateAll();
}

// Reads entry k of the lock's output map. The result is 0 when the entry does not exist or is not
// a number, so callers have to expect 0 as well as a real output number.
int CrossoverControl::outputOfLock(int k) const
{
    const Pxa::TIAddr address = m_lockAddress.child(QStringLiteral("output-map"), k);
    if (!m_preset->exists(address))
        return 0;
    bool ok = false;
    const int output = m_preset->value(address).toInt(&ok);
    return ok ? output : 0;
}

QList<Pxa::TIAddr> CrossoverControl::characteristicAddresses() const
{
    // The two sides of the crossover use different indexes: 1 at the lower output and 0 at the
    // upper one. The order model is given both.
    return {Pxa::TIAddr{"device", "output", lowerOutput(), "crossover-fir", "characteristic", 1},
            Pxa::TIAddr{"device", "output", upperOutput(), "crossover-fir", "characteristic", 0}};
}

int CrossoverControl::inputType() const
{
    const Pxa::TIAddr address{"device", "output", lowerOutput(), "inputtype"};
    // The map may name an output the preset does not have, so existence is checked before reading;
    // the answer is then 0.
    if (!m_preset->exists(address))
        return 0;
    return m_preset->value(address).toInt();
}

void CrossoverControl::updateTitle()
{
    // Both labels go into one arg() call, which fills the places in a single pass, so a percent
    // sign in the first label cannot be taken for a placeholder.
    setTitle(tr("Crossover %1↔%2")
                 .arg(Pxl::shortOutputChannelLabel(*m_preset, lowerOutput()),
                      Pxl::shortOutputChannelLabel(*m_preset, upperOutput())));
}

void CrossoverControl::onValueChanged(const Pxa::TIAddr &address)
{
    // Reacts only to the map of its own lock. Other changes under the lock address, such as
    // "order-locked", do not move the editors to another output.
    if (address.startsWith(m_lockAddress) && address.lastTag() == QLatin1String("output-map"))
        retarget();
}

void CrossoverControl::retarget()
{
    // The order model moves first, so that its rows belong to the new outputs by the time
    // updateAll() selects one. The lock widgets need no new address, because the lock index never
    // changes here.
    m_orderModel->setCharacteristicAddresses(characteristicAddresses());
    const Pxa::TIAddr fir{"output", lowerOutput(), "crossover-fir"};
    UiPresetConnector::setWidgetAddress(m_frequencyBox, fir.child(QStringLiteral("frequency"), 1));
    UiPresetConnector::setWidgetAddress(m_characteristicBox, fir.child(QStringLiteral("characteristic"), 1));
    UiPresetConnector::setWidgetAddress(m_orderBox, fir.child(QStringLiteral("order"), 1));
    // setWidgetAddress() is static and works on the widget alone, so the connector is told to
    // reload once all three addresses are changed. If the map goes from output 1 to 3, the editors
    // then show the values of output 3.
    m_connector->updateAll();
    updateTitle();
}
