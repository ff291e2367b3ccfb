#pragma once

// The one place that includes cereal: its JSON archives (over RapidJSON, whose
// assertions cereal turns into cereal::RapidJSONException) for the controller
// file, its portable binary archives for the beam-steering settings, and the
// parts of cereal those formats use.
#include <cereal/archives/json.hpp>
#include <cereal/archives/portable_binary.hpp>
#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
