// mzpack: writes the DOS executable from the runtime segment and the program
// segment, and the C++ header of the runtime's exported offsets.
//
//   mzpack exe RUNTIME.bin PROGRAM.bin OUT.EXE
//   mzpack layout RUNTIME.bin OUT.h
//   mzpack room RUNTIME.bin PROGRAM.bin OTHER_CONTENT_BYTES OUT.h
//   mzpack memory RUNTIME.bin PROGRAM.bin PROGRAM.elf NAME
//   mzpack need EXE
//
// RUNTIME.bin is the flat NASM build of runtime/: the runtime segment up to a
// paragraph-aligned end, then a trailer (process entry, relocated segment
// words, named exports) and the footer: u16 paragraph of the end, "KRTL".
// The load image is, in order: the 8 KB stack, the runtime segment, the
// 72 KB page-table area (zero), the program segment. PROGRAM.bin (linked by
// program.ld) ends in a trailer naming its zero-filled data, which is not
// stored: the header's minimum allocation reserves it. The trailer also names
// what the program places at run time in the heap or, without one, behind
// its zero-filled data in the rest of DOS's block: a machine without
// extended memory needs that much more conventional memory. `room` writes
// the C++ header of the room the content has there and the largest module
// image beside other content of OTHER_CONTENT_BYTES; `memory` prints where
// the conventional memory goes; `need` prints the bytes DOS needs free to
// start an executable (tools/fileio/dos_load.h).
// Every output is written to a temporary file first and renamed, so a
// failure leaves nothing behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "intro/memory_plan.h"
#include "tools/fileio/dos_load.h"
#include "tools/fileio/files.h"
#include "tools/fileio/thousands.h"

