#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "pxa/tree/tiaddr.h"

class AbstractTreeTableModel;
class EqGui;
class FixedRelativeColumnSizeTableView;
class QPushButton;

namespace Pxa {
class DPreset;
}

// The list of EQ elements of one channel: a plot of the EQ above a table of
// its elements and a button that adds one. The element model comes from the
// caller and is not owned.
class EqEditor : public QWidget
{
    Q_OBJECT

public:
    explicit EqEditor(QWidget *parent = nullptr);

    void setUp(Pxa::DPreset *preset, AbstractTreeTableModel *model, const QString &elementName,
               const Pxa::TIAddr &baseAddress, bool copyAllowed);
    // Lists the elements of another channel.
    void setBaseAddress(const Pxa::TIAddr &address);
    void setColumnProportions(const QList<double> &proportions);

    const Pxa::TIAddr &baseAddress() const { return m_baseAddress; }

public slots:
    void addElement();

private:
    void updateButtons();

    QPointer<Pxa::DPreset> m_preset;
    QPointer<AbstractTreeTableModel> m_model;
    Pxa::TIAddr m_baseAddress;
    QList<double> m_proportions;
    EqGui *m_plot;
    FixedRelativeColumnSizeTableView *m_table;
    QPushButton *m_addButton;
    QPushButton *m_copyButton;
};
