// The emulated PC's interrupt path: controllers, timer and delivery between
// the program's port accesses.
#include <gtest/gtest.h>

#include <sstream>

#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "platform/platform.h"

namespace {

using pc::Machine;

TEST(PicPair, InitialisationSetsBasesAndUnmasksEveryLine) {
  pc::PicPair pics(0x08, 0x70);
  pics.write8(0x21, 0xFF, 0);  // mask everything first
  for (auto [port, value] : {std::pair{0x20, 0x11}, {0xA0, 0x11}, {0x21, 0xF0}, {0xA1, 0xF8},
                             {0x21, 0x04}, {0xA1, 0x02}, {0x21, 0x01}, {0xA1, 0x01}}) {
    pics.write8(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value), 0);
  }
  EXPECT_EQ(pics.master().vector_base(), 0xF0);
  EXPECT_EQ(pics.slave().vector_base(), 0xF8);
  // No mask is written after the FFh above, so a zero here can only come from the initialisation
  // itself.
  EXPECT_EQ(pics.master().imr(), 0);
  EXPECT_TRUE(pics.master().initialised());
  EXPECT_TRUE(pics.slave().initialised());
}

TEST(PicPair, InServiceLineBlocksItselfAndLowerPrioritiesUntilEoi) {
  pc::PicPair pics(0xF0, 0xF8);
  pics.raise_irq(3);
  ASSERT_EQ(pics.acknowledge(), 0xF3);
  pics.raise_irq(3);
  pics.raise_irq(5);
  EXPECT_FALSE(pics.pending_vector());
  pics.raise_irq(0);  // a higher priority gets through
  EXPECT_EQ(pics.pending_vector(), 0xF0);
  pics.acknowledge();
  pics.write8(0x20, 0x20, 0);  // EOI for line 0
  pics.write8(0x20, 0x20, 0);  // EOI for line 3
  EXPECT_EQ(pics.pending_vector(), 0xF3);
}

TEST(PicPair, SlaveLineNeedsBothAcknowledgements) {
  pc::PicPair pics(0xF0, 0xF8);
  pics.raise_irq(12);
  ASSERT_EQ(pics.acknowledge(), 0xFC);
  pics.raise_irq(12);
  pics.write8(0xA0, 0x20, 0);
  EXPECT_FALSE(pics.pending_vector()) << "master line 2 is still in service";
  pics.raise_irq(4);
  EXPECT_FALSE(pics.pending_vector()) << "line 4 has lower priority than line 2";
  pics.write8(0x20, 0x20, 0);
  EXPECT_EQ(pics.pending_vector(), 0xFC);
}

TEST(Pit8253, CountsAndAccessModes) {
  pc::Pit8253 pit;
  EXPECT_EQ(pit.period(), 0x10000u) << "count 0 is 65,536";
  pit.write8(0x43, 0x36, 100);
  EXPECT_EQ(pit.next_edge(), pc::Pit8253::NEVER) << "stopped until the count arrives";
  pit.write8(0x40, 0xD8, 101);
  pit.write8(0x40, 0x02, 102);
  // Low byte D8h, then high byte 02h: 2D8h = 728. Counting starts at the second write, at 102.
  EXPECT_EQ(pit.count(), 728);
  EXPECT_EQ(pit.next_edge(), 102u + 728u);
  // Low byte only (as the A20 wait programs it): one write is the whole count.
  pit.write8(0x43, 0x16, 200);
  pit.write8(0x40, 0x00, 201);
  EXPECT_EQ(pit.period(), 0x10000u);
  const std::uint8_t first = pit.read8(0x40, 300);
  const std::uint8_t later = pit.read8(0x40, 310);
  // The cast takes the difference modulo 256, so it holds even if the low byte wraps between the
  // reads.
  EXPECT_EQ(static_cast<std::uint8_t>(first - later), 10) << "the counter runs down by one per input clock";
}

// A handler that counts and acknowledges, standing in for the program's own.
int handled = 0;
void counting_handler() {
  ++handled;
  platform::out8(0x20, 0x20);
}

TEST(Machine, TimerInterruptsArriveOnlyWhileTheFlagIsSet) {
  Machine machine;
  platform::host::MachineBinding bound(machine);
  handled = 0;
  platform::set_vector(0xF0, platform::interrupt_entry(counting_handler));
  platform::out8(0x43, 0x36);
  platform::out8(0x40, 100);
  platform::out8(0x40, 0);
  machine.advance(1000);
  EXPECT_EQ(handled, 0) << "the program starts with interrupts disabled";
  platform::enable_interrupts();
  EXPECT_EQ(handled, 1) << "one pending request, not a queue";
  machine.advance(1000);
  // Ten periods of 100 clocks pass in the second 1,000, added to the one held request.
  EXPECT_EQ(handled, 11);
}

TEST(Machine, DefaultHandlerAcknowledgesAndDrops) {
  Machine machine;
  platform::host::MachineBinding bound(machine);
  EXPECT_EQ(platform::get_vector(0xF0).selector, 0x30);
  platform::enable_interrupts();
  // The timer is never programmed here, so it runs with its power-up period of 65,536 clocks.
  machine.advance(3 * 0x10000);
  EXPECT_EQ(machine.pic().master().isr(), 0) << "nothing left in service";
  handled = 0;
  platform::set_vector(0xF0, platform::interrupt_entry(counting_handler));
  machine.advance(0x10000);
  EXPECT_EQ(handled, 1) << "the timer line was not left blocked";
}

TEST(Machine, DosAndBiosStandIns) {
  pc::MachineConfig config;
  config.environment = {"PATH=Z:\\", "ULTRASND=220,1,1,7,7"};
  Machine machine(config);
  platform::host::MachineBinding bound(machine);
  platform::Registers r;
  r.eax = 0x6200;
  platform::int21(r);
  EXPECT_FALSE(r.eflags & platform::FLAG_CARRY);
  // Function 62h returns the PSP's segment in BX; the word at offset 2Ch there is the
  // environment's segment.
  const std::uint32_t psp = (r.ebx & 0xFFFF) * 16;
  const std::uint32_t env = platform::flat_read16(psp + 0x2C) * 16u;
  std::string text;
  for (std::uint32_t a = env; text.size() < 64; ++a) text += static_cast<char>(platform::flat_read8(a));
  // The explicit length keeps the embedded zeros: 8 + 1 characters, 20 + 1, and the zero that ends
  // the list make 31.
  EXPECT_EQ(text.substr(0, 31), std::string("PATH=Z:\\\0ULTRASND=220,1,1,7,7\0\0", 31));
  r.eax = 0x4400;  // a function the stand-in does not offer fails with carry
  platform::int21(r);
  EXPECT_TRUE(r.eflags & platform::FLAG_CARRY);
}

void leave_through_exit_realmode() {
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}

TEST(Machine, LeavingToExitRealmodePrintsAndEndsWithZero) {
  Machine machine;
  EXPECT_EQ(platform::host::run_program(machine, leave_through_exit_realmode), 0);
  EXPECT_EQ(machine.console(), "realmode\r\n");
}

TEST(Machine, TraceLinesCarryTimeDirectionPortValueWidth) {
  Machine machine;
  std::ostringstream trace;
  machine.set_trace(&trace);
  platform::host::MachineBinding bound(machine);
  platform::out8(0x43, 0x36);
  platform::out16(0x344, 0x1234);
  (void)platform::in8(0x300);
  // Each port access moves the clock on by one, hence the times 0, 1 and 2.
  EXPECT_EQ(trace.str(), "0 out 43 36 b\n1 out 344 1234 w\n2 in 300 FF b\n");
}

}  // namespace
