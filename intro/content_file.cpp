/*
 * Loads the content block that sits behind the program in its own executable and hands out
 * pointers to its pieces. Control runs one way: the path comes from the DOS environment, the MZ
 * header gives the block's start, the header and directory are checked, and only then are the
 * pieces read. Small pieces go into fixed buffers; the large ones wait until their lengths have
 * fixed the memory plan. Failures found here end the process through fail, so no step returns an
 * error to its caller.
 */
#include "intro/content_file.h"

#include "intro/message.h"
#include "platform/platform.h"

namespace intro {

namespace {

using namespace block;

constexpr std::uint8_t EXIT_NO_FILE = 2;        // DOS's "file not found"
constexpr std::uint8_t EXIT_READ_FAILED = 30;   // DOS's "read fault"
constexpr std::uint8_t EXIT_DAMAGED_BLOCK = 13;  // DOS's "invalid data"
constexpr std::uint8_t DOS_OPEN_READ = 0x3D, DOS_CLOSE = 0x3E, DOS_READ = 0x3F, DOS_SEEK = 0x42, DOS_GET_PSP = 0x62;
constexpr std::uint32_t PSP_ENVIRONMENT = 0x2C;
constexpr std::uint32_t ENVIRONMENT_LIMIT = 0x8000;  // DOS keeps an environment below 32 KB
constexpr std::uint32_t MZ_HEADER_BYTES = 0x1C;
constexpr std::uint32_t MAX_PATH_BYTES = 128;

// The pieces kept in the program's own data: small, fixed at most.
char path[MAX_PATH_BYTES + 1];
// Static because the Content keeps pointers into these buffers after the load has returned. Each
// row has one byte more than the longest caption, for the terminator the block leaves out.
char caption_text[MAX_CAPTIONS][MAX_CAPTION_BYTES + 1];
char exit_line_text[MAX_TEXT_BYTES + 1];
// Room for the header and the largest directory accepted: 16 + 16 x 16 = 272 bytes.
std::uint8_t head[HEADER_BYTES + MAX_PIECES * ENTRY_BYTES];

// Until find_own_path has stored something, path is empty and the fixed name stands in. A
// dos_error of 0 leaves out the bracketed part.
[[noreturn]] void fail(const char* reason, std::uint8_t exit_code, std::uint32_t dos_error = 0) {
  Message message;
  message.text(path[0] != '\0' ? path : "INTRO.EXE").text(": ").text(reason);
  if (dos_error != 0) message.text(" (DOS error ").decimal(dos_error).text(")");
  message.text("\r\n");
  platform::exit_with_message(message.c_str(), exit_code);
}

[[noreturn]] void fail_block(Error error) { fail(error_text(error), EXIT_DAMAGED_BLOCK); }

// DOS reports a failed call by setting carry, with the error code then in AX.
bool carry(const platform::Registers& regs) { return (regs.eflags & platform::FLAG_CARRY) != 0; }

// The program's path: after the environment's strings and their closing
// empty string, a word (the count of strings that follow, 1) and the path.
void find_own_path() {
  platform::Registers regs;
  regs.eax = std::uint32_t{DOS_GET_PSP} << 8;
  platform::int21(regs);
  // DOS returns a real-mode segment in BX; times 16 it is a linear address, so 1234h becomes
  // 12340h.
  const std::uint32_t psp = (regs.ebx & 0xFFFF) * 16;
  const std::uint32_t environment = std::uint32_t{platform::flat_read16(psp + PSP_ENVIRONMENT)} * 16;
  std::uint32_t at = environment;
  const std::uint32_t end = environment + ENVIRONMENT_LIMIT;
  // Each round skips one string and its zero, stopping on the zero that is the empty string. With
  // "A=1", 0, "B=2", 0, 0 the stop is at offset 8, the count word at 9 and the path at 11.
  while (at < end && platform::flat_read8(at) != 0) {
    while (at < end && platform::flat_read8(at) != 0) ++at;
    ++at;
  }
  at += 1;  // the empty string's zero
  if (at + 2 >= end || platform::flat_read16(at) == 0) fail("cannot find its own file: DOS gave no program path", EXIT_NO_FILE);
  at += 2;
  std::uint32_t length = 0;
  while (length < MAX_PATH_BYTES && platform::flat_read8(at + length) != 0) {
    path[length] = static_cast<char>(platform::flat_read8(at + length));
    ++length;
  }
  path[length] = '\0';
  // Reaching the limit means no terminator was seen within 128 bytes, so the longest path accepted
  // is 127 characters.
  if (length == 0 || length == MAX_PATH_BYTES) fail("cannot find its own file: DOS gave no program path", EXIT_NO_FILE);
}

// Wraps one DOS file handle. open must come before any other call, and close is explicit, as there
// is no destructor.
class OwnFile {
 public:
  void open() {
    const platform::DosBuffer buffer = platform::dos_buffer();
    std::uint32_t k = 0;
    for (; path[k] != '\0'; ++k) buffer.data[k] = static_cast<std::uint8_t>(path[k]);
    buffer.data[k] = 0;
    platform::Registers regs;
    regs.eax = std::uint32_t{DOS_OPEN_READ} << 8;  // read only
    regs.edx = buffer.offset;
    platform::int21(regs);
    if (carry(regs)) fail("cannot open its own file to read its content", EXIT_NO_FILE, regs.eax & 0xFFFF);
    handle_ = regs.eax & 0xFFFF;
  }

