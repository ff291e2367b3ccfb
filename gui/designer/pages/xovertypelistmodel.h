#pragma once

#include <QStringListModel>

// The crossover types of "device"/"xover-type", by code: 0 "Off", 1 "FIR (no
// speaker compensation)", 2 "FIR (with speaker compensation)", 3 "IIR", 4
// "Custom". While not all types are selectable, "Off" and "IIR" are disabled.
class XoverTypeListModel : public QStringListModel
{
    Q_OBJECT

public:
    enum Type { Off = 0, FirWithoutCompensation = 1, FirWithCompensation = 2, Iir = 3, Custom = 4 };

    explicit XoverTypeListModel(QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void setAllTypesSelectable(bool selectable);
    bool allTypesSelectable() const { return m_allTypesSelectable; }

private:
    bool m_allTypesSelectable = true;
};
