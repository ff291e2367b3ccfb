/*
 * Leaves the binding to the connector, from which object() also reads the area back, so the page
 * holds no second pointer that could differ. showValues() runs after the new object is set and is
 * virtual, letting a page prepare its boxes.
 */
#include "scenario/editors/lisoareageompage.h"

#include <QGridLayout>

#include "pxl/scenario/listenerobject.h"
#include "scenario/editors/widgetmodelconnector.h"

LisoAreaGeomPage::LisoAreaGeomPage(QWidget *parent)
    : QWidget(parent)
    , m_gridLayout(new QGridLayout(this))
    , m_connector(new WidgetModelConnector(this))
{
    setWindowTitle(tr("Form"));
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
}

void LisoAreaGeomPage::setObject(Pxl::ListenerObject *object)
{
    m_connector->setObject(object, QString());
    if (object)
        showValues();
}

void LisoAreaGeomPage::showValues()
{
    m_connector->updateWidgets();
}

Pxl::ListenerObject *LisoAreaGeomPage::object() const
{
    return qobject_cast<Pxl::ListenerObject *>(m_connector->object());
}
