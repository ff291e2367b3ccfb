#pragma once

#include <QTableView>
#include <QVector>

// A table view whose columns keep fixed fractions of the viewport's width; the
// last column takes what the others leave.
class FixedRelativeColumnSizeTableView : public QTableView
{
    Q_OBJECT

public:
    explicit FixedRelativeColumnSizeTableView(QWidget *parent = nullptr);

    // One fraction per column; the last one is not used.
    void setRelativeColumnSizes(const QVector<double> &sizes);
    QVector<double> relativeColumnSizes() const { return m_relativeSizes; }
    void applyRelativeColumnSizes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<double> m_relativeSizes;
};
