#pragma once

#include <QPointer>
#include <QWidget>

class ListenerAverageMemberModel;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace PxaGui {
class PiePlot;
}

namespace Pxl {
class ListenerAverage;
class ListenerObject;
class ListenerObjectsModel;
} // namespace Pxl

// The page of the listener object editor for an averaging group: its members
// with their weights, a button that adds a member, two presets that fill the
// group (all audience areas by surface, all positions equally) and a pie
// chart of the weights.
class LisoAveragePage : public QWidget
{
    Q_OBJECT
public:
    explicit LisoAveragePage(QWidget *parent = nullptr);

    // Anything but an averaging group counts as none.
    void setObject(Pxl::ListenerObject *object);
    Pxl::ListenerAverage *average() const;
    ListenerAverageMemberModel *memberModel() const { return m_memberModel; }

private:
    void updatePie();
    void updatePresetButtons();

    QVBoxLayout *m_verticalLayout;
    QVBoxLayout *m_verticalLayout2;
    QTableView *m_membersTable;
    QPushButton *m_addButton;
    PxaGui::PiePlot *m_piePlot;
    QHBoxLayout *m_horizontalLayout2;
    QPushButton *m_allAreasButton;
    QPushButton *m_allPosButton;

    ListenerAverageMemberModel *m_memberModel;
    QPointer<Pxl::ListenerAverage> m_average;
    QPointer<Pxl::ListenerObjectsModel> m_listenerModel;
};
