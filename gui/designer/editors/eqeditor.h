#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "pxa/tree/tiaddr.h"

class AbstractTreeTableModel;
class EqGui;
class QBoxLayout;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace Pxa {
class DPreset;
}

// The value at the address as bool (false when it does not convert) when the
// preset is set, the address is not empty and the preset holds it; otherwise
// the default.
bool presetBoolValue(const Pxa::DPreset *preset, const Pxa::TIAddr &address, bool defaultValue);

// The editor of one list of filter elements of a channel of the working
// preset: the EQ plot above a table of the elements, a button that adds an
// element and one that copies the elements to the channel's siblings. The
// table model comes from the caller; with a special filter the table (and the
// plot) shows only the elements whose "is-special" flag is set (1) or clear
// (2). The table's columns keep fixed proportions of its width.
class EqEditor : public QWidget
{
    Q_OBJECT

public:
    enum SpecialFilter { AllElements = 0, SpecialOnly = 1, NonSpecialOnly = 2 };

    explicit EqEditor(QWidget *parent = nullptr);
    ~EqEditor() override;

    // Neither the preset nor the model is owned.
    void setUp(Pxa::DPreset *preset, AbstractTreeTableModel *model, const QString &elementName,
               const Pxa::TIAddr &baseAddress, bool copyAllowed);
    void setBaseAddress(const Pxa::TIAddr &address);
    const Pxa::TIAddr &baseAddress() const { return m_baseAddress; }
    void setColumnProportions(const QList<double> &proportions);
    const QList<double> &columnProportions() const { return m_proportions; }
    void setSpecialFilter(int mode);
    int specialFilter() const { return m_specialFilter; }

    EqGui *plot() const { return m_plot; }
    QTableView *table() const { return m_table; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *copyButton() const { return m_copyButton; }

public slots:
    // Appends an element; under a special filter it gets the filter's flag, on
    // an output without a filter the output's "iirs-configurable" value.
    void addElement();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColumnProportions();
    void updateButtonStates();
    void updateSpecialColumn();
    void openCopyDialog();
    void showFailure(const QString &title, const QString &reason);

    QPointer<Pxa::DPreset> m_preset;
    QPointer<AbstractTreeTableModel> m_model;
    QSortFilterProxyModel *m_proxy = nullptr;
    int m_specialFilter = AllElements;
    QString m_elementName;
    Pxa::TIAddr m_baseAddress;
    QList<double> m_proportions;
    bool m_plotsModel = false;

    EqGui *m_plot = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QBoxLayout *m_buttonRow = nullptr;
};
