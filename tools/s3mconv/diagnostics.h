// Errors and warnings shared by the S3M reader, the converter and the tools.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace s3m {

// A refusal: the input cannot be carried faithfully. The message names the
// offending part (header, instrument n, pattern n row r channel c, ...).
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Warnings collected while reading or converting; the tool prints them.
struct Warnings {
  std::vector<std::string> items;
  void add(std::string text) { items.push_back(std::move(text)); }
};

}  // namespace s3m
