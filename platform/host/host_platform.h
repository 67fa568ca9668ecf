// Binding of the platform boundary to one emulated PC, for front ends and tests.
#pragma once

#include "pc/machine.h"
#include "platform/platform.h"

namespace platform::host {

// The machine that platform calls reach; nullptr when none is bound.
pc::Machine* machine();

// What the program last gave platform::set_fault_cleanup (nullptr: none).
// The host build has no processor exceptions to run it on; tests call it.
FaultCleanup fault_cleanup();
// The port writes given with it (none: count 0).
PortWriteList fault_port_writes();

// Binds `machine` to the platform calls for the lifetime of this object.
class MachineBinding {
 public:
  explicit MachineBinding(pc::Machine& machine);
  ~MachineBinding();
  MachineBinding(const MachineBinding&) = delete;
  MachineBinding& operator=(const MachineBinding&) = delete;

 private:
  pc::Machine* previous_;
};

// Runs `entry` (the program's entry, which never returns) on `machine` until it
// leaves protected mode; returns the process exit code.
int run_program(pc::Machine& machine, void (*entry)());

}  // namespace platform::host
