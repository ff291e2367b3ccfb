/*
 * Hands out one shared, mutable style record, built on first call.
 */
#include "common/styleparams/styleconstants.h"

namespace PxaGui {

StyleConstants *StyleConstants::instance()
{
    static StyleConstants constants;
    return &constants;
}

} // namespace PxaGui
