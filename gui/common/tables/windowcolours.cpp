/*
 * Builds the fixed colour sets of the windows' drawings. Two constructors fill in gradients, lists
 * and pens, while the other structs rely on their in-class defaults. Each accessor holds its set
 * in a local static, so it is built at the first call and all callers share one read-only object.
 */
#include "common/tables/windowcolours.h"

namespace PxaGui {

namespace {

QBrush verticalGradient(const QColor &top, const QColor &bottom)
{
    // The coordinates suit a shape centred on its origin: y = -20 has the top colour, y = 0 an
    // even mix, and beyond 20 the bottom colour continues.
    QLinearGradient gradient(0, -20, 0, 20);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return QBrush(gradient);
}

} // namespace

SignalFlowColours::SignalFlowColours()
    : blockBlue(QColor::fromHsv(217, 217, 166, 200))
    , blockBlueFaint(QColor::fromHsv(217, 217, 166, 100))
    , blockGreen(QColor::fromHsv(127, 217, 166, 200))
    , blockGreenFaint(QColor::fromHsv(127, 217, 166, 100))
    , blockRed(QColor::fromHsv(0, 217, 166, 200))
    , outline(QColor::fromHsv(37, 5, 240))
    , elementFill(QColor::fromHsv(37, 5, 160))
    , elementColours{QColor::fromHsv(37, 10, 60), QColor::fromHsv(37, 2, 2), QColor::fromHsv(37, 5, 5),
                     QColor::fromHsv(37, 10, 10)}
{
    // The focal point lies 70 above the centre, well inside the radius of 350, so the lightest
    // spot sits above the middle.
    QRadialGradient radial(QPointF(0, 0), 350, QPointF(0, -70));
    radial.setColorAt(0, QColor::fromHsv(37, 5, 250));
    radial.setColorAt(1, QColor::fromHsv(37, 5, 220));
    background = QBrush(radial);
    elementBrushes = {verticalGradient(QColor::fromHsv(37, 5, 230), QColor::fromHsv(37, 10, 220)),
                      verticalGradient(QColor(Qt::white), QColor::fromHsv(54, 5, 253)),
                      verticalGradient(QColor::fromHsv(37, 5, 240), QColor::fromHsv(37, 10, 230))};
}

// The routing colours are told apart only by position, so inserting one shifts those behind it.
// The first three are greens of alpha 100, 140 and 255, the next three oranges of the same alphas.
ControllerColours::ControllerColours()
    : channelColours{QColor(151, 149, 255), QColor(100, 100, 100), QColor(88, 176, 52), QColor(170, 170, 170)}
    , fadeKeyValues{{0.0, 1.0}, {0.7, 1.0}, {1.0, 0.0}}
    , routingColours{QColor(107, 193, 72, 100), QColor(107, 193, 72, 140), QColor(88, 176, 52),
                     QColor(255, 153, 109, 100), QColor(255, 153, 109, 140), QColor(255, 153, 109),
                     QColor(51, 51, 51), QColor(68, 68, 68), QColor(Qt::white), QColor(34, 34, 34),
                     QColor(107, 193, 72, 60)}
    , routingPen(QBrush(QColor(107, 193, 72)), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin)
{
}

const SharedWidgetColours &sharedWidgetColours()
{
    static const SharedWidgetColours colours;
    return colours;
}

const DesignerColours &designerColours()
{
    static const DesignerColours colours;
    return colours;
}

const SignalFlowColours &signalFlowColours()
{
    static const SignalFlowColours colours;
    return colours;
}

const ScenarioColours &scenarioColours()
{
    static const ScenarioColours colours;
    return colours;
}

const ControllerColours &controllerColours()
{
    static const ControllerColours colours;
    return colours;
}

} // namespace PxaGui
