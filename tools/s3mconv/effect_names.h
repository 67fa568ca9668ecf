// Readable names of the S3M commands and S sub-commands, for warnings and
// for the summary.
#pragma once

#include <string>

namespace s3m {

// "D (volume slide)" for command 4; "command 30" outside A..Z.
std::string command_description(unsigned command);
// "SB (pattern loop)" for sub-command 0xB.
std::string s_command_description(unsigned sub);

}  // namespace s3m
