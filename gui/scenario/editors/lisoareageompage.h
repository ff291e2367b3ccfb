#pragma once

#include <QWidget>

class QGridLayout;
class WidgetModelConnector;

namespace Pxl {
class ListenerObject;
}

// What the four pages of an audience area's dimensions share: a grid of
// boxes bound to the area's keys through one connector.
class LisoAreaGeomPage : public QWidget
{
    Q_OBJECT
public:
    explicit LisoAreaGeomPage(QWidget *parent = nullptr);

    // Binds the area (null allowed: the boxes keep their last values and
    // reach no object) and shows its values.
    void setObject(Pxl::ListenerObject *object);
    Pxl::ListenerObject *object() const;
    WidgetModelConnector *connector() const { return m_connector; }

protected:
    // Puts the bound object's values into the boxes.
    virtual void showValues();

    QGridLayout *m_gridLayout;
    WidgetModelConnector *m_connector;
};
