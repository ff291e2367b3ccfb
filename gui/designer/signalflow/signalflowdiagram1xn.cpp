/*
 * Lays out one input and its outputs as a grid of blocks and joins them with curves. The input and
 * its EQ stand left of the origin, and each output gets a row of four blocks to the right. The
 * rows are remembered while they are built, so that the second loop can connect their blocks in
 * signal order.
 */
#include "designer/signalflow/signalflowdiagram1xn.h"

#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QRectF>

#include "designer/signalflow/invisiblesignalflowgroup.h"
#include "designer/signalflow/signalflowelement.h"
#include "pxl/core/curvestyles.h"

void SignalFlowDiagram1xn::build(int inputNumber, const QList<int> &outputs, const QString &inputName)
{
    using SignalFlow::ComponentId;
    m_input = inputNumber;
    m_outputs = outputs;
    // Columns and rows one frame apart with a gap for the connections.
    const QRectF frame = SignalFlowElement::frameRect();
    // Both distances follow the frame, whose size depends on the application font: a frame 100
    // wide gives columns 120 apart.
    const double column = frame.width() + 20;
    const double rowPitch = frame.height() + 15;
    SignalFlowElement *input = addElement(QStringLiteral("Input\n%1").arg(inputName), QPointF(-2 * column, 0),
                                          ComponentId{ComponentId::Input, 0});
    SignalFlowElement *eq = addElement(QStringLiteral("Master/Room EQ"), QPointF(-column, 0),
                                       ComponentId{ComponentId::MasterRoomEq, inputNumber});
    const QPixmap speakerSymbol(QStringLiteral("://resources/mono/speaker32.png"));

    const int n = outputs.size();
    struct Row
    {
        SignalFlowElement *crossover;
        SignalFlowElement *channel;
        SignalFlowElement *limiter;
        SignalFlowElement *speaker;
    };
    QList<Row> rows;
    for (int r = 0; r < n; ++r) {
        const int e = outputs.at(r);
        // Centres the rows on y = 0: four outputs lie at -1.5, -0.5, 0.5 and 1.5 row pitches, and
        // a single one lies level with the input.
        const double y = (r - (n - 1) * 0.5) * rowPitch;
        Row row;
        row.crossover = addElement(QStringLiteral("Crossover"), QPointF(0, y), ComponentId{ComponentId::Crossover, e});
        // Channel and speaker blocks form one group under the speaker's id, so a click on either
        // activates the speaker component. The channel block keeps its own ChannelEq id for
        // lookups and enabling. The limiter between them stays independent.
        InvisibleSignalFlowGroup *group = addGroup(ComponentId{ComponentId::Speaker, e});
        row.channel = addGroupedElement(QStringLiteral("Channel\nEQ + Delay"), QPointF(column, y), group,
                                        ComponentId{ComponentId::ChannelEq, e});
        row.limiter = addElement(QStringLiteral("Limiter"), QPointF(2 * column, y), ComponentId{ComponentId::Limiter, e});
        // Output numbers count from 0, the label from 1: output 0 reads "Speaker 1".
        row.speaker = addGroupedElement(QStringLiteral("Speaker %1").arg(e + 1), QPointF(3 * column, y), group,
                                        ComponentId{ComponentId::Speaker, e});
        QPicture picture;
        {
            // The inner scope ends the painter before the picture is used.
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, speakerSymbol);
        }
        // The block centres the picture by this rectangle.
        picture.setBoundingRect(QRect(QPoint(0, 0), speakerSymbol.size()));
        row.speaker->setPicture(picture);
        rows.append(row);
    }

    addConnection(input, eq, Pxl::penForCurve(Pxl::FullCurveId(Pxl::FullCurveId::Net, Pxl::FullCurveId::InputSide, 0)));
    for (int r = 0; r < rows.size(); ++r) {
        // The pen is chosen by row, not by output number: outputs 4 and 5 get the pens of output
        // curves 0 and 1.
        const QPen pen = Pxl::penForCurve(Pxl::FullCurveId(Pxl::FullCurveId::Net, Pxl::FullCurveId::OutputSide, r));
        addConnection(eq, rows[r].crossover, pen);
        addConnection(rows[r].crossover, rows[r].channel, pen);
        addConnection(rows[r].channel, rows[r].limiter, pen);
        addConnection(rows[r].limiter, rows[r].speaker, pen);
    }
}
