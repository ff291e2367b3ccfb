/*
 * Holds the one shared set of decorations the models read through instance(), created with the
 * base values on first use and replaced by install().
 */
#include "pxl/cuscon/modeldecorations.h"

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

// References obtained from instance() may dangle after this call, because the previous decorations
// are released here.
void ModelDecorations::install(std::shared_ptr<const ModelDecorations> decorations)
{
    installed() = decorations ? std::move(decorations) : std::make_shared<ModelDecorations>();
}

} // namespace Cus
} // namespace Pxl
