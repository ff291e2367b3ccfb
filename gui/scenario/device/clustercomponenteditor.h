#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>

#include "pxl/scenario/riggabledeviceobject.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class WidgetModelConnector;

// The components of a loudspeaker system (or of the members of a speaker
// group): the tilt (the mount angle of the first component) while it means
// something, the computed weight, and one row per component with its type,
// its filter setting (when the type has a choice) and its gain.
class ClusterComponentEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ClusterComponentEditor(QWidget *parent = nullptr);
    ~ClusterComponentEditor() override;

    // A riggable device object, or null. Setting the same object again
    // rebuilds the rows.
    void setObject(QObject *object);
    Pxl::RiggableDeviceObject *object() const { return m_object; }

    int rowCount() const { return m_rows.size(); }
    // The widgets of a row; null past the rows.
    QWidget *rowWidget(int row) const;
    QLineEdit *rowTypeEdit(int row) const;
    QComboBox *rowFilterBox(int row) const;
    QDoubleSpinBox *rowGainBox(int row) const;
    QDoubleSpinBox *tiltBox() const { return m_tilt; }
    QDoubleSpinBox *weightBox() const { return m_weight; }
    bool isTiltShown() const;

private:
    struct Row
    {
        std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> proxy;
        WidgetModelConnector *connector = nullptr;
        QWidget *widget = nullptr;
        QLineEdit *type = nullptr;
        QComboBox *filter = nullptr;
        QDoubleSpinBox *gain = nullptr;
    };

    void onObjectChanged(const QString &key);
    void rebuildRows();
    void clearRows();
    void appendRow(int index);

    QPointer<Pxl::RiggableDeviceObject> m_object;
    WidgetModelConnector *m_connector;
    QDoubleSpinBox *m_tilt;
    QDoubleSpinBox *m_weight;
    QLabel *m_tiltLabel;
    QVBoxLayout *m_rowsLayout;
    QVector<Row *> m_rows;
    // The connector the tilt box is bound to (the first row's).
    QPointer<WidgetModelConnector> m_tiltConnector;
};
