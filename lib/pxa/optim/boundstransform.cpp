#include "pxa/optim/boundstransform.h"

#include "pxa/optim/optimerrors.h"

#include <cmath>
#include <limits>

namespace Pxa {

namespace {

constexpr double boundsEpsilon = 2.220446049250313e-16;

void checkKindsFit(const arma::vec &v, const std::vector<int> &kinds, const arma::vec &lower,
                   const arma::vec &upper)
{
    const arma::uword n = v.n_elem;
    if (kinds.size() != n)
        throw OptimizerSettingsRefused(
            QStringLiteral("%1 bounds kinds for %2 parameters").arg(kinds.size()).arg(n));
    for (arma::uword i = 0; i < n; ++i) {
        const int kind = kinds[i];
        if (kind < NoBound || kind > BothBounds)
            throw OptimizerSettingsRefused(QStringLiteral("Unknown bounds kind %1").arg(kind));
        if ((kind == LowerBoundOnly || kind == BothBounds) && i >= lower.n_elem)
            throw OptimizerSettingsRefused(QStringLiteral("No lower bound for parameter %1").arg(i));
        if ((kind == UpperBoundOnly || kind == BothBounds) && i >= upper.n_elem)
            throw OptimizerSettingsRefused(QStringLiteral("No upper bound for parameter %1").arg(i));
    }
}

} // namespace

std::vector<int> boundsKinds(bool bounded, int n, const arma::vec &lower, const arma::vec &upper)
{
    const size_t count = n > 0 ? size_t(n) : 0u;
    std::vector<int> kinds(count, NoBound);
    if (!bounded)
        return kinds;
    if (lower.n_elem < count || upper.n_elem < count)
        throw OptimizerSettingsRefused(QStringLiteral("The bounds hold %1 lower and %2 upper values for %3 parameters")
                                           .arg(lower.n_elem)
                                           .arg(upper.n_elem)
                                           .arg(n));
    for (size_t i = 0; i < count; ++i) {
        const bool hasLower = std::isfinite(lower[i]);
        const bool hasUpper = std::isfinite(upper[i]);
        if (hasLower && hasUpper)
            kinds[i] = BothBounds;
        else if (hasLower)
            kinds[i] = LowerBoundOnly;
        else if (hasUpper)
            kinds[i] = UpperBoundOnly;
    }
    return kinds;
}

arma::vec toUnbounded(const arma::vec &x, const std::vector<int> &kinds, const arma::vec &lower,
                      const arma::vec &upper)
{
    checkKindsFit(x, kinds, lower, upper);
    arma::vec z(x.n_elem);
    for (arma::uword i = 0; i < x.n_elem; ++i) {
        switch (kinds[i]) {
        case LowerBoundOnly:
            z[i] = std::log(x[i] - lower[i] + boundsEpsilon);
            break;
        case UpperBoundOnly:
            z[i] = -std::log(upper[i] - x[i] + boundsEpsilon);
            break;
        case BothBounds:
            z[i] = std::log(x[i] - lower[i] + boundsEpsilon) - std::log(upper[i] - x[i] + boundsEpsilon);
            break;
        default:
            z[i] = x[i];
            break;
        }
    }
    return z;
}

arma::vec fromUnbounded(const arma::vec &z, const std::vector<int> &kinds, const arma::vec &lower,
                        const arma::vec &upper)
{
    checkKindsFit(z, kinds, lower, upper);
    arma::vec x(z.n_elem);
    for (arma::uword i = 0; i < z.n_elem; ++i) {
        const double y = z[i];
        switch (kinds[i]) {
        // The open side is open: +inf (lower bound only) and -inf (upper
        // bound only) stay infinite; -inf and +inf reach the bound.
        case LowerBoundOnly:
            x[i] = std::isnan(y) ? lower[i] + boundsEpsilon : lower[i] + boundsEpsilon + std::exp(y);
            break;
        case UpperBoundOnly:
            x[i] = std::isnan(y) ? upper[i] - boundsEpsilon : upper[i] - boundsEpsilon - std::exp(-y);
            break;
        case BothBounds: {
            const double l = lower[i];
            const double u = upper[i];
            if (std::isnan(y)) {
                x[i] = (l + u) / 2.0;
            } else if (y == -std::numeric_limits<double>::infinity()) {
                x[i] = l + boundsEpsilon;
            } else if (y == std::numeric_limits<double>::infinity()) {
                x[i] = u - boundsEpsilon;
            } else {
                const double e = std::exp(y);
                const double v = (l + boundsEpsilon + (u - boundsEpsilon) * e) / (e + 1.0);
                x[i] = std::isfinite(v) ? v : u - boundsEpsilon;
            }
            break;
        }
        default:
            x[i] = y;
            break;
        }
    }
    return x;
}

} // namespace Pxa
