// Our emulated PC: the devices the program reaches through the platform
// boundary, the DOS and BIOS stand-ins, and the runtime's program interface as
// the host build sees it. The program's C++ runs natively; time passes only
// through its port accesses, and interrupts are delivered between them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "bus.h"
#include "clock.h"
#include "gus_card.h"
#include "kbc.h"
#include "pic.h"
#include "pit.h"
#include "platform/platform.h"
#include "vga.h"

namespace pc {

// Where the stand-ins keep things in conventional memory (segments).
inline constexpr std::uint16_t ENVIRONMENT_SEGMENT = 0x0100;
inline constexpr std::uint16_t PSP_SEGMENT = 0x0200;
inline constexpr std::uint16_t RUNTIME_SEGMENT = 0x0300;
inline constexpr std::uint16_t PROGRAM_SEGMENT = 0x0800;
inline constexpr std::uint16_t TOP_OF_MEMORY_SEGMENT = 0x9FC0;
inline constexpr std::uint32_t HEAP_BASE = 0x100000;
// The program's DOS transfer buffer (platform::dos_buffer), in the first
// 64 KB of the program segment, which the spare memory leaves out.
inline constexpr std::uint16_t DOS_BUFFER_OFFSET = 0x0100;
inline constexpr std::uint32_t DOS_BUFFER_BYTES = 0x200;
inline constexpr std::uint32_t PROGRAM_LOW_BYTES = 0x10000;

// The runtime's fixed offsets in its segment, as the host build sees them.
inline constexpr std::uint16_t EXIT_QUIET_OFFSET = 0x0010;
inline constexpr std::uint16_t EXIT_REALMODE_OFFSET = 0x0020;
inline constexpr std::uint16_t RUNTIME_CODE_SELECTOR = 0x30;
inline constexpr std::uint16_t PROGRAM_CODE_SELECTOR = 0x08;
inline constexpr std::uint32_t REFLECTION_STUBS_OFFSET = 0x4000;  // 4 bytes per vector
inline constexpr std::uint32_t MASTER_DEFAULT_HANDLER_OFFSET = 0x0A00;
inline constexpr std::uint32_t SLAVE_DEFAULT_HANDLER_OFFSET = 0x0A10;
// Entries made by platform::interrupt_entry: selector 08h, offsets from here.
inline constexpr std::uint32_t HOST_ENTRY_OFFSET = 0xF0000000;

// A real-mode call or BIOS service takes a while on the real machine too.
inline constexpr Clocks REFLECTED_INTERRUPT_CLOCKS = 100;

struct GusConfig {
  bool present = true;
  std::uint16_t base_port = 0x240;
  std::uint32_t dram_kb = 1024;
};

struct MachineConfig {
  std::vector<std::string> environment{"ULTRASND=240,3,3,5,5"};
  // The program's own file as DOS opens it by the path after the
  // environment strings (read only; empty: no file there).
  std::string program_path = "C:\\INTRO.EXE";
  std::vector<std::uint8_t> program_file;
  std::vector<KeyEvent> keys;
  GusConfig gus;
  std::uint32_t heap_kb = 15'360;
};

// The start of a vertical retrace: its index (0 at time 0) and its exact time.
struct Retrace {
  std::uint64_t index;
  Clocks time;
};

// Thrown through the program when it leaves protected mode for good.
struct ProgramExit {
  int exit_code;
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- What the program does through the platform boundary. ---
  std::uint8_t in8(std::uint16_t port);
  std::uint16_t in16(std::uint16_t port);
  void out8(std::uint16_t port, std::uint8_t value);
  void out16(std::uint16_t port, std::uint16_t value);

  void set_interrupt_flag(bool enabled);
  bool interrupt_flag() const { return interrupt_flag_; }

  platform::FarPointer get_vector(std::uint8_t vector) const { return vectors_[vector]; }
  void set_vector(std::uint8_t vector, platform::FarPointer handler) { vectors_[vector] = handler; }
  platform::FarPointer interrupt_entry(platform::InterruptHandler handler);

  void int10(platform::Registers& regs);
  void int21(platform::Registers& regs);
  [[noreturn]] void leave_protected_mode(std::uint16_t segment, std::uint16_t offset);
  [[noreturn]] void exit_with_message(const char* message, std::uint8_t exit_code);
  platform::ProgramSegmentHeader program_header() const;

  std::uint8_t* memory() { return memory_.get(); }
  std::uint32_t memory_size() const { return memory_size_; }
  platform::Memory heap();
  // The program's statics live outside this memory on the host: all of the
  // conventional memory from the program segment's first 64 KB (the DOS
  // transfer buffer's place) to the top is spare.
  platform::Memory spare_memory();
  void copy_to_video(const std::uint32_t* source, std::size_t dwords);

  // --- For front ends and tests. ---
  Clocks now() const { return now_; }
  void advance(Clocks clocks);  // lets time pass, delivering interrupts as they fall due
  const std::string& console() const { return console_; }
  void set_trace(std::ostream* trace) { trace_ = trace; }

