#include "machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pc {

using namespace hardware;

namespace {
constexpr std::uint8_t DOS_PRINT_CHARACTER = 0x02, DOS_GET_PSP = 0x62;
constexpr std::uint8_t DOS_OPEN = 0x3D, DOS_CLOSE = 0x3E, DOS_READ = 0x3F, DOS_SEEK = 0x42;
constexpr std::uint16_t DOS_ERROR_INVALID_FUNCTION = 1, DOS_ERROR_FILE_NOT_FOUND = 2, DOS_ERROR_BAD_HANDLE = 6;
constexpr std::uint16_t PROGRAM_FILE_HANDLE = 5;
}  // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      memory_size_(HEAP_BASE + config_.heap_kb * 1024),
      memory_(static_cast<std::uint8_t*>(std::calloc(memory_size_, 1))),
      kbc_(config_.keys),
      vga_(memory_.get()) {
  if (config_.heap_kb > (0xFFFFFFFFu - HEAP_BASE) / 1024) throw std::invalid_argument("heap above 4 GB");
  if (!memory_) throw std::bad_alloc();
  bus_.map(PORT_PIC1_CMD, PORT_PIC1_DATA, &pic_);
  bus_.map(PORT_PIC2_CMD, PORT_PIC2_DATA, &pic_);
  bus_.map(PORT_PIT_CHANNEL0, PORT_PIT_CONTROL, &pit_);
  bus_.map(PORT_KBC_DATA, PORT_KBC_DATA, &kbc_);
  bus_.map(PORT_KBC_STATUS, PORT_KBC_STATUS, &kbc_);
  bus_.map(PORT_DAC_READ_INDEX, PORT_DAC_DATA, &vga_);
  bus_.map(PORT_INPUT_STATUS_1, PORT_INPUT_STATUS_1, &vga_);
  if (config_.gus.present) {
    // The card decodes base + 0..0Fh and base + 100h..10Fh; 300h stays unanswered.
    const std::uint16_t base = config_.gus.base_port;
    gus_ = std::make_unique<GusCard>(base, config_.gus.dram_kb);
    for (const std::uint32_t first : {std::uint32_t{base}, std::uint32_t{base} + gus::HIGH_PORTS}) {
      // A card over the PC's own ports would silence them (the retrace wait would never end).
      for (std::uint32_t port = first; port < first + gus::DECODED_PORTS; ++port) {
        char message[80];
        if (port > 0xFFFF) {
          std::snprintf(message, sizeof message, "the card at %Xh would reach past port FFFFh", base);
          throw std::invalid_argument(message);
        }
        if (bus_.device_at(static_cast<std::uint16_t>(port))) {
          std::snprintf(message, sizeof message, "the card at %Xh would answer port %Xh, which is taken", base, port);
          throw std::invalid_argument(message);
        }
      }
      bus_.map(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + gus::DECODED_PORTS - 1), gus_.get());
    }
  }

  // The runtime's protected-mode vectors as the program finds them at its entry.
  for (int v = 0; v < 256; ++v) {
    std::uint32_t offset = REFLECTION_STUBS_OFFSET + 4 * static_cast<std::uint32_t>(v);
    if (v >= platform::SLAVE_IRQ_VECTOR) {
      offset = SLAVE_DEFAULT_HANDLER_OFFSET;
    } else if (v >= platform::MASTER_IRQ_VECTOR) {
      offset = MASTER_DEFAULT_HANDLER_OFFSET;
    }
    vectors_[v] = {RUNTIME_CODE_SELECTOR, offset};
  }
  build_environment();
}

Machine::~Machine() = default;

