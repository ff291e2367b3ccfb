#pragma once

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QPointer>

class EqBandPlot;
class QActionGroup;
class QMenu;

namespace PxaGui {
struct StyleConstants;
}

// The numbered marker of one EQ band on the plot canvas. Its hot spot, the
// centre of its icon, lies on the band's frequency and (displayed) gain. It asks
// the plot only where a band lies; what the user does with it (hovering it,
// choosing a type, opening its menu) it signals.
class EqMarker : public QLabel
{
    Q_OBJECT

public:
    EqMarker(int row, const EqBandPlot *plot, QWidget *canvas);

    int row() const { return m_row; }
    int typeId() const { return m_type; }
    void setTypeId(int type);

    // The frequency (whole Hz) and gain (one decimal, the pass and allpass types'
    // fixed values) under the hot spot.
    double frequency() const;
    double gain() const;
    void setPosition(double frequency, double gain);
    // The canvas point under the hot spot.
    QPoint position() const { return pos() + hotSpot(); }
    void moveHotSpotTo(const QPoint &canvasPoint);
    QPoint hotSpot() const;

    bool isHovered() const { return m_hovered; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isGrabbed() const { return m_grabbed; }
    void setGrabbed(bool grabbed);

    void setBandAction(QAction *action) { m_bandAction = action; }
    QAction *bandAction() const { return m_bandAction; }
    QActionGroup *typeActions() const { return m_typeActions; }
    // The context menu: the band action, a separator and the 11 type actions.
    QMenu *createContextMenu(QWidget *parent);

    void updateAppearance();

signals:
    // The mouse entered (true) or left (false) the marker.
    void hoverChanged(bool hovered);
    // A type action of the context menu was chosen for the band.
    void typeChosen(int row, int type);
    // The context menu is about to be built (the band action is brought up to date).
    void contextMenuRequested();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int m_row;
    int m_type = 9;
    bool m_hovered = false;
    bool m_highlighted = false;
    bool m_grabbed = false;
    const EqBandPlot *m_plot;
    QActionGroup *m_typeActions;
    QPointer<QAction> m_bandAction;
    QIcon m_icon;
    PxaGui::StyleConstants *m_constants;
};
