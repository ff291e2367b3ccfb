#pragma once

#include <QList>

#include <functional>

#include "designer/frame/abstractconfigurationwidget.h"

class PresetManager;
class QObject;
class QWidget;

// The designer window's five configuration pages in tab order (0 inputs,
// 1 speakers, 2 crossover, 3 EQ / gain, 4 limiter), with the input selection
// of the pages that have one (crossover and EQ).
struct DesignerConfigurationPages
{
    enum Tab { InputTab = 0, BasicTab = 1, CrossoverTab = 2, EqTab = 3, LimiterTab = 4 };

    QList<AbstractConfigurationWidget *> pages;
    // The input selected on the page of the tab; -1 for a page without one.
    std::function<int(int tab)> currentInput;
    // Selects the input on the page of the tab; nothing for a page without one.
    std::function<void(int tab, int input)> setCurrentInput;
    // Runs the callback, in the context object, whenever the page of the tab
    // selects another input.
    std::function<void(int tab, QObject *context, std::function<void()> callback)> onCurrentInputChanged;

    AbstractConfigurationWidget *page(int tab) const { return pages.value(tab); }
};

// Makes the five pages as children of parent. This is the one place that
// knows the page classes.
DesignerConfigurationPages createConfigurationPages(PresetManager *presetManager, QWidget *parent);
