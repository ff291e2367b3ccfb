#pragma once

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QPair>
#include <QPen>
#include <QRadialGradient>
#include <QVector>

namespace PxaGui {

// Colours, brushes and pens of the windows' drawings, fixed once.

// The two painting functions of the shared widgets.
struct SharedWidgetColours
{
    QColor green{88, 176, 52};
    QColor greenSecondShade{88, 176, 40};
    QColor darkGreen{39, 65, 40};
    QColor lightViolet{151, 149, 255};
    QColor blue{30, 27, 194};
    QColor darkGrey{51, 51, 51};
    QColor grey{68, 68, 68};
};

// The preset designer's tables, pickers and icons.
struct DesignerColours
{
    QColor tableCell = QColor::fromHsv(37, 5, 235);
    QColor yellowHighlight{243, 243, 35, 217};
    // Behind a small icon: a filled rounded rectangle of 16 x 16, corner radius 2.
    QColor iconBackground = QColor::fromHsv(217, 79, 43);
    QColor pickerTextBackground = QColor::fromHsv(217, 79, 43, 180);
    QColor pickerText = QColor::fromHsv(217, 25, 245);
    QColor accentText{170, 0, 90};
};

// The designer's signal-flow diagram.
struct SignalFlowColours
{
    SignalFlowColours();

    QBrush blockBlue;
    QBrush blockBlueFaint;
    QBrush blockGreen;
    QBrush blockGreenFaint;
    QBrush blockRed;
    QPen outline;
    QBrush background;
    // Vertical gradients from (0, -20) to (0, 20).
    QVector<QBrush> elementBrushes;
    QBrush elementFill;
    QVector<QColor> elementColours;
};

// The scenario tool's analyser.
struct ScenarioColours
{
    QColor analyserFill{7, 74, 106, 40};
    QColor analyserLine{7, 74, 106};
};

// The controller window's channel tabs and routing table.
struct ControllerColours
{
    ControllerColours();

    QVector<QColor> channelColours;
    // (position, value): full value for 70 % of the run, then fading to 0.
    QVector<QPair<double, double>> fadeKeyValues;
    QVector<QColor> routingColours;
    QPen routingPen;
};

const SharedWidgetColours &sharedWidgetColours();
const DesignerColours &designerColours();
const SignalFlowColours &signalFlowColours();
const ScenarioColours &scenarioColours();
const ControllerColours &controllerColours();

} // namespace PxaGui
