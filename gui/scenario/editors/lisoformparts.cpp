/*
 * Builds the widgets that editor forms have in common: labelled number boxes, headings and divider
 * lines. Each of these functions makes its widget a child of the given owner, so Qt's parent
 * ownership deletes it, and nothing is remembered between calls. addBox() also places its box in a
 * grid, while the headings and lines are handed back for the caller to place.
 */
#include "scenario/editors/lisoformparts.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "common/inputs/anglespinbox.h"
#include "common/utils/uiscaler.h"

namespace LisoFormParts {

QDoubleSpinBox *addBox(QWidget *owner, QGridLayout *grid, int row, int column, const BoxForm &form)
{
    auto *layout = new QHBoxLayout();
    layout->setSpacing(3);
    auto *label = new QLabel(form.label, owner);
    // The label's name derives from the box's: "xBox" gives "xBoxLabel".
    label->setObjectName(form.boxName + QStringLiteral("Label"));
    label->setToolTip(form.labelToolTip);
    QDoubleSpinBox *box = form.angle ? new AngleSpinBox(owner) : new QDoubleSpinBox(owner);
    box->setObjectName(form.boxName);
    box->setToolTip(form.boxToolTip);
    // QDoubleSpinBox rounds its limits to the decimals in force, so the decimals come first.
    box->setDecimals(form.decimals);
    box->setRange(form.minimum, form.maximum);
    box->setSingleStep(form.step);
    box->setSuffix(form.suffix);
    box->setKeyboardTracking(form.keyboardTracking);
    box->setFixedWidth(PxaGui::px(75));
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
    grid->addLayout(layout, row, column);
    return box;
}

QLabel *largeHeading(QWidget *owner, const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(objectName);
    // This is a copy, so the label changes at setFont() below. A 10 point font becomes 12 points.
    QFont font = label->font();
    // The style sheet may size the font in pixels: then it has no point size.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.2);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * 1.2));
    font.setBold(true);
    label->setFont(font);
    label->setProperty("ver4_style", QStringLiteral("heading"));
    return label;
}

// The text format stays automatic, so QLabel recognises tags such as <h3> by itself.
QLabel *richHeading(QWidget *owner, const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(objectName);
    label->setProperty("ver4_style", QStringLiteral("heading"));
    return label;
}

QWidget *sunkenLine(QWidget *owner, const QString &objectName)
{
    auto *line = new QFrame(owner);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void setThreeEqualColumns(QGridLayout *grid)
{
    grid->setContentsMargins(0, 0, 0, 0);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
}

} // namespace LisoFormParts