  // The card's output: interleaved stereo 16-bit samples at 44.1 kHz, rendered
  // up to the time of the call: from time 0 while nobody takes them, else
  // from the start of the last take.
  const std::vector<std::int16_t>& audio();
  // The samples from the last take up to the time of the call, valid until
  // the next take (GusCard::take_output). Silence without a card.
  std::span<const std::int16_t> take_audio();

  // Called after each copy of a frame to video memory.
  std::function<void()> on_video_copy;
  // Called at the start of every vertical retrace, from inside the port
  // access (or BIOS/DOS call) that lets time reach it, before any interrupt
  // falling due at the same clock; machine state is as it was at that time.
  std::function<void(const Retrace&)> on_retrace;
  std::uint64_t retraces() const { return retraces_; }  // retraces started so far

  PicPair& pic() { return pic_; }
  // Whoever reaches the timer or the keyboard may move their schedule: the
  // next access takes the full step, which looks at them again.
  Pit8253& pit() {
    next_stop_ = 0;
    return pit_;
  }
  Kbc8042& kbc() {
    next_stop_ = 0;
    return kbc_;
  }
  Vga& vga() { return vga_; }
  GusCard* gus() { return gus_.get(); }  // nullptr when config.gus.present is false
  const MachineConfig& config() const { return config_; }

 private:
  void build_environment();
  void file_call(std::uint8_t function, platform::Registers& regs);
  Clocks next_event() const { return std::min(std::min(pit_.next_edge(), kbc_.next_event()), next_retrace_); }
  void after_device_access();
  void after_access();
  void start_retrace();
  void raise_due_interrupts();
  void deliver_interrupts();
  void dispatch(std::uint8_t vector);
  void trace(const char* direction, std::uint16_t port, std::uint32_t value, char width);

  MachineConfig config_;
  // Zeroed by the system page by page as it is touched: most of the 16 MB never is.
  struct FreeMemory {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::uint32_t memory_size_;
  std::unique_ptr<std::uint8_t[], FreeMemory> memory_;
  Bus bus_;
  PicPair pic_{platform::MASTER_IRQ_VECTOR, platform::SLAVE_IRQ_VECTOR};
  Pit8253 pit_;
  Kbc8042 kbc_;
  Vga vga_;
  std::unique_ptr<GusCard> gus_;
  Clocks now_ = 0;
  Clocks next_retrace_ = 0;  // Vga::retrace_start(retraces_)
  Clocks retrace_end_ = Vga::retrace_end(0);  // of the retrace last started (time 0 is in retrace 0)
  std::uint64_t retraces_ = 0;
  // next_event() as of the last device access or step: until then no access
  // can move it earlier (0: look again).
  Clocks next_stop_ = 0;
  bool interrupt_flag_ = false;  // the program is entered with interrupts disabled
  bool in_interrupt_ = false;
  platform::FarPointer vectors_[256];
  std::vector<platform::InterruptHandler> host_entries_;
  std::string console_;
  std::ostream* trace_ = nullptr;
  bool file_open_ = false;
  std::uint32_t file_position_ = 0;
  std::vector<std::int16_t> audio_;   // without a card: the silence audio() returns
  std::uint64_t silence_kept_ = 0;    // ... from this output frame
  std::uint64_t silence_taken_ = 0;   // ... taken up to this one
};

// The port accesses are on the program's hot path: defined here so that the
// platform layer's calls inline them.
inline std::uint8_t Machine::in8(std::uint16_t port) {
  if (port == hardware::PORT_INPUT_STATUS_1) {
    // The program's retrace wait polls 3DAh millions of times: answered from
    // the retrace schedule the machine keeps anyway, without the bus; no
    // device sees it, so the next stop stands.
    const bool in_retrace = now_ < retrace_end_;
    if (trace_) trace("in", port, Vga::input_status(in_retrace), 'b');
    after_access();
    return Vga::input_status(in_retrace);
  }
  const std::uint8_t value = bus_.read8(port, now_);
  if (trace_) trace("in", port, value, 'b');
  after_device_access();
  return value;
}

inline std::uint16_t Machine::in16(std::uint16_t port) {
  const std::uint16_t value = bus_.read16(port, now_);
  if (trace_) trace("in", port, value, 'w');
  after_device_access();
  return value;
}

inline void Machine::out8(std::uint16_t port, std::uint8_t value) {
  if (trace_) trace("out", port, value, 'b');
  bus_.write8(port, value, now_);
  after_device_access();
}

inline void Machine::out16(std::uint16_t port, std::uint16_t value) {
  if (trace_) trace("out", port, value, 'w');
  bus_.write16(port, value, now_);
  after_device_access();
}

// A device may have moved the timer's or the keyboard's schedule (a new count,
// a read of the keyboard's data).
inline void Machine::after_device_access() {
  next_stop_ = next_event();
  after_access();
}

inline void Machine::after_access() {
  // Most accesses only move time on: no device event or retrace falls due.
  if (now_ + PORT_ACCESS_CLOCKS < next_stop_) {
    now_ += PORT_ACCESS_CLOCKS;
    return;
  }
  advance(PORT_ACCESS_CLOCKS);
}

}  // namespace pc