void Machine::build_environment() {
  // The environment block: NAME=VALUE strings, each ended by a zero, then an empty string.
  std::uint32_t at = std::uint32_t{ENVIRONMENT_SEGMENT} * 16;
  const std::uint32_t end = std::uint32_t{PSP_SEGMENT} * 16;
  for (const std::string& entry : config_.environment) {
    if (at + entry.size() + 2 > end) throw std::invalid_argument("environment does not fit its block");
    std::memcpy(memory_.get() + at, entry.data(), entry.size());
    at += static_cast<std::uint32_t>(entry.size());
    memory_[at++] = 0;
  }
  memory_[at++] = 0;
  // DOS 3 and later: a word of 1, then the program's own path.
  if (at + 2 + config_.program_path.size() + 1 > end) throw std::invalid_argument("environment does not fit its block");
  memory_[at++] = 1;
  memory_[at++] = 0;
  std::memcpy(memory_.get() + at, config_.program_path.data(), config_.program_path.size());
  memory_[at + config_.program_path.size()] = 0;
  // The PSP: INT 20h at 0, the top of the memory block at 2, the environment at 2Ch.
  std::uint8_t* psp = &memory_[std::uint32_t{PSP_SEGMENT} * 16];
  psp[0] = 0xCD;
  psp[1] = 0x20;
  psp[2] = static_cast<std::uint8_t>(TOP_OF_MEMORY_SEGMENT);
  psp[3] = static_cast<std::uint8_t>(TOP_OF_MEMORY_SEGMENT >> 8);
  psp[0x2C] = static_cast<std::uint8_t>(ENVIRONMENT_SEGMENT);
  psp[0x2D] = static_cast<std::uint8_t>(ENVIRONMENT_SEGMENT >> 8);
}

void Machine::trace(const char* direction, std::uint16_t port, std::uint32_t value, char width) {
  char line[64];
  std::snprintf(line, sizeof line, width == 'w' ? "%llu %s %X %04X w\n" : "%llu %s %X %02X b\n",
                static_cast<unsigned long long>(now_), direction, port, value);
  *trace_ << line;
}

void Machine::advance(Clocks clocks) {
  // Step from one device event to the next, so that every timer edge and key
  // is seen (and taken, while interrupts are enabled) at its own time.
  const Clocks target = now_ + clocks;
  for (;;) {
    const Clocks next = next_event();
    if (next > target) break;
    now_ = std::max(now_, next);
    if (next_retrace_ <= now_) start_retrace();
    raise_due_interrupts();
    deliver_interrupts();
  }
  now_ = std::max(now_, target);
  next_stop_ = next_event();
}

void Machine::start_retrace() {
  const Retrace retrace{retraces_, next_retrace_};
  retrace_end_ = Vga::retrace_end(retraces_);
  ++retraces_;
  next_retrace_ = Vga::retrace_start(retraces_);
  if (on_retrace) on_retrace(retrace);
}

void Machine::raise_due_interrupts() {
  while (pit_.next_edge() <= now_) {
    pic_.raise_irq(0);  // one request per line: edges while it is pending merge
    pit_.edge_taken();
  }
  while (kbc_.next_event() <= now_) {
    kbc_.take_event();
    pic_.raise_irq(1);
  }
}

void Machine::set_interrupt_flag(bool enabled) {
  interrupt_flag_ = enabled;
  if (enabled) deliver_interrupts();
}

void Machine::deliver_interrupts() {
  // The handler's own port accesses come back here with the flag clear, so
  // nothing nests; a request raised meanwhile waits for the IRETD.
  while (interrupt_flag_ && !in_interrupt_ && pic_.pending_vector()) {
    dispatch(pic_.acknowledge());
  }
}

void Machine::dispatch(std::uint8_t vector) {
  const platform::FarPointer gate = vectors_[vector];
  if (gate.selector == PROGRAM_CODE_SELECTOR && gate.offset >= HOST_ENTRY_OFFSET &&
      gate.offset - HOST_ENTRY_OFFSET < host_entries_.size()) {
    // Gates F0h-FFh are interrupt gates: the handler runs with interrupts disabled.
    in_interrupt_ = true;
    interrupt_flag_ = false;
    host_entries_[gate.offset - HOST_ENTRY_OFFSET]();
    interrupt_flag_ = true;  // IRETD restores the interrupted code's flags
    in_interrupt_ = false;
    return;
  }
  if (gate == platform::FarPointer{RUNTIME_CODE_SELECTOR, MASTER_DEFAULT_HANDLER_OFFSET}) {
    pic_.master().write_command(OCW2_EOI);  // acknowledged and dropped
    return;
  }
  if (gate == platform::FarPointer{RUNTIME_CODE_SELECTOR, SLAVE_DEFAULT_HANDLER_OFFSET}) {
    pic_.slave().write_command(OCW2_EOI);
    pic_.master().write_command(OCW2_EOI);
    return;
  }
  char message[96];
  std::snprintf(message, sizeof message, "interrupt %02Xh reached a gate %04X:%08X that holds no handler",
                vector, gate.selector, gate.offset);
  throw std::runtime_error(message);
}

