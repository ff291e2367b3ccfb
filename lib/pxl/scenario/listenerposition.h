#pragma once

#include <QFutureWatcher>
#include <QIcon>
#include <QTimer>

#include "pxl/scenario/listenerobject.h"

namespace Pxl {

// One listener position with its total sound pressure level, asked of the
// simulation 10 ms after the last change of its position or of the audio
// system (the key "calc.spl_total"; the lowest double while none is known).
class ListenerPosition : public ListenerObject
{
    Q_OBJECT
public:
    ListenerPosition(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerPosition() override;

    float directionAngle();
    // The value "calc.spl_total" reads while no level is known.
    static double noLevel();

    QVector<WeightedPoint> weightedPoints(double density) override;
    QVector<QSqlRecord> geometryRecords() override { return {}; }
    QRectF boundingRect() override;
    QIcon icon() override;

    // The map pin of a position, 23 x 32.
    static QPixmap pinPixmap(const QColor &border, const QColor &fill);

public slots:
    // Drops the known level (announced when there was one) and any running
    // computation, and asks again 10 ms later.
    void invalidateSpl();

protected:
    void beforeValueSet(const QString &key, const QVariant &value) override;
    void afterValueSet(const QString &key, const QVariant &value) override;
    QVariant calcValue(const QString &name) override;

private:
    void startSplComputation();
    void onSplComputed();

    QIcon m_cachedIcon;
    QColor m_iconColour;
    bool m_iconValid = false;
    QTimer m_splTimer;
    QFutureWatcher<double> m_splWatcher;
    double m_splTotal = 0.0;
    bool m_splValid = false;
};

} // namespace Pxl
