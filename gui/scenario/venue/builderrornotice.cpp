/*
 * Lays an error label over a canvas, centred vertically. setError() stores the text and shows or
 * hides the label; place() computes its geometry, then and again whenever the event filter sees
 * the canvas resized or shown.
 */
#include "scenario/venue/builderrornotice.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int kNoticeMargin = 10;

} // namespace

BuildErrorNotice::BuildErrorNotice(QWidget *canvas)
    : QLabel(canvas)
{
    setObjectName(QStringLiteral("buildErrorNotice"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // Markup characters in an error appear literally.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setMargin(6);
    // The objects beneath stay within reach of the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    if (canvas)
        canvas->installEventFilter(this);
}

void BuildErrorNotice::setError(const QString &error)
{
    m_error = error;
    if (error.isEmpty()) {
        clear();
        hide();
        return;
    }
    setText(tr("The sound field cannot be computed: %1").arg(error));
    // Placed after the text is set, since the height depends on how the text wraps.
    place();
    show();
    raise();
}

bool BuildErrorNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QLabel::eventFilter(watched, event);
}

void BuildErrorNotice::place()
{
    const QWidget *canvas = parentWidget();
    if (!canvas)
        return;
    const int width = std::max(0, canvas->width() - 2 * kNoticeMargin);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // A 40 px notice on a 200 px canvas starts at 80; one taller than the canvas starts at 0.
    setGeometry(kNoticeMargin, std::max(0, (canvas->height() - height) / 2), width, height);
}
