#include "common/containers/keptopacityeffect.h"

#include <QPaintDevice>
#include <QPainter>

KeptOpacityEffect::KeptOpacityEffect(QObject *parent) : QGraphicsOpacityEffect(parent) {}

void KeptOpacityEffect::draw(QPainter *painter)
{
    m_used = false;
    // A mask, a pixmap source, or no opacity to apply: as the base class.
    if (opacityMask().style() != Qt::NoBrush || sourceIsPixmap() || qFuzzyIsNull(opacity()) ||
        qFuzzyIsNull(opacity() - 1.0)) {
        m_kept = QPixmap();
        QGraphicsOpacityEffect::draw(painter);
        return;
    }
    const QTransform transform = painter->worldTransform();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Qt shares the source's pixmap with its cache until the source asks to
    // be repainted: a pixmap held here alone is out of date.
    const bool keep = !m_kept.isNull() && !m_kept.isDetached() && transform == m_transform && ratio == m_ratio;
    if (!keep) {
        m_kept = sourcePixmap(Qt::DeviceCoordinates, &m_offset, QGraphicsEffect::NoPad);
        m_transform = transform;
        m_ratio = ratio;
        if (m_kept.isNull())
            return;
    }
    m_used = keep;
    painter->save();
    painter->setOpacity(opacity());
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(m_offset, m_kept);
    painter->restore();
}

void KeptOpacityEffect::sourceChanged(ChangeFlags flags)
{
    m_kept = QPixmap();
    QGraphicsOpacityEffect::sourceChanged(flags);
}
