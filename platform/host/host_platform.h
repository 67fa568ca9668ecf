// Binding of the platform boundary to one emulated PC, for front ends and tests.
#pragma once

#include "pc/machine.h"

namespace platform::host {

// The machine that platform calls reach; nullptr when none is bound.
pc::Machine* machine();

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
