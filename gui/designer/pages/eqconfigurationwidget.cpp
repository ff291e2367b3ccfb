/*
 * Builds the EQ and gain controls of the working preset and keeps them in step with it.
 * headerWidget() prepares a fixed pool of input pages and buildOutputPage() adds the controls of
 * one output per call; both bind their widgets through the shared connector and append to the
 * shared list of delay editors. After a refresh, updateInputTabs() decides how many pooled pages
 * become tabs and passes sample rate and step mode to the delay editors. Between refreshes,
 * onPresetValueChanged() follows changes of input type and sample rate. The pool has to exist
 * before the tabs can be rebuilt.
 */
#include "designer/pages/eqconfigurationwidget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/editors/delayeditor.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/models/developereqtablemodel.h"
#include "common/tables/designerpatterns.h"
#include "common/prompt/prompter.h"
#include "designer/editors/eqeditor.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tables/globaltables.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/presetaddresses.h"

namespace {

// Preset type id checked in updateInputTabs(); a match switches the delay editors to single-sample
// steps.
const int eqPageCrossoverPresetType = 4000;

// Gives the node of one input, so 2 leads to device/input[2]; callers append a tag such as gain or
// inputtype. The index is not checked here.
Pxa::TIAddr eqPageInputAddr(int input)
{
    return Pxa::TIAddr{"device", "input", input};
}

// The parent owns the returned box. No range is set here; callers get it from connectRange() after
// binding the box.
CautiousDoubleSpinBox *eqPageGainBox(const QString &name, QWidget *parent)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setSuffix(EqConfigurationWidget::tr(" dB"));
    box->setDecimals(1);
    return box;
}

} // namespace

// The tab widget is created here and not in headerWidget(), so inputTabs() and currentInput() work
// before any page has been built.
EqConfigurationWidget::EqConfigurationWidget(PresetManager *manager, QWidget *parent)
    : AbstractConfigurationWidget(manager, false, false, parent)
    , m_connector(new UiPresetConnector(workingPreset(), this))
    , m_inputTabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("EqConfigurationWidget"));
    m_inputTabs->setObjectName(QStringLiteral("inputTabs"));
    // Signal to signal: Qt drops the index argument, so listeners have to ask currentInput() for
    // the new tab.
    connect(m_inputTabs, &QTabWidget::currentChanged, this, &EqConfigurationWidget::currentInputChanged);
    // Input 0 stands in for all inputs: if the preset has no valid gain there, the whole tab
    // widget is hidden.
    m_connector->setStateFunction(m_inputTabs, [](const UiPresetConnector::PresetProxy &p) {
        return p.value(Pxa::TIAddr{"device", "input", 0, "gain"}).isValid() ? UiPresetConnector::Enabled
                                                                          : UiPresetConnector::Hidden;
    });
}

EqConfigurationWidget::~EqConfigurationWidget() = default;

QString EqConfigurationWidget::pageTitle() const
{
    return tr("EQ / Gain");
}

// Tab index and input index are the same because updateInputTabs() adds pages in input order
// without gaps. The result is -1 while there are no tabs.
int EqConfigurationWidget::currentInput() const
{
    return m_inputTabs->currentIndex();
}

// QTabWidget ignores an index that has no tab. A real change reaches listeners through the
// forwarded currentInputChanged().
void EqConfigurationWidget::setCurrentInput(int input)
{
    m_inputTabs->setCurrentIndex(input);
}

