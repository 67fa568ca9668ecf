// What the image plays differently from the tracker by the player's and the
// card's design, which no conversion takes away: said in `s3mconv --info`.
#pragma once

#include <string>
#include <vector>

#include "s3m_model.h"

namespace s3m {

// `orders`: the converted order list (pattern indices and markers).
std::vector<std::string> design_differences(const Module& module, const std::vector<int>& orders,
                                             unsigned channel_count);

}  // namespace s3m
