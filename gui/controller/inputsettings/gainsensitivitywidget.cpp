/*
 * Builds three rows, each with a preset combo box beside a sensitivity spin box, and keeps the two
 * in step. The spin box holds the value; the combo box mirrors it through selectMatching() or
 * writes into it when an entry is picked. connectTo() binds just the spin boxes to the preset's
 * gains and installs the converters between gain and sensitivity. The handlers of all three pairs
 * share one flag, m_updating, so that a change made by one side is not answered by the other.
 */
#include "controller/inputsettings/gainsensitivitywidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/editors/uipresetconnector.h"
#include "common/utils/uiscaler.h"
#include "pxa/preset/dpreset.h"

namespace TarnixCon {

namespace {

QComboBox *makeCombo(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    return combo;
}

QDoubleSpinBox *makeSpin(const QString &name, QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setDecimals(1);
    return spin;
}

// A caption above its editor.
QVBoxLayout *captioned(const QString &caption, QWidget *editor)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(PxaGui::px(2));
    box->addWidget(new QLabel(caption, editor->parentWidget()));
    box->addWidget(editor);
    return box;
}

} // namespace

GainSensitivityWidget::GainSensitivityWidget(QWidget *parent)
    : QWidget(parent)
    , m_analogCombo(makeCombo(QStringLiteral("analogCombo"), this))
    , m_aesCombo(makeCombo(QStringLiteral("aesCombo"), this))
    , m_networkCombo(makeCombo(QStringLiteral("networkCombo"), this))
    , m_analogSpin(makeSpin(QStringLiteral("analogSpin"), this))
    , m_aesSpin(makeSpin(QStringLiteral("aesSpin"), this))
    , m_networkSpin(makeSpin(QStringLiteral("networkSpin"), this))
{
    // The item data is the sensitivity in dBu that goes into the spin box. Label and data add up
    // to 44 in each entry, so a higher gain carries a lower number: 35 dB goes with 9 dBu.
    m_analogCombo->addItem(tr("44 dB Gain"), 0.0);
    m_analogCombo->addItem(tr("40 dB Gain"), 4.0);
    m_analogCombo->addItem(tr("35 dB Gain"), 9.0);
    m_analogCombo->addItem(tr("32 dB Gain"), 12.0);
    for (QComboBox *combo : {m_aesCombo, m_networkCombo}) {
        combo->addItem(tr("-30 dBFS"), -30);
        combo->addItem(tr("-24 dBFS"), -24);
        combo->addItem(tr("-20 dBFS"), -20);
        combo->addItem(tr("-18 dBFS"), -18);
    }

    auto *grid = new QGridLayout(this);
    grid->setSpacing(PxaGui::px(20));
    const QString presetCaption = QStringLiteral("Preset");
    const QString dbfsCaption = QStringLiteral("Sensitivity (dBFS)");
    grid->addWidget(new QLabel(tr("ANALOG INPUTS"), this), 0, 0);
    grid->addLayout(captioned(presetCaption, m_analogCombo), 0, 1);
    grid->addLayout(captioned(QStringLiteral("Sensitivity (dBu)"), m_analogSpin), 0, 2);
    grid->addWidget(new QLabel(tr("DIGITAL INPUTS"), this), 1, 0);
    grid->addLayout(captioned(presetCaption, m_aesCombo), 1, 1);
    grid->addLayout(captioned(dbfsCaption, m_aesSpin), 1, 2);
    grid->addWidget(new QLabel(tr("NETWORK INPUTS"), this), 2, 0);
    grid->addLayout(captioned(presetCaption, m_networkCombo), 2, 1);
    grid->addLayout(captioned(dbfsCaption, m_networkSpin), 2, 2);
    grid->setRowStretch(3, 1);
    for (int column = 1; column <= 3; ++column)
        grid->setColumnStretch(column, 1);

    // pair() matches the combo box to the spin box at once, so the entries have to be there first.
    // The new spin boxes stand at 0, which selects "44 dB Gain" and leaves both digital combo
    // boxes without a selection.
    pair(m_analogCombo, m_analogSpin);
    pair(m_aesCombo, m_aesSpin);
    pair(m_networkCombo, m_networkSpin);
}

void GainSensitivityWidget::pair(QComboBox *combo, QDoubleSpinBox *spin)
{
    selectMatching(combo, spin->value());
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, combo](double value) {
        // Set while the handler below writes the spin box. The combo box already shows the picked
        // entry then, and matching again could drop it if the spin box rounded or limited the
        // value.
        if (m_updating)
            return;
        m_updating = true;
        selectMatching(combo, value);
        m_updating = false;
    });
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo, spin](int index) {
        if (m_updating || index < 0)
            return;
        m_updating = true;
        spin->setValue(combo->itemData(index).toDouble());
        m_updating = false;
    });
}

void GainSensitivityWidget::selectMatching(QComboBox *combo, double value)
{
    int match = -1;
    // The comparison is exact, which works because the entries are whole numbers: -20.0 finds "-20
    // dBFS", while -20.5 finds nothing and leaves match at -1, which clears the selection.
    for (int i = 0; i < combo->count() && match < 0; ++i) {
        if (combo->itemData(i).toDouble() == value)
            match = i;
    }
    combo->setCurrentIndex(match);
}

void GainSensitivityWidget::connectTo(UiPresetConnector *connector, Pxa::DPreset *preset)
{
    connector->connectDeferredWidget(m_analogSpin, Pxa::TIAddr{"device", "analog-gain"});
    connector->connectDeferredWidget(m_aesSpin, Pxa::TIAddr{"device", "aes-gain"});
    connector->connectDeferredWidget(m_networkSpin, Pxa::TIAddr{"device", "ultimo-gain"});

    // Read once and captured by value: the converters go on using this figure even if the preset's
    // value changes later.
    const double adcInDbu = preset->value(Pxa::TIAddr{"context", "adc-in-dbu"}).toDouble();
    // One function serves both directions because it is its own inverse: with adc-in-dbu at 44, a
    // gain of 35 becomes a sensitivity of 9, and 9 becomes 35 again. The digital converter below
    // works the same way, 20 to -20 and back.
    const UiPresetConnector::Converter analog = [adcInDbu](const QVariant &v) {
        return QVariant(adcInDbu - v.toDouble());
    };
    const UiPresetConnector::Converter digital = [](const QVariant &v) { return QVariant(-v.toDouble()); };
    connector->setConverters(m_analogSpin, analog, analog);
    connector->setConverters(m_aesSpin, digital, digital);
    connector->setConverters(m_networkSpin, digital, digital);

    for (QDoubleSpinBox *spin : {m_analogSpin, m_aesSpin, m_networkSpin})
        connector->connectRange(spin);
}

} // namespace TarnixCon