platform::FarPointer Machine::interrupt_entry(platform::InterruptHandler handler) {
  for (std::size_t i = 0; i < host_entries_.size(); ++i) {
    if (host_entries_[i] == handler) return {PROGRAM_CODE_SELECTOR, HOST_ENTRY_OFFSET + static_cast<std::uint32_t>(i)};
  }
  host_entries_.push_back(handler);
  return {PROGRAM_CODE_SELECTOR, HOST_ENTRY_OFFSET + static_cast<std::uint32_t>(host_entries_.size() - 1)};
}

void Machine::int10(platform::Registers& regs) {
  const auto ah = static_cast<std::uint8_t>(regs.eax >> 8);
  if (ah == BIOS_SET_VIDEO_MODE) vga_.set_mode(static_cast<std::uint8_t>(regs.eax));
  regs.eflags &= ~platform::FLAG_CARRY;
  advance(REFLECTED_INTERRUPT_CLOCKS);
}

void Machine::int21(platform::Registers& regs) {
  const auto ah = static_cast<std::uint8_t>(regs.eax >> 8);
  regs.eflags &= ~platform::FLAG_CARRY;
  switch (ah) {
    case DOS_GET_PSP:
      regs.ebx = (regs.ebx & 0xFFFF0000u) | PSP_SEGMENT;
      break;
    case DOS_OPEN:
    case DOS_CLOSE:
    case DOS_READ:
    case DOS_SEEK:
      file_call(ah, regs);
      break;
    case DOS_PRINT_CHARACTER:
      console_ += static_cast<char>(regs.edx & 0xFF);
      regs.eax = (regs.eax & 0xFFFFFF00u) | (regs.edx & 0xFF);
      break;
    default:  // what the program does not use fails as DOS fails an unknown function
      regs.eax = (regs.eax & 0xFFFF0000u) | DOS_ERROR_INVALID_FUNCTION;
      regs.eflags |= platform::FLAG_CARRY;
  }
  advance(REFLECTED_INTERRUPT_CLOCKS);
}

// The one file there is, the program's own, read only: open by its path,
// read into DS:DX (DS = the program segment), seek, close.
void Machine::file_call(std::uint8_t function, platform::Registers& regs) {
  const auto fail = [&](std::uint16_t error) {
    regs.eax = (regs.eax & 0xFFFF0000u) | error;
    regs.eflags |= platform::FLAG_CARRY;
  };
  const std::uint32_t segment_base = std::uint32_t{PROGRAM_SEGMENT} * 16;
  const std::uint32_t dx = regs.edx & 0xFFFF;
  const std::uint32_t size = static_cast<std::uint32_t>(config_.program_file.size());
  if (function == DOS_OPEN) {
    std::string name;
    for (std::uint32_t at = segment_base + dx; at < memory_size_ && memory_[at] != 0 && name.size() < 128; ++at) {
      name += static_cast<char>(memory_[at]);
    }
    if (config_.program_file.empty() || name != config_.program_path) return fail(DOS_ERROR_FILE_NOT_FOUND);
    file_open_ = true;
    file_position_ = 0;
    regs.eax = (regs.eax & 0xFFFF0000u) | PROGRAM_FILE_HANDLE;
    return;
  }
  if (!file_open_ || (regs.ebx & 0xFFFF) != PROGRAM_FILE_HANDLE) return fail(DOS_ERROR_BAD_HANDLE);
  if (function == DOS_CLOSE) {
    file_open_ = false;
  } else if (function == DOS_READ) {
    const std::uint32_t wanted = regs.ecx & 0xFFFF;
    const std::uint32_t count = file_position_ >= size ? 0 : std::min(wanted, size - file_position_);
    if (segment_base + dx + count > memory_size_) return fail(DOS_ERROR_INVALID_FUNCTION);
    std::memcpy(memory_.get() + segment_base + dx, config_.program_file.data() + file_position_, count);
    file_position_ += count;
    regs.eax = (regs.eax & 0xFFFF0000u) | count;
  } else {
    const std::uint32_t offset = (regs.ecx & 0xFFFF) << 16 | dx;
    const std::uint32_t whence = regs.eax & 0xFF;
    const std::uint64_t from = whence == 0 ? 0 : whence == 1 ? file_position_ : size;
    if (whence > 2) return fail(DOS_ERROR_INVALID_FUNCTION);
    file_position_ = static_cast<std::uint32_t>(from + offset);
    regs.eax = (regs.eax & 0xFFFF0000u) | (file_position_ & 0xFFFF);
    regs.edx = (regs.edx & 0xFFFF0000u) | (file_position_ >> 16);
  }
}

