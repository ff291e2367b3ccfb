#pragma once

#include <functional>

#include "common/plots/stylableplotpicker.h"

// The top view's picker: its readout shows the cursor's position unless a
// loudspeaker system or listener position is hovered, and its mouse patterns
// ignore Shift (which holds the select mode) so that the select mode draws its
// rubber band with the plain left button.
class TopViewPicker : public StylablePlotPicker
{
    Q_OBJECT
public:
    TopViewPicker(QWidget *canvas, std::function<bool()> hidesReadout);

    QString trackerString(const QPointF &position) const override;

protected:
    bool mouseMatch(const MousePattern &pattern, const QMouseEvent *event) const override;

private:
    std::function<bool()> m_hidesReadout;
};