// Creates and binds all the pages up front, whatever number of inputs the preset has. A second
// call would append another set of pages and connect valueChanged again, so this is one-time
// set-up.
QWidget *EqConfigurationWidget::headerWidget()
{
    // Six column shares that add up to 1.0. Both EQ views of an input get the same ones, so their
    // columns match.
    const QList<double> proportions{0.09, 0.3, 0.22, 0.15, 0.15, 0.09};
    for (int j = 0; j < InputPageCount; ++j) {
        InputPage input;
        input.page = new QWidget(this);
        input.page->setObjectName(QStringLiteral("inputPage%1").arg(j));
        // Until it is added as a tab, the page is a plain child of this widget and would be drawn
        // over its other contents if left visible.
        input.page->hide();
        auto *layout = new QVBoxLayout(input.page);

        auto *masterBox = new QGroupBox(tr("Master EQ"), input.page);
        masterBox->setObjectName(QStringLiteral("masterEqBox%1").arg(j));
        auto *masterLayout = new QVBoxLayout(masterBox);
        input.masterEq = new EqEditor(masterBox);
        input.masterEq->setObjectName(QStringLiteral("masterEqEditor%1").arg(j));
        masterLayout->addWidget(input.masterEq);
        layout->addWidget(masterBox);

        auto *form = new QFormLayout;
        // A label above its field where the two do not fit the page side by side.
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        CautiousDoubleSpinBox *gain = eqPageGainBox(QStringLiteral("inputGainBox%1").arg(j), input.page);
        auto *delay = new DelayEditor(input.page);
        delay->setObjectName(QStringLiteral("inputDelayEditor%1").arg(j));
        delay->setUnitBoxesReadOnly(false);
        form->addRow(tr("Input Gain"), gain);
        form->addRow(tr("Input Delay"), delay);
        layout->addLayout(form);

        auto *roomBox = new QGroupBox(tr("Room EQ"), input.page);
        roomBox->setObjectName(QStringLiteral("roomEqBox%1").arg(j));
        auto *roomLayout = new QVBoxLayout(roomBox);
        input.roomEq = new EqEditor(roomBox);
        input.roomEq->setObjectName(QStringLiteral("roomEqEditor%1").arg(j));
        roomLayout->addWidget(input.roomEq);
        layout->addWidget(roomBox);

        // Both editors of an input share this one model; the special filters set below are what
        // tells the two views apart.
        input.model = new DeveloperEqTableModel(this);
        input.masterEq->setUp(workingPreset(), input.model, tr("Master EQ"), eqPageInputAddr(j), true);
        input.roomEq->setUp(workingPreset(), input.model, tr("Room EQ"), eqPageInputAddr(j), true);
        input.masterEq->setSpecialFilter(EqEditor::NonSpecialOnly);
        input.roomEq->setSpecialFilter(EqEditor::SpecialOnly);
        input.masterEq->setColumnProportions(proportions);
        input.roomEq->setColumnProportions(proportions);

        // connectRange() receives only the widget, so connectWidget() has to make the address
        // known first. The same order holds for each pair on this page.
        m_connector->connectWidget(gain, eqPageInputAddr(j).child(QStringLiteral("gain")));
        m_connector->connectRange(gain);
        m_connector->connectWidget(delay, eqPageInputAddr(j).child(QStringLiteral("delay")));
        m_connector->connectRange(delay);
        m_delayEditors.append(delay);
        // The position in this list is the input index; updateInputTabs() and
        // onPresetValueChanged() both rely on it.
        m_inputPages.append(input);
    }
    connect(workingPreset(), &Pxa::DPreset::valueChanged, this, &EqConfigurationWidget::onPresetValueChanged);
    return m_inputTabs;
}

// The delay editor joins the same list as those of the inputs, so changes of sample rate and step
// mode reach it too. Positions in that list are therefore not output indexes.
void EqConfigurationWidget::buildOutputPage(QWidget *section, int outputIndex)
{
    const int i = outputIndex;
    const Pxa::TIAddr output = Pxl::outputAddr(i);
    auto *layout = new QVBoxLayout(section);
    auto *mute = new QPushButton(tr("Mute"), section);
    mute->setObjectName(QStringLiteral("muteButton%1").arg(i));
    mute->setCheckable(true);
    // One icon holds both pictures: the second file is registered for the On state, so the
    // checkable button swaps them by itself.
    QIcon icon(QStringLiteral("://resources/mono/speaker32.png"));
    icon.addFile(QStringLiteral("://resources/mono/speakermute32.png"), QSize(), QIcon::Normal, QIcon::On);
    mute->setIcon(icon);
    mute->setProperty("muteButton", true);
    layout->addWidget(mute);

    auto *form = new QFormLayout;
    // A label above its field where the two do not fit the page side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    CautiousDoubleSpinBox *gain = eqPageGainBox(QStringLiteral("outputGainBox%1").arg(i), section);
    auto *delay = new DelayEditor(section);
    delay->setObjectName(QStringLiteral("outputDelayEditor%1").arg(i));
    delay->setUnitBoxesReadOnly(false);
    form->addRow(tr("Gain"), gain);
    form->addRow(tr("Delay"), delay);
    layout->addLayout(form);

    m_connector->connectWidget(mute, output.child(QStringLiteral("mute")));
    m_connector->connectWidget(gain, output.child(QStringLiteral("gain")));
    m_connector->connectRange(gain);
    // An output keeps this delay under post-fir-delay, whereas an input uses delay.
    m_connector->connectWidget(delay, output.child(QStringLiteral("post-fir-delay")));
    m_connector->connectRange(delay);
    m_delayEditors.append(delay);
}

// Nothing is left to do per output, because updateInputTabs() refreshes all bound widgets at once
// through the connector.
void EqConfigurationWidget::updateOutputPage(int outputIndex)
{
    Q_UNUSED(outputIndex)
}

void EqConfigurationWidget::afterRefresh()
{
    updateInputTabs();
}

