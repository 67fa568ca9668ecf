// The one error type of the picture tools: a message for the user that names
// the offending part of the input; the command line adds the file name.
#pragma once

#include <stdexcept>
#include <string>

namespace picture {

class PictureError : public std::runtime_error {
 public:
  explicit PictureError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace picture
