/*
 * Declares a widget whose fields fall into two bindings, one to the whole device and one to its
 * first component. All of them change together in setObject, so the device, the proxy and the
 * connectors' targets stay in step.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "pxl/scenario/riggabledeviceobject.h"

class CautiousComboBox;
class CautiousDoubleSpinBox;
class WidgetModelConnector;

// The component of a single speaker (or of a group of single speakers): its
// tilt, type and filter setting, and the weight of the system.
class SingleSpeakerEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SingleSpeakerEditor(QWidget *parent = nullptr);
    ~SingleSpeakerEditor() override;

    // An object of another type counts as null and unbinds the editor.
    void setObject(QObject *object);
    Pxl::RiggableDeviceObject *object() const { return m_object; }
    void fillComponentTypes();

    CautiousComboBox *componentTypeBox() const { return m_componentType; }
    CautiousComboBox *filterSettingBox() const { return m_filterSetting; }
    CautiousDoubleSpinBox *weightBox() const { return m_weight; }
    CautiousDoubleSpinBox *tiltBox() const { return m_tilt; }
    WidgetModelConnector *objectConnector() const { return m_objectConnector; }
    WidgetModelConnector *componentConnector() const { return m_componentConnector; }

private:
    CautiousComboBox *m_componentType = nullptr;
    CautiousComboBox *m_filterSetting = nullptr;
    CautiousDoubleSpinBox *m_weight = nullptr;
    CautiousDoubleSpinBox *m_tilt = nullptr;
    QPointer<Pxl::RiggableDeviceObject> m_object;
    // Owned here and replaced with each new device; null without a device or when the device has
    // no components.
    std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> m_proxy;
    // The two connectors are separate because their keys are resolved against different objects
    // and prefixes.
    WidgetModelConnector *m_objectConnector = nullptr;
    WidgetModelConnector *m_componentConnector = nullptr;
};
