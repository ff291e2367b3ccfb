/*
 * Supplies the colours and the group icon that listener objects are drawn with, read from one
 * style shared by the whole process. A style handed to install() is held by a shared pointer in a
 * function-local static, and instance() answers it or a plain base object. The colour cycle
 * derives its colours by turning the hue of a base colour.
 */
#include "pxl/scenario/listenerobjectstyle.h"

#include <algorithm>
#include <cmath>

namespace Pxl {

namespace {

std::shared_ptr<const ListenerObjectStyle> &installedListenerStyle()
{
    static std::shared_ptr<const ListenerObjectStyle> style;
    return style;
}

} // namespace

ListenerObjectStyle::~ListenerObjectStyle() = default;

QColor ListenerObjectStyle::border() const
{
    return QColor(Qt::lightGray);
}

QColor ListenerObjectStyle::borderActive() const
{
    return QColor(Qt::white);
}

QColor ListenerObjectStyle::colourCycleColour(int i) const
{
    return cycleColour(QColor(Qt::yellow), 97.5, i);
}

QIcon ListenerObjectStyle::groupIcon() const
{
    return QIcon();
}

QColor ListenerObjectStyle::cycleColour(const QColor &base, double hueDistance, int i)
{
    // A grey base has hue -1 in Qt, which is raised to 0 here.
    const int start = std::max(0, base.hsvHue());
    // Yellow has hue 60, so i = 4 gives 60 + 390 = 450, which wraps to 90. With i = -1 the
    // remainder is -37, and the added 360 below makes it 323.
    const int hue = int((start + qint64(std::trunc(i * hueDistance))) % 360);
    return QColor::fromHsv((hue + 360) % 360, base.hsvSaturation(), base.value(), 255);
}

const ListenerObjectStyle &ListenerObjectStyle::instance()
{
    static const ListenerObjectStyle plain;
    const std::shared_ptr<const ListenerObjectStyle> &installed = installedListenerStyle();
    return installed ? *installed : plain;
}

void ListenerObjectStyle::install(std::shared_ptr<const ListenerObjectStyle> style)
{
    installedListenerStyle() = std::move(style);
}

} // namespace Pxl
