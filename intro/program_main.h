// The program's entry, called by the runtime's entry stub (DOS build) or by
// platform::host::run_program (host build). It never returns.
#pragma once

extern "C" void program_main();
