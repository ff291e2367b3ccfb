#pragma once

#include <QTableView>
#include <QVector>

// A table view whose columns keep fixed fractions of the viewport's width; the
// last column takes what the others leave. A column may ask for a least width
// (a button that must show its text, a title): it gets it, and the columns
// above their own least width give up the difference in proportion to their
// widths.
class FixedRelativeColumnSizeTableView : public QTableView
{
    Q_OBJECT

public:
    explicit FixedRelativeColumnSizeTableView(QWidget *parent = nullptr);

    // One fraction per column; the last one is not used.
    void setRelativeColumnSizes(const QVector<double> &sizes);
    QVector<double> relativeColumnSizes() const { return m_relativeSizes; }
    void applyRelativeColumnSizes();
    // Raises the column's least width to at least width (it never shrinks).
    void requireColumnWidth(int column, int width);
    int requiredColumnWidth(int column) const { return m_minimumWidths.value(column); }
    // Each column at least as wide as the header draws its title, and the
    // view at least as wide as these columns together.
    void keepHeaderTitlesWhole();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int leastWidth(int column) const;

    QVector<double> m_relativeSizes;
    QVector<int> m_minimumWidths;
    bool m_headerTitlesWhole = false;
};