  void close() {
    platform::Registers regs;
    regs.eax = std::uint32_t{DOS_CLOSE} << 8;
    regs.ebx = handle_;
    platform::int21(regs);
  }

  // Moves to `offset` from the start (from_end: from the end); returns the new position.
  std::uint32_t seek(std::uint32_t offset, bool from_end = false) {
    platform::Registers regs;
    // AL picks the origin: 0 the start, 2 the end. The offset is split over CX:DX and the new
    // position returns in DX:AX, so seek(0, true) yields the file's size.
    regs.eax = std::uint32_t{DOS_SEEK} << 8 | (from_end ? 2u : 0u);
    regs.ebx = handle_;
    regs.ecx = offset >> 16;
    regs.edx = offset & 0xFFFF;
    platform::int21(regs);
    if (carry(regs)) fail("cannot read its own file", EXIT_READ_FAILED, regs.eax & 0xFFFF);
    return (regs.edx & 0xFFFF) << 16 | (regs.eax & 0xFFFF);
  }

  // `bytes` into `to` through the DOS buffer, each part added to `sum`;
  // fewer bytes than asked is a block cut short.
  void read(std::uint8_t* to, std::uint32_t bytes, Checksum* sum = nullptr) {
    const platform::DosBuffer buffer = platform::dos_buffer();
    while (bytes != 0) {
      // The count travels in the 16-bit CX and AX, so a part has to stay below 64 KB.
      const std::uint32_t part = bytes < buffer.size ? bytes : buffer.size;
      platform::Registers regs;
      regs.eax = std::uint32_t{DOS_READ} << 8;
      regs.ebx = handle_;
      regs.ecx = part;
      regs.edx = buffer.offset;
      platform::int21(regs);
      if (carry(regs)) fail("cannot read its own file", EXIT_READ_FAILED, regs.eax & 0xFFFF);
      // At the end of the file DOS returns a smaller count without setting carry, so the count
      // needs its own test.
      if ((regs.eax & 0xFFFF) != part) fail_block(Error::past_the_end);
      __builtin_memcpy(to, buffer.data, part);
      if (sum != nullptr) sum->add(to, part);
      to += part;
      bytes -= part;
    }
  }

 private:
  std::uint32_t handle_ = 0;
};

std::uint32_t get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }

// A piece read to `to` at the block's `start` and checked.
void read_piece(OwnFile& file, std::uint32_t start, Kind kind, const PieceRef& ref, std::uint8_t* to) {
  file.seek(start + ref.offset);
  Checksum sum;
  file.read(to, ref.length, &sum);
  if (sum.value() != ref.checksum) fail_block(Error::checksum);
  const Error error = check_piece(kind, to, ref);
  if (error != Error::none) fail_block(error);
}

void read_text(OwnFile& file, std::uint32_t start, Kind kind, const PieceRef& ref, char* to) {
  // An absent text has length 0: nothing is read and the result is an empty string. The buffer
  // needs ref.length + 1 bytes.
  if (ref.length != 0) read_piece(file, start, kind, ref, reinterpret_cast<std::uint8_t*>(to));
  to[ref.length] = '\0';
}

}  // namespace

