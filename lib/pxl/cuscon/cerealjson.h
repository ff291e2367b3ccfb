#pragma once

// The one place that includes cereal: its JSON archives (over RapidJSON, whose
// assertions cereal turns into cereal::RapidJSONException) and the parts of
// cereal the controller file uses.
#include <cereal/archives/json.hpp>
#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
