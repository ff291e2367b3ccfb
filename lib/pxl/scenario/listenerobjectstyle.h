#pragma once

#include <QColor>
#include <QIcon>

#include <memory>

namespace Pxl {

// What listener objects take from the windows' style: the border colours of
// their icons, the colour cycle that colours new objects and the icon of an
// averaging group. The windows install their own once at start-up; this base
// gives the style's built-in defaults and no group icon.
class ListenerObjectStyle
{
public:
    virtual ~ListenerObjectStyle();

    virtual QColor border() const;
    virtual QColor borderActive() const;
    // The i-th colour of the cycle: the base colour's hue advanced by i times
    // the hue distance (whole degrees), with the base's saturation and value.
    virtual QColor colourCycleColour(int i) const;
    virtual QIcon groupIcon() const;

    // The style the objects use; the base one until another is installed.
    static const ListenerObjectStyle &instance();
    // Null restores the base style.
    static void install(std::shared_ptr<const ListenerObjectStyle> style);

protected:
    static QColor cycleColour(const QColor &base, double hueDistance, int i);
};

} // namespace Pxl
