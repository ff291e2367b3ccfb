/*
 * Creates the designer's pages and hides the differences between the two pages with an input
 * selection behind three functions that take a tab number. The window can thus ask for, set and
 * observe the input without knowing the page classes.
 */
#include "designer/window/configurationpages.h"

#include <QTabWidget>

#include "designer/pages/basicconfigurationwidget.h"
#include "designer/pages/crossoverconfigurationwidget.h"
#include "designer/pages/eqconfigurationwidget.h"
#include "designer/pages/inputconfigurationwidget.h"
#include "designer/pages/limiterconfigurationwidget.h"

DesignerConfigurationPages createConfigurationPages(PresetManager *presetManager, QWidget *parent)
{
    DesignerConfigurationPages result;
    auto *input = new InputConfigurationWidget(presetManager, parent);
    auto *basic = new BasicConfigurationWidget(presetManager, parent);
    auto *crossover = new CrossoverConfigurationWidget(presetManager, parent);
    auto *eq = new EqConfigurationWidget(presetManager, parent);
    auto *limiter = new LimiterConfigurationWidget(presetManager, parent);
    // The order must match the Tab enum, because page() uses the tab number as the index into this
    // list.
    result.pages = {input, basic, crossover, eq, limiter};

    // The crossover and EQ pages each select an input; the others have none.
    result.currentInput = [crossover, eq](int tab) {
        if (tab == DesignerConfigurationPages::CrossoverTab)
            return crossover->currentInput();
        if (tab == DesignerConfigurationPages::EqTab)
            return eq->currentInput();
        return -1;
    };
    // The functions capture plain page pointers, so they may be called only while the pages, which
    // belong to parent, exist.
    result.setCurrentInput = [crossover, eq](int tab, int value) {
        if (tab == DesignerConfigurationPages::CrossoverTab) {
            // The crossover page's input tabs follow input order.
            if (QTabWidget *tabs = crossover->inputTabWidget())
                tabs->setCurrentIndex(value);
        } else if (tab == DesignerConfigurationPages::EqTab) {
            eq->setCurrentInput(value);
        }
    };
    // The connection ends with the context object, so a callback cannot run after its context is
    // destroyed.
    result.onCurrentInputChanged = [crossover, eq](int tab, QObject *context, std::function<void()> callback) {
        if (tab == DesignerConfigurationPages::CrossoverTab)
            QObject::connect(crossover, &CrossoverConfigurationWidget::currentInputChanged, context, callback);
        else if (tab == DesignerConfigurationPages::EqTab)
            QObject::connect(eq, &EqConfigurationWidget::currentInputChanged, context, callback);
    };
    return result;
}