void Machine::leave_protected_mode(std::uint16_t segment, std::uint16_t offset) {
  interrupt_flag_ = true;  // the exit routines enable interrupts
  if (segment == RUNTIME_SEGMENT && offset == EXIT_REALMODE_OFFSET) {
    console_ += "realmode\r\n";
    throw ProgramExit{0};
  }
  if (segment == RUNTIME_SEGMENT && offset == EXIT_QUIET_OFFSET) throw ProgramExit{0};
  char message[80];
  std::snprintf(message, sizeof message, "left protected mode to %04X:%04X, which is no exit routine", segment,
                offset);
  throw std::runtime_error(message);
}

void Machine::exit_with_message(const char* message, std::uint8_t exit_code) {
  interrupt_flag_ = true;
  console_ += message;
  throw ProgramExit{exit_code};
}

platform::ProgramSegmentHeader Machine::program_header() const {
  return {RUNTIME_SEGMENT, PROGRAM_SEGMENT, std::uint32_t{RUNTIME_SEGMENT} * 16, std::uint32_t{PROGRAM_SEGMENT} * 16};
}

platform::Memory Machine::heap() {
  return {memory_.get() + HEAP_BASE, config_.heap_kb * 1024};
}

platform::Memory Machine::spare_memory() {
  const std::uint32_t start = std::uint32_t{PROGRAM_SEGMENT} * 16 + PROGRAM_LOW_BYTES;
  return {memory_.get() + start, std::uint32_t{TOP_OF_MEMORY_SEGMENT} * 16 - start};
}

void Machine::copy_to_video(const std::uint32_t* source, std::size_t dwords) {
  // In 256-byte blocks the compiler keeps as vector moves: a library copy of
  // this size is a string instruction that counts every byte.
  constexpr std::size_t BLOCK = 256;
  std::uint8_t* video = memory_.get() + VIDEO_MEMORY;
  const auto* from = reinterpret_cast<const std::uint8_t*>(source);
  const std::size_t bytes = dwords * 4;
  std::size_t i = 0;
  for (; i + BLOCK <= bytes; i += BLOCK) std::memcpy(video + i, from + i, BLOCK);
  std::memcpy(video + i, from + i, bytes - i);
  if (on_video_copy) on_video_copy();
}

const std::vector<std::int16_t>& Machine::audio() {
  if (gus_) {
    gus_->render_until(now_);
    return gus_->output();
  }
  // Without a card the output is silence of the same length.
  const std::uint64_t frames = now_ * GusCard::OUTPUT_HZ / INPUT_CLOCK_HZ;
  audio_.resize(2 * (frames - silence_kept_), 0);
  return audio_;
}

std::span<const std::int16_t> Machine::take_audio() {
  if (gus_) {
    gus_->render_until(now_);
    return gus_->take_output();
  }
  const std::uint64_t frames = now_ * GusCard::OUTPUT_HZ / INPUT_CLOCK_HZ;
  silence_kept_ = silence_taken_;
  silence_taken_ = frames;
  audio_.assign(2 * (frames - silence_kept_), 0);
  return audio_;
}

}  // namespace pc