MemoryPlan read_content_file(Content& content) {
  find_own_path();
  OwnFile file;
  file.open();
  // The block begins where the MZ header says the load image ends.
  std::uint8_t mz[MZ_HEADER_BYTES];
  file.read(mz, MZ_HEADER_BYTES);
  const std::uint32_t last_page = get16(mz + 2), pages = get16(mz + 4);
  if (mz[0] != 'M' || mz[1] != 'Z' || pages == 0) fail("is not the executable it was started from", EXIT_NO_FILE);
  // The header counts 512-byte pages, the last perhaps partly used; last_page 0 means it is full.
  // With 3 pages and last_page 80 the block starts at 2 x 512 + 80 = 1104, with last_page 0 at
  // 1536.
  const std::uint32_t start = (pages - (last_page != 0 ? 1 : 0)) * 512 + last_page;
  const std::uint32_t size = file.seek(0, true);
  if (size <= start) fail("has no content block behind its program", EXIT_DAMAGED_BLOCK);
  const std::uint32_t available = size - start;
  if (available < HEADER_BYTES) fail_block(Error::too_short);
  file.seek(start);
  file.read(head, HEADER_BYTES);
  const std::uint32_t directory = directory_bytes(head);
  std::uint32_t head_bytes = HEADER_BYTES;
  // A directory of 0 or more than 256 bytes is not read, which keeps head from overrunning;
  // read_layout then judges the header alone.
  if (directory != 0 && directory <= MAX_PIECES * ENTRY_BYTES) {
    // The subtraction cannot wrap, since available was found to be at least HEADER_BYTES above.
    if (directory > available - HEADER_BYTES) fail_block(Error::too_short);
    file.read(head + HEADER_BYTES, directory);
    head_bytes += directory;
  }
  Layout layout;
  const Error error = read_layout(head, head_bytes, available, layout);
  if (error != Error::none) fail_block(error);

  // Settings and texts into the program's own data; the rest where the plan puts them.
  std::uint8_t settings[SETTINGS_BYTES];
  read_piece(file, start, Kind::settings, layout.settings, settings);
  for (int k = 0; k < layout.caption_count; ++k) read_text(file, start, Kind::caption, layout.captions[k], caption_text[k]);
  read_text(file, start, Kind::exit_line, layout.exit_line, exit_line_text);
  // The order here has to match the MODULE, PICTURE, GLYPH_SHEET and BLOB_SPRITE indexes used on
  // plan.at below.
  const std::uint32_t sizes[CONTENT_PIECES] = {layout.module.length, layout.picture.length, layout.glyph_sheet.length,
                                               layout.blob_sprite.length};
  const MemoryPlan plan = place_memory(sizes);
  read_piece(file, start, Kind::module, layout.module, plan.at[MODULE]);
  read_piece(file, start, Kind::picture, layout.picture, plan.at[PICTURE]);
  read_piece(file, start, Kind::glyph_sheet, layout.glyph_sheet, plan.at[GLYPH_SHEET]);
  read_piece(file, start, Kind::blob_sprite, layout.blob_sprite, plan.at[BLOB_SPRITE]);
  file.close();

  content.module = plan.at[MODULE];
  content.module_bytes = layout.module.length;
  content.picture = plan.at[PICTURE];
  content.picture_bytes = layout.picture.length;
  content.glyph_sheet = plan.at[GLYPH_SHEET];
  content.glyph_sheet_bytes = layout.glyph_sheet.length;
  content.blob_sprite = plan.at[BLOB_SPRITE];
  // Slots past caption_count are set to nullptr, so nothing from before remains in them.
  for (int k = 0; k < MAX_CAPTIONS; ++k) content.captions[k] = k < layout.caption_count ? caption_text[k] : nullptr;
  content.caption_count = layout.caption_count;
  // Decoded into a value, so the raw bytes may stay on this function's stack, unlike the texts.
  content.settings = read_settings(settings);
  content.exit_line = exit_line_text;
  return plan;
}

}  // namespace intro
