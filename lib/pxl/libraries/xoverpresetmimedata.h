#pragma once

#include <QMimeData>
#include <QSharedPointer>
#include <QVector>

namespace Pxa {
class Device;
} // namespace Pxa

namespace Pxl {

class AbstractPresetDb;

// Crossover presets dragged or copied out of a preset store: the store (kept
// alive while the payload exists) and the store rows in selection order.
class XoverPresetMimeData : public QMimeData
{
    Q_OBJECT
public:
    XoverPresetMimeData(const QSharedPointer<AbstractPresetDb> &store, const QVector<int> &rows);
    ~XoverPresetMimeData() override;

    QSharedPointer<AbstractPresetDb> store() const { return m_store; }
    const QVector<int> &rows() const { return m_rows; }

    // Whether the presets fit the device: its type id equals the store's
    // device type id (0 for a store without project settings).
    bool acceptsDevice(const Pxa::Device *device) const;

private:
    QSharedPointer<AbstractPresetDb> m_store;
    QVector<int> m_rows;
};

} // namespace Pxl
