#include "common/plots/eqresponse.h"

#include "common/plots/plotscales.h"
#include "pxa/dsp/filter.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"

#include <cmath>
#include <limits>

const std::vector<double> &eqFrequencyGrid()
{
    static const std::vector<double> grid = logSpacedFrequencies(1000, 20.0, 20000.0);
    return grid;
}

void multiplyByFilterResponse(ComplexResponse &response, const Pxa::Filter &filter,
                              const std::vector<double> &frequencies)
{
    const size_t n = std::min(response.size(), frequencies.size());
    for (size_t k = 0; k < n; ++k)
        response[k] *= filter.response(2.0 * M_PI * frequencies[k]);
}

std::vector<double> mapResponse(const ComplexResponse &response,
                                const std::function<double(const std::complex<double> &)> &function)
{
    std::vector<double> result;
    result.reserve(response.size());
    for (const std::complex<double> &h : response)
        result.push_back(function(h));
    return result;
}

double responseToDb(const std::complex<double> &h)
{
    const double db = 10.0 * std::log10(std::max(std::norm(h), std::numeric_limits<double>::min()));
    return std::abs(db) <= 1e-6 ? 0.0 : db;
}

void applyActiveFilterNodes(ComplexResponse &response, const std::vector<double> &frequencies,
                            const QList<Pxa::TreeItem *> &nodes, double sampleRate)
{
    for (const Pxa::TreeItem *node : nodes) {
        if (!node->childValue(QStringLiteral("active")).toBool())
            continue;
        const std::unique_ptr<Pxa::Filter> filter = Pxa::filterFromTreeItem(node, sampleRate);
        multiplyByFilterResponse(response, *filter, frequencies);
    }
}
