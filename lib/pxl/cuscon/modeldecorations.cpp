#include "pxl/cuscon/modeldecorations.h"

#include <QMetaMethod>
#include <QObject>

#include "pxl/libraries/rowaction.h"

namespace Pxl {
namespace Cus {

namespace {

std::shared_ptr<const ModelDecorations> &installed()
{
    static std::shared_ptr<const ModelDecorations> decorations = std::make_shared<ModelDecorations>();
    return decorations;
}

} // namespace

ModelDecorations::~ModelDecorations() = default;

QObject *ModelDecorations::createAction(const QString &text, const QString &iconName, bool separator) const
{
    auto *action = new RowAction;
    action->setText(text);
    action->setIcon(icon(iconName));
    action->setSeparator(separator);
    return action;
}

QColor ModelDecorations::semiAlertTextColour() const
{
    return QColor(Qt::darkYellow);
}

QColor ModelDecorations::alertTextColour() const
{
    return QColor(Qt::red);
}

const ModelDecorations &ModelDecorations::instance()
{
    return *installed();
}

void ModelDecorations::install(std::shared_ptr<const ModelDecorations> decorations)
{
    installed() = decorations ? std::move(decorations) : std::make_shared<ModelDecorations>();
}

QMetaObject::Connection onActionTriggered(QObject *action, QObject *context, std::function<void(bool)> fn)
{
    if (!action)
        return {};
    const int signal = action->metaObject()->indexOfSignal("triggered(bool)");
    if (signal < 0)
        return {};
    auto *relay = new detail::TriggerRelay(action, context, std::move(fn));
    const QMetaMethod slot = relay->metaObject()->method(relay->metaObject()->indexOfSlot("relay(bool)"));
    return QObject::connect(action, action->metaObject()->method(signal), relay, slot);
}

namespace detail {

TriggerRelay::TriggerRelay(QObject *action, QObject *context, std::function<void(bool)> fn)
    : QObject(action)
    , m_context(context)
    , m_fn(std::move(fn))
{
}

void TriggerRelay::relay(bool checked)
{
    if (m_context)
        m_fn(checked);
}

} // namespace detail

} // namespace Cus
} // namespace Pxl

