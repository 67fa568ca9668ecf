// The program entry: runs the intro, then leaves protected mode for good,
// printing the release's exit line ("realmode" for ours) and ending the
// process with exit code 0.
#include "intro/program_main.h"

#include "intro/content.h"
#include "intro/message.h"
#include "intro/run_intro.h"
#include "platform/platform.h"

extern "C" void program_main() {
  intro::run_intro();
  intro::Message line;
  const char* exit_line = intro::content().exit_line;
  if (exit_line != nullptr && exit_line[0] != '\0') line.text(exit_line).text("\r\n");
  platform::exit_with_message(line.c_str(), 0);
}