QString EqConfigurationWidget::copyButtonText() const
{
    return tr("Copy EQs to ...");
}

QString EqConfigurationWidget::inputTabTitle(int inputType) const
{
    return Pxa::userInputNames().value(inputType);
}

// Turns the first pages of the pool into tabs. With 5 inputs, pages 0 to 4 get tabs and 5 to 7 are
// hidden; with 10 inputs, the 8 pooled pages are shown and the last two inputs have none.
void EqConfigurationWidget::updateInputTabs()
{
    const double rate = Pxa::sampleRateOf(workingPreset());
    const bool singleStep = workingPreset()->presetTypeId() == eqPageCrossoverPresetType;
    // Step mode and rate are set before updateAll(), so the editors already have them when the
    // connector refreshes their values.
    for (DelayEditor *editor : qAsConst(m_delayEditors)) {
        editor->setSingleSampleStep(singleStep);
        editor->setSampleRate(rate);
    }
    m_connector->updateAll();

    const int n = workingPreset()->childCount(Pxa::TIAddr{"device"}, QStringLiteral("input"));
    // Remembered here because clear() below resets the index to -1.
    const int current = m_inputTabs->currentIndex();
    {
        // Rebuilding the tabs is no choice of the user's.
        const QSignalBlocker blocker(m_inputTabs);
        // clear() removes the tabs without deleting their pages, which is what allows the pool to
        // be used again.
        m_inputTabs->clear();
        for (int j = 0; j < m_inputPages.size(); ++j) {
            QWidget *page = m_inputPages.at(j).page;
            if (j >= n) {
                page->hide();
                continue;
            }
            const Pxa::TIAddr typeAddr = eqPageInputAddr(j).child(QStringLiteral("inputtype"));
            // An input without an inputtype entry is treated as type 0.
            const int type = workingPreset()->exists(typeAddr) ? workingPreset()->value(typeAddr).toInt() : 0;
            qCDebug(Pxl::lcDesigner) << "update input tabs..." << type;
            m_inputTabs->addTab(page, inputTabTitle(type));
            page->show();
        }
        // The former tab is restored only if it still exists. If tab 3 was current and 2 inputs
        // remain, the index stays at 0, where adding the first tab had put it.
        if (current >= 0 && current < m_inputTabs->count())
            m_inputTabs->setCurrentIndex(current);
    }
    // The blocker also held back the forwarded signal, so a changed index is reported by hand.
    // This covers the first fill too, where the index goes from -1 to 0.
    if (m_inputTabs->currentIndex() != current)
        emit currentInputChanged();
}

void EqConfigurationWidget::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address.isEmpty())
        return;
    const QString tag = address.lastTag();
    // Outputs have an inputtype entry as well, so the tag alone is not enough; the element before
    // it must be an input. Its index then selects the page.
    if (tag == QLatin1String("inputtype") && address.size() >= 2 && address.at(address.size() - 2).tag == QLatin1String("input")) {
        const int j = address.at(address.size() - 2).index;
        if (j >= 0 && j < m_inputPages.size()) {
            // indexOf() gives -1 for a pooled page that is currently not a tab, and such a page
            // has no title to change.
            const int tab = m_inputTabs->indexOf(m_inputPages.at(j).page);
            if (tab >= 0)
                m_inputTabs->setTabText(tab, inputTabTitle(workingPreset()->value(address).toInt()));
        }
    } else if (tag == QLatin1String("samplerate")) {
        const double rate = Pxa::sampleRateOf(workingPreset());
        for (DelayEditor *editor : qAsConst(m_delayEditors))
            editor->setSampleRate(rate);
    }
}

// Copies the single values first, then the EQ bands of the inputs as whole children. The result of
// the second step only selects the message: 1 for a target with more inputs, 2 for one with fewer.
// What has been copied by then stays in the target.
void EqConfigurationWidget::copySettingsTo(Pxa::DPreset &target)
{
    Pxa::copyValuesByPatterns(workingPreset(), &target, PxaGui::DesignerPatterns::eqPagePatterns().values);
    const int result = Pxa::copyChildrenByPatterns(workingPreset(), &target,
                                                   PxaGui::DesignerPatterns::inputPattern(), QStringLiteral("eq"));
    if (result == 1) {
        PxaGui::Prompter::warning(this, tr("Some target channels could not be set..."),
                                  tr("The target preset has more input channels than this one, therefore not all "
                                     "EQs on the target are set."));
    } else if (result == 2) {
        PxaGui::Prompter::warning(this, tr("Some channels could not be copied..."),
                                  tr("The target preset has fewer input channels than this one, therefore not all "
                                     "EQs could be copied."));
    }
}