namespace {

constexpr std::uint32_t MZ_HEADER_FIXED = 0x1C;
constexpr std::uint32_t PSP_BYTES = fileio::DOS_PSP_BYTES;
// The memory block DOS gives a program on our reference PC, PSP included:
// DOSBox 0.74 puts the PSP at paragraph 0195h, the block ending below 9FFFh.
// Measured: a program needing exactly this much starts, one needing a
// paragraph more is refused by DOS.
constexpr std::uint32_t DOS_BLOCK_BYTES = (0x9FFF - 0x195) * 16;
// Program trailer: u32 zero-filled bytes, u32 bytes of the module's part
// (its object: the image, 4-aligned, and its u32 size; padded to 16), "KPRG",
// u32 bytes placed at run time.
constexpr std::uint32_t TRAILER_BYTES = 16;
constexpr std::uint32_t TRAILER_MAGIC = 0x4752504B;
constexpr std::uint32_t MODULE_OBJECT_OVERHEAD = 4;
using Bytes = std::vector<std::uint8_t>;
using fileio::thousands;

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::uint16_t get16(const Bytes& b, std::size_t at, const std::string& what) {
  if (at + 2 > b.size()) throw Error(what);
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void put16(Bytes& b, std::size_t at, std::uint32_t value) {
  b[at] = static_cast<std::uint8_t>(value);
  b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The runtime segment with what its trailer says about it.
struct Runtime {
  Bytes segment;                         // paragraph-aligned contents
  std::uint16_t entry = 0;               // process entry offset
  std::vector<std::uint16_t> relocations;  // offsets of segment words
  std::map<std::string, std::uint16_t> exports;
  // The load image's pieces as runtime/layout.inc lays them out.
  std::uint32_t stack_bytes = 0;
  std::uint16_t runtime_paragraph = 0;
  std::uint32_t page_area_bytes = 0;
};

std::uint16_t required_export(const Runtime& rt, const std::string& name, const std::string& path) {
  const auto it = rt.exports.find(name);
  if (it == rt.exports.end()) throw Error(path + ": export " + name + " missing");
  return it->second;
}

Runtime parse_runtime(const std::string& path) {
  const Bytes file = fileio::read_file(path);
  const std::string bad = path + ": not a runtime build (trailer damaged)";
  if (file.size() < 6 || std::string(file.end() - 4, file.end()) != "KRTL")
    throw Error(path + ": no runtime trailer (footer \"KRTL\" missing)");
  const std::size_t end = std::size_t{get16(file, file.size() - 6, bad)} * 16;
  if (end == 0 || end > file.size() - 6 || end > 0x10000)
    throw Error(path + ": runtime end paragraph out of range");
  Runtime rt;
  rt.segment.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
  std::size_t at = end;
  rt.entry = get16(file, at, bad);
  at += 2;
  const std::uint16_t relocs = get16(file, at, bad);
  at += 2;
  for (std::uint16_t k = 0; k < relocs; ++k, at += 2) {
    const std::uint16_t offset = get16(file, at, bad);
    if (offset + 2u > end) throw Error(path + ": relocation " + std::to_string(k) + " outside the segment");
    rt.relocations.push_back(offset);
  }
  const std::uint16_t exports = get16(file, at, bad);
  at += 2;
  for (std::uint16_t k = 0; k < exports; ++k) {
    std::string name;
    while (at < file.size() && file[at] != 0) name += static_cast<char>(file[at++]);
    if (at >= file.size() || name.empty()) throw Error(bad);
    ++at;
    rt.exports[name] = get16(file, at, bad);
    at += 2;
  }
  if (at != file.size() - 6) throw Error(bad);
  if (rt.entry >= end) throw Error(path + ": process entry outside the segment");
  rt.stack_bytes = required_export(rt, "STACK_BYTES", path);
  rt.runtime_paragraph = required_export(rt, "IMG_SEG_RUNTIME", path);
  rt.page_area_bytes = std::uint32_t{required_export(rt, "PAGE_AREA_PARAS", path)} * 16;
  if (rt.runtime_paragraph * 16u != rt.stack_bytes) throw Error(path + ": the runtime segment does not follow the stack");
  return rt;
}

// The program segment as program.ld links it.
struct Program {
  Bytes stored;                   // paragraph-aligned, trailer included
  std::uint32_t zero_bytes = 0;   // zero-filled data after it, a multiple of 16
  std::uint32_t module_bytes = 0; // the module's part of the stored bytes
  std::uint32_t placed_bytes = 0; // taken at run time from the heap, else from DOS's block
};

Program parse_program(const std::string& path, std::uint16_t psh_size) {
  Program p;
  p.stored = fileio::read_file(path);
  const Bytes& b = p.stored;
  if (b.size() < psh_size + 1u + TRAILER_BYTES || b.size() % 16 != 0 ||
      get32(b, b.size() - 8) != TRAILER_MAGIC) {
    throw Error(path + ": no program trailer (\"KPRG\"): not linked by program.ld");
  }
  p.zero_bytes = get32(b, b.size() - 16);
  p.module_bytes = get32(b, b.size() - 12);
  p.placed_bytes = get32(b, b.size() - 4);
  if (p.zero_bytes % 16 != 0 || p.module_bytes % 16 != 0 || p.module_bytes > b.size() || p.placed_bytes % 16 != 0)
    throw Error(path + ": program trailer damaged");
  return p;
}

// The load image (stack, runtime, page-table area, program) and the minimum
// allocation in paragraphs behind it.
struct Layout {
  Bytes image;
  std::uint32_t header_bytes = 0;  // the MZ header: its fixed part and the relocations
  std::uint32_t min_paragraphs = 0;
  std::uint32_t memory_bytes = 0;  // PSP + the load image as DOS counts it + minimum allocation
  std::uint32_t without_heap_bytes = 0;  // memory_bytes + what the program places at run time
};

// DOS takes the load image to be the header's whole 512-byte pages less the
// header (the byte count of the last page plays no part).
std::uint32_t counted_image_bytes(std::uint32_t header_bytes, std::uint32_t image_bytes) {
  return (header_bytes + image_bytes + 511) / 512 * 512 - header_bytes;
}

Layout lay_out(const Runtime& rt, const std::string& runtime_path, const Program& program) {
  const std::uint32_t runtime_paras = static_cast<std::uint32_t>(rt.segment.size() / 16);
  const std::uint32_t program_para = rt.runtime_paragraph + runtime_paras + rt.page_area_bytes / 16;
  if (required_export(rt, "IMG_SEG_PROGRAM", runtime_path) != program_para)
    throw Error(runtime_path + ": its program segment does not follow the page-table area");
  Layout l;
  l.image.assign(rt.stack_bytes, 0);
  l.image.insert(l.image.end(), rt.segment.begin(), rt.segment.end());
  l.image.resize(l.image.size() + rt.page_area_bytes, 0);
  l.image.insert(l.image.end(), program.stored.begin(), program.stored.end());
  // One paragraph more than the zero-filled data, as the runtime has always asked.
  l.min_paragraphs = program.zero_bytes / 16 + 1;
  l.header_bytes = (MZ_HEADER_FIXED + 4 * static_cast<std::uint32_t>(rt.relocations.size()) + 15) / 16 * 16;
  l.memory_bytes = fileio::dos_load_bytes((l.header_bytes + static_cast<std::uint32_t>(l.image.size()) + 511) / 512,
                                          l.header_bytes / 16, l.min_paragraphs);
  l.without_heap_bytes = l.memory_bytes + program.placed_bytes;
  for (std::uint16_t offset : rt.relocations) {
    const std::uint16_t value = get16(rt.segment, offset, runtime_path);
    if (value != 0 && value != rt.runtime_paragraph && value != program_para)
      throw Error(runtime_path + ": relocated word at " + std::to_string(offset) + " names no piece of the image");
  }
  return l;
}

void pack_exe(const std::string& runtime_path, const std::string& program_path, const std::string& out_path) {
  const Runtime rt = parse_runtime(runtime_path);
  const Program program = parse_program(program_path, required_export(rt, "PSH_SIZE", runtime_path));
  const Layout layout = lay_out(rt, runtime_path, program);
  const Bytes& image = layout.image;
  if (layout.without_heap_bytes > DOS_BLOCK_BYTES) {
    throw Error(out_path + ": needs " + thousands(layout.without_heap_bytes) +
                " bytes of conventional memory without extended memory (PSP, load image of " +
                thousands(layout.memory_bytes - PSP_BYTES - layout.min_paragraphs * 16) +
                ", zero-filled data of " + thousands(layout.min_paragraphs * 16) + ", placed at run time " +
                thousands(program.placed_bytes) + "), but DOS gives a program " + thousands(DOS_BLOCK_BYTES) +
                "; the embedded module takes " + thousands(program.module_bytes));
  }

  const std::uint32_t header_bytes = layout.header_bytes;
  const std::uint32_t file_bytes = header_bytes + static_cast<std::uint32_t>(image.size());

  Bytes exe(header_bytes, 0);
  exe[0] = 'M';
  exe[1] = 'Z';
  put16(exe, 0x02, file_bytes % 512);                 // bytes in the last page
  put16(exe, 0x04, (file_bytes + 511) / 512);         // pages
  put16(exe, 0x06, static_cast<std::uint32_t>(rt.relocations.size()));
  put16(exe, 0x08, header_bytes / 16);
  put16(exe, 0x0A, layout.min_paragraphs);            // min extra paragraphs: the zero-filled data
  put16(exe, 0x0C, 0xFFFF);                           // max: the rest of memory
  put16(exe, 0x0E, 0);                                // SS: the stack piece
  put16(exe, 0x10, rt.stack_bytes);                   // SP
  put16(exe, 0x12, 0);                                // checksum (unused)
  put16(exe, 0x14, rt.entry);                         // IP
  put16(exe, 0x16, rt.runtime_paragraph);             // CS: the runtime segment
  put16(exe, 0x18, MZ_HEADER_FIXED);                  // relocation table
  put16(exe, 0x1A, 0);                                // overlay
  std::size_t at = MZ_HEADER_FIXED;
  for (std::uint16_t offset : rt.relocations) {
    put16(exe, at, offset);
    put16(exe, at + 2, rt.runtime_paragraph);
    at += 4;
  }
  exe.insert(exe.end(), image.begin(), image.end());
  fileio::write_file(out_path, exe);
}

void write_layout(const std::string& runtime_path, const std::string& out_path) {
  const Runtime rt = parse_runtime(runtime_path);
  std::string text =
      "// Generated by mzpack from the runtime build; do not edit.\n"
      "// Offsets in the runtime segment and layout values the program relies on.\n"
      "#pragma once\n#include <cstdint>\n\nnamespace runtime_layout {\n";
  for (const auto& [name, value] : rt.exports) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    char line[160];
    std::snprintf(line, sizeof line, "inline constexpr std::uint16_t %s = 0x%04X;\n", lower.c_str(), value);
    text += line;
  }
  text += "}  // namespace runtime_layout\n";
  fileio::write_text_file(out_path, text);
}

// The room the content has in conventional memory on a machine without
// extended memory: the program reads its content (each piece rounded to 16
// bytes) into the rest of DOS's block behind its zero-filled data, with the
// pattern area beside it and the frame buffers in the module image's place
// (intro/memory_plan.h). The largest module image beside content pieces of
// `other_bytes` (ours) follows from it.
void write_room(const std::string& runtime_path, const std::string& program_path, std::uint32_t other_bytes,
                const std::string& out_path) {
  const Runtime rt = parse_runtime(runtime_path);
  const Program program = parse_program(program_path, required_export(rt, "PSH_SIZE", runtime_path));
  const Layout layout = lay_out(rt, runtime_path, program);
  const std::uint32_t spare = layout.memory_bytes < DOS_BLOCK_BYTES ? (DOS_BLOCK_BYTES - layout.memory_bytes) / 16 * 16 : 0;
  // What the program places beside the module's place (the pattern area).
  const std::uint32_t beside_module =
      program.placed_bytes > intro::FRAMES_BYTES ? program.placed_bytes - intro::FRAMES_BYTES : 0;
  const std::uint32_t besides = beside_module + other_bytes;
  std::uint32_t room = spare > besides ? spare - besides : 0;
  // A room smaller than the frame buffers would leave no module at all.
  if (room < intro::FRAMES_BYTES) room = 0;
  const std::string text =
      "// Generated by mzpack from the DOS program build; do not edit.\n"
      "// Conventional memory of INTRO.EXE on a machine without extended memory:\n"
      "// what DOS gives a program, what the program asks of it, the rest (SPARE)\n"
      "// that holds its content (each piece rounded to 16 bytes), the pattern area\n"
      "// and, in the module image's place, the frame buffers; and the largest\n"
      "// module image beside our other content. With extended memory these go\n"
      "// there instead.\n"
      "#pragma once\n#include <cstdint>\n\nnamespace intro_memory {\n"
      "inline constexpr std::uint32_t DOS_BLOCK_BYTES = " + std::to_string(DOS_BLOCK_BYTES) + ";\n"
      "inline constexpr std::uint32_t PROGRAM_BYTES = " + std::to_string(layout.memory_bytes) + ";\n"
      "inline constexpr std::uint32_t SPARE_BYTES = " + std::to_string(spare) + ";\n"
      "inline constexpr std::uint32_t PATTERN_AREA_BYTES = " + std::to_string(beside_module) + ";\n"
      "inline constexpr std::uint32_t FRAMES_BYTES = " + std::to_string(intro::FRAMES_BYTES) + ";\n"
      "inline constexpr std::uint32_t PLACED_BYTES = " + std::to_string(program.placed_bytes) + ";\n"
      "inline constexpr std::uint32_t OUR_OTHER_CONTENT_BYTES = " + std::to_string(other_bytes) + ";\n"
      "inline constexpr std::uint32_t BESIDES_MODULE_BYTES = " + std::to_string(DOS_BLOCK_BYTES - room) + ";\n"
      "inline constexpr std::uint32_t MODULE_IMAGE_ROOM = " + std::to_string(room) + ";\n"
      "}  // namespace intro_memory\n";
  fileio::write_text_file(out_path, text);
}

// The symbols of a 32-bit ELF file: name -> (value, size).
struct Symbol {
  std::uint32_t value, size;
  bool zero_filled;  // in a section without file contents
};

std::map<std::string, Symbol> elf_symbols(const std::string& path) {
  const Bytes f = fileio::read_file(path);
  const std::string bad = path + ": not a 32-bit little-endian ELF file with symbols";
  if (f.size() < 0x34 || f[0] != 0x7F || f[1] != 'E' || f[2] != 'L' || f[3] != 'F' || f[4] != 1 || f[5] != 1)
    throw Error(bad);
  const std::uint32_t shoff = get32(f, 0x20);
  const std::uint16_t shentsize = get16(f, 0x2E, bad), shnum = get16(f, 0x30, bad);
  if (shentsize < 40 || shoff > f.size() || std::uint64_t{shnum} * shentsize > f.size() - shoff) throw Error(bad);
  auto section = [&](std::uint32_t k) { return shoff + k * shentsize; };
  std::map<std::string, Symbol> symbols;
  for (std::uint32_t k = 0; k < shnum; ++k) {
    if (get32(f, section(k) + 4) != 2) continue;  // SHT_SYMTAB
    const std::uint32_t offset = get32(f, section(k) + 16), size = get32(f, section(k) + 20);
    const std::uint32_t strings = get32(f, section(k) + 24);
    if (strings >= shnum || offset > f.size() || size > f.size() - offset) throw Error(bad);
    const std::uint32_t str_offset = get32(f, section(strings) + 16), str_size = get32(f, section(strings) + 20);
    if (str_offset > f.size() || str_size > f.size() - str_offset) throw Error(bad);
    for (std::uint32_t at = offset; at + 16 <= offset + size; at += 16) {
      const std::uint32_t name = get32(f, at);
      const std::uint16_t index = get16(f, at + 14, bad);
      if (name >= str_size || index == 0 || index >= shnum) continue;
      std::string text;
      for (std::uint32_t c = str_offset + name; c < str_offset + str_size && f[c] != 0; ++c) text += static_cast<char>(f[c]);
      const bool nobits = get32(f, section(index) + 4) == 8;  // SHT_NOBITS
      symbols[text] = {get32(f, at + 4), get32(f, at + 8), nobits};
    }
  }
  if (symbols.empty()) throw Error(bad);
  return symbols;
}

// "_ZN6assets12module_imageE" -> "assets::module_image"; other names as they are.
std::string readable(const std::string& name) {
  if (name.rfind("_ZN", 0) != 0) return name;
  std::string out;
  std::size_t at = 3;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
    std::size_t length = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') length = length * 10 + static_cast<std::size_t>(name[at++] - '0');
    if (at + length > name.size()) return name;
    if (!out.empty()) out += "::";
    out += name.substr(at, length);
    at += length;
  }
  return out.empty() ? name : out;
}

// Where the conventional memory of the program goes, piece by piece.
void print_memory(const std::string& runtime_path, const std::string& program_path, const std::string& elf_path,
                  const std::string& name) {
  const Runtime rt = parse_runtime(runtime_path);
  const Program program = parse_program(program_path, required_export(rt, "PSH_SIZE", runtime_path));
  const Layout layout = lay_out(rt, runtime_path, program);
  const std::map<std::string, Symbol> symbols = elf_symbols(elf_path);
  auto address = [&](const std::string& symbol) {
    const auto it = symbols.find(symbol);
    if (it == symbols.end()) throw Error(elf_path + ": symbol " + symbol + " missing (not linked by program.ld)");
    return it->second.value;
  };
  const std::uint32_t low_end = address("__low_end"), text_start = address("__text_start");
  const std::uint32_t text_end = address("__text_end");
  const std::uint32_t stored = static_cast<std::uint32_t>(program.stored.size());
  if (address("__module_end") + TRAILER_BYTES != stored || address("__bss_end") - stored != program.zero_bytes)
    throw Error(elf_path + ": not the program linked into " + program_path);
  std::vector<std::pair<std::string, std::uint32_t>> assets, zero_filled;
  std::uint32_t asset_bytes = 0, listed_zero = 0;
  for (const auto& [symbol, s] : symbols) {
    const std::string shown = readable(symbol);
    if (shown.rfind("assets::", 0) == 0 && s.size >= 16 && shown != "assets::module_image") {
      assets.emplace_back(shown, s.size);
      asset_bytes += s.size;
    } else if (s.zero_filled && s.size >= 1024) {
      zero_filled.emplace_back(shown, s.size);
      listed_zero += s.size;
    }
  }
  const std::uint32_t other = stored - text_end - asset_bytes - program.module_bytes - TRAILER_BYTES;
  std::printf("%s in conventional memory, in bytes:\n", name.c_str());
  auto row = [](const std::string& what, std::uint32_t bytes) {
    std::printf("  %-52s %9s  %6.1f KB\n", what.c_str(), thousands(bytes).c_str(), bytes / 1024.0);
  };
  const std::uint32_t counted = counted_image_bytes(layout.header_bytes, static_cast<std::uint32_t>(layout.image.size()));
  row("PSP", PSP_BYTES);
  row("stack (zero, stored)", rt.stack_bytes);
  row("runtime segment", static_cast<std::uint32_t>(rt.segment.size()));
  row("page-table area (zero, stored)", rt.page_area_bytes);
  row("program: header, entry, low stacks and buffers", low_end);
  row("program: code", text_end - text_start);
  for (const auto& [asset, bytes] : assets) row("program: " + asset, bytes);
  row("program: module (assets::module_image, padded)", program.module_bytes);
  row("program: other constants, data and alignment", other + (text_start - low_end));
  row("program: trailer", TRAILER_BYTES);
  row("last page of the image as DOS counts it", counted - static_cast<std::uint32_t>(layout.image.size()));
  row("zero-filled data (minimum allocation)", layout.min_paragraphs * 16);
  std::sort(zero_filled.begin(), zero_filled.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [object, bytes] : zero_filled) row("  of which " + object, bytes);
  row("  of which smaller objects", layout.min_paragraphs * 16 - listed_zero);
  row("= asked of DOS (PSP, image, minimum allocation)", layout.memory_bytes);
  row("buffers placed at run time: heap first, else behind", program.placed_bytes);
  row("= needed without extended memory, besides the content", layout.without_heap_bytes);
}

void print_need(const std::string& exe_path) {
  const std::optional<std::uint32_t> bytes = fileio::dos_load_bytes(fileio::read_file(exe_path));
  if (!bytes) throw Error(exe_path + ": not an MZ executable");
  std::printf("%u\n", static_cast<unsigned>(*bytes));
}

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: mzpack exe RUNTIME.bin PROGRAM.bin OUT.EXE\n"
               "       mzpack layout RUNTIME.bin OUT.h\n"
               "       mzpack room RUNTIME.bin PROGRAM.bin OTHER_CONTENT_BYTES OUT.h\n"
               "       mzpack memory RUNTIME.bin PROGRAM.bin PROGRAM.elf NAME\n"
               "       mzpack need EXE\n"
               "Writes the DOS executable (stack, runtime, page-table area, program),\n"
               "the C++ header of the runtime's exported offsets, or that of the room\n"
               "left for the module in conventional memory; or prints where the\n"
               "conventional memory of program NAME goes; or prints the bytes DOS\n"
               "needs free to start EXE.\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    usage(stdout);
    return 0;
  }
  try {
    if (args.size() == 4 && args[0] == "exe") {
      pack_exe(args[1], args[2], args[3]);
      return 0;
    }
    if (args.size() == 5 && args[0] == "room") {
      write_room(args[1], args[2], static_cast<std::uint32_t>(std::stoul(args[3])), args[4]);
      return 0;
    }
    if (args.size() == 5 && args[0] == "memory") {
      print_memory(args[1], args[2], args[3], args[4]);
      return 0;
    }
    if (args.size() == 2 && args[0] == "need") {
      print_need(args[1]);
      return 0;
    }
    if (args.size() == 3 && args[0] == "layout") {
      write_layout(args[1], args[2]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mzpack: %s\n", e.what());
    return 1;
  }
  usage(stderr);
  return 2;
}
