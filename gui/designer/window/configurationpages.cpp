#include "designer/window/configurationpages.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "pxa/preset/dpreset.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/rules/outputlayout.h"

PlaceholderConfigurationPage::PlaceholderConfigurationPage(PresetManager *presetManager, const QString &title,
                                                           bool withTabs, bool withGlassOverlay, bool withInputs,
                                                           QWidget *parent)
    : AbstractConfigurationWidget(presetManager, withTabs, withGlassOverlay, parent),
      m_title(title),
      m_withInputs(withInputs)
{
}

QWidget *PlaceholderConfigurationPage::headerWidget()
{
    if (!m_withInputs)
        return nullptr;
    m_inputTabs = new QTabBar(this);
    m_inputTabs->setObjectName(QStringLiteral("inputTabs"));
    connect(m_inputTabs, &QTabBar::currentChanged, this, &PlaceholderConfigurationPage::currentInputChanged);
    return m_inputTabs;
}

void PlaceholderConfigurationPage::afterRefresh()
{
    if (!m_inputTabs)
        return;
    const Pxa::DPreset *preset = workingPreset();
    const int n = preset ? preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input")) : 0;
    const QSignalBlocker blocker(m_inputTabs);
    const int current = m_inputTabs->currentIndex();
    while (m_inputTabs->count() > n)
        m_inputTabs->removeTab(m_inputTabs->count() - 1);
    for (int i = 0; i < n; ++i) {
        const QString label = Pxl::inputChannelLabel(*preset, i);
        if (i < m_inputTabs->count())
            m_inputTabs->setTabText(i, label);
        else
            m_inputTabs->addTab(label);
    }
    if (current >= 0 && current < n)
        m_inputTabs->setCurrentIndex(current);
}

void PlaceholderConfigurationPage::buildOutputPage(QWidget *section, int outputIndex)
{
    Q_UNUSED(outputIndex)
    auto *layout = new QVBoxLayout(section);
    layout->addWidget(new QLabel(section));
}

QString PlaceholderConfigurationPage::copyButtonText() const
{
    return tr("Copy Settings to ...");
}

int PlaceholderConfigurationPage::currentInput() const
{
    return m_inputTabs ? m_inputTabs->currentIndex() : -1;
}

void PlaceholderConfigurationPage::setCurrentInput(int input)
{
    if (m_inputTabs)
        m_inputTabs->setCurrentIndex(input);
}

DesignerConfigurationPages createConfigurationPages(PresetManager *presetManager, QWidget *parent)
{
    DesignerConfigurationPages result;
    auto *input = new PlaceholderConfigurationPage(presetManager, QObject::tr("Inputs"), false, false, false, parent);
    auto *basic = new PlaceholderConfigurationPage(presetManager, QObject::tr("Speakers"), true, true, false, parent);
    auto *crossover =
        new PlaceholderConfigurationPage(presetManager, QObject::tr("Crossover"), true, true, true, parent);
    auto *eq = new PlaceholderConfigurationPage(presetManager, QObject::tr("EQ / Gain"), false, false, true, parent);
    auto *limiter = new PlaceholderConfigurationPage(presetManager, QObject::tr("Limiter"), true, false, false, parent);
    input->setObjectName(QStringLiteral("inputPage"));
    basic->setObjectName(QStringLiteral("basicPage"));
    crossover->setObjectName(QStringLiteral("crossoverPage"));
    eq->setObjectName(QStringLiteral("eqPage"));
    limiter->setObjectName(QStringLiteral("limiterPage"));
    result.pages = {input, basic, crossover, eq, limiter};
    const auto inputPage = [crossover, eq](int tab) -> PlaceholderConfigurationPage * {
        if (tab == DesignerConfigurationPages::CrossoverTab)
            return crossover;
        if (tab == DesignerConfigurationPages::EqTab)
            return eq;
        return nullptr;
    };
    result.currentInput = [inputPage](int tab) {
        PlaceholderConfigurationPage *page = inputPage(tab);
        return page ? page->currentInput() : -1;
    };
    result.setCurrentInput = [inputPage](int tab, int value) {
        if (PlaceholderConfigurationPage *page = inputPage(tab))
            page->setCurrentInput(value);
    };
    result.onCurrentInputChanged = [inputPage](int tab, QObject *context, std::function<void()> callback) {
        if (PlaceholderConfigurationPage *page = inputPage(tab))
            QObject::connect(page, &PlaceholderConfigurationPage::currentInputChanged, context, callback);
    };
    return result;
}
