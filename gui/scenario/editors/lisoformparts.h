#pragma once

#include <QString>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QWidget;

// The parts the forms of the listener object editor and its pages share.
namespace LisoFormParts {

struct BoxForm
{
    QString label;
    QString labelToolTip;
    QString boxName;
    QString boxToolTip;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.1;
    int decimals = 2;
    QString suffix = QStringLiteral(" m");
    bool keyboardTracking = true;
    // A direction: typed angles are taken modulo 360.
    bool angle = false;
};

// A double spin box of 75 scaled pixels with its label before it, in a
// horizontal layout of spacing 3 placed in the grid's cell.
QDoubleSpinBox *addBox(QWidget *owner, QGridLayout *grid, int row, int column, const BoxForm &form);
// A heading in a larger bold font ("ver4_style" = "heading").
QLabel *largeHeading(QWidget *owner, const QString &objectName, const QString &text);
// A heading in rich text ("ver4_style" = "heading").
QLabel *richHeading(QWidget *owner, const QString &objectName, const QString &text);
// A sunken horizontal line.
QWidget *sunkenLine(QWidget *owner, const QString &objectName);
// Three columns of equal stretch, no margins.
void setThreeEqualColumns(QGridLayout *grid);

} // namespace LisoFormParts
