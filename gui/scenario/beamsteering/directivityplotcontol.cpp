/*
 * Builds the row of input widgets and turns their edits into three signals without arguments. A
 * listener therefore reads the values back through normalisation(), axisAngle(), centre() and
 * radius(). In the other direction setGeometry() writes to the boxes with their signals blocked,
 * so values pushed in by the plot do not return as edits.
 */
#include "scenario/beamsteering/directivityplotcontol.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "common/styleparams/globalstyleparams.h"
#include "scenario/views/scenariologcategories.h"

namespace {

QDoubleSpinBox *geometryBox(int decimals, double minimum, double maximum, double value, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setDecimals(decimals);
    box->setSuffix(QStringLiteral(" m"));
    // The range has to be set before the value: a new QDoubleSpinBox ends at 99.99 and would clamp
    // a radius of 1000.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A typed number is reported only on Enter or loss of focus; otherwise typing 250 would make
    // the plot evaluate the array for 2, 25 and 250.
    box->setKeyboardTracking(false);
    return box;
}

QString vec3Text(const Pxa::Point &p)
{
    return QString::asprintf("(%f, %f, %f)", p.x, p.y, p.z);
}

} // namespace

DirectivityPlotContol::DirectivityPlotContol(QWidget *parent) : PlotControl(parent)
{
    setObjectName(QStringLiteral("DirectivityPlotContol"));
    m_normalisation = new QComboBox(this);
    m_normalisation->setObjectName(QStringLiteral("normalisationBox"));
    // The item order carries meaning: normalisation() returns the index, and DirectivityData takes
    // 0 as Axis.
    m_normalisation->addItems({tr("Axis"), tr("Maximum")});
    m_normalisation->setCurrentIndex(0);

    m_axisAngle = new QDoubleSpinBox(this);
    m_axisAngle->setObjectName(QStringLiteral("axisAngleBox"));
    m_axisAngle->setSuffix(QStringLiteral("°"));
    m_axisAngle->setDecimals(1);
    m_axisAngle->setRange(-90.0, 90.0);
    m_axisAngle->setValue(0.0);

    m_centreX = geometryBox(2, -99.99, 99.99, 0.0, this);
    m_centreX->setObjectName(QStringLiteral("centreXBox"));
    m_centreZ = geometryBox(2, -99.99, 99.99, 0.0, this);
    m_centreZ->setObjectName(QStringLiteral("centreZBox"));
    m_radius = geometryBox(0, 1.0, 1000.0, 1000.0, this);
    m_radius->setObjectName(QStringLiteral("radiusBox"));
    // The step follows the size of the value: one step down from 500 m gives 490 m, and from 50 m
    // it gives 49 m.
    m_radius->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);

    m_reset = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("recycle32"), false, QString()));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(tr("Normalise to"), this));
    layout->addWidget(m_normalisation);
    layout->addWidget(m_axisAngle);
    layout->addSpacing(10);
    auto *xLabel = new QLabel(tr("Centre: x="), this);
    xLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    layout->addWidget(xLabel);
    layout->addWidget(m_centreX);
    auto *zLabel = new QLabel(tr("z="), this);
    zLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    layout->addWidget(zLabel);
    layout->addWidget(m_centreZ);
    layout->addWidget(new QLabel(tr("Radius:"), this));
    layout->addWidget(m_radius);
    layout->addSpacing(5);
    layout->addWidget(m_reset);

    // Connected once every value is set, so that building emits nothing.
    connect(m_axisAngle, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DirectivityPlotContol::normalizationChanged);
    connect(m_normalisation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DirectivityPlotContol::onNormalisationBoxChanged);
    for (QDoubleSpinBox *box : {m_radius, m_centreX, m_centreZ})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &DirectivityPlotContol::geometryChanged);
    connect(m_reset, &QPushButton::clicked, this, &DirectivityPlotContol::resetGeometryRequested);
}

int DirectivityPlotContol::normalisation() const
{
    return m_normalisation->currentIndex();
}

double DirectivityPlotContol::axisAngle() const
{
    return m_axisAngle->value();
}

Pxa::Point DirectivityPlotContol::centre() const
{
    return Pxa::Point{m_centreX->value(), 0.0, m_centreZ->value()};
}

double DirectivityPlotContol::radius() const
{
    return m_radius->value();
}

void DirectivityPlotContol::setGeometry(const Pxa::Point &centre, double radius)
{
    // The text has six decimals, so a y of 1e-9 sets off the warning yet is logged as 0.000000.
    if (std::abs(centre.y) > 1e-12)
        qCWarning(lcScenarioViews).noquote()
            << QStringLiteral("Rotation centre with unexpected y-coord: \"%1\"").arg(vec3Text(centre));
    // Without the blockers the three setValue() calls could emit geometryChanged up to three
    // times, the earlier ones with a half-updated geometry. The boxes also round and clamp: a
    // centre x of 1.234 is shown, and read back by centre(), as 1.23.
    const QSignalBlocker x(m_centreX);
    const QSignalBlocker z(m_centreZ);
    const QSignalBlocker r(m_radius);
    m_centreX->setValue(centre.x);
    m_centreZ->setValue(centre.z);
    m_radius->setValue(radius);
}

void DirectivityPlotContol::onNormalisationBoxChanged(int index)
{
    // The hidden box keeps its angle, so a return to Axis uses the same one as before.
    m_axisAngle->setVisible(index == 0);
    emit normalizationChanged();
}
