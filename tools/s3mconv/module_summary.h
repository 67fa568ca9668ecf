// The readable summary that `s3mconv --info` prints.
#pragma once

#include <ostream>

#include "convert.h"

namespace s3m {

void print_summary(std::ostream& out, const ConvertedModule& module);

}  // namespace s3m
