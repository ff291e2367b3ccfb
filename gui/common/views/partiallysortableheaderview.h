#pragma once

#include <QHeaderView>
#include <QVector>

// A horizontal header in which only the listed sections (logical indices) take
// mouse presses, moves and releases, so that only they sort or start a drag.
class PartiallySortableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit PartiallySortableHeaderView(const QVector<int> &sortableSections, QWidget *parent = nullptr);

    QVector<int> sortableSections() const { return m_sortable; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isOverSortableSection(const QMouseEvent *event) const;

    QVector<int> m_sortable;
};
