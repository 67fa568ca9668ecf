// The content of a run: given by a front end, built in, or read from the
// block behind the program's own file.
#include "intro/content.h"

#include "intro/content_file.h"

namespace intro {

namespace {
Content current;
const Content* given_content = nullptr;
bool own_file_first = false;
const std::uint8_t* replacement_image = nullptr;
std::uint32_t replacement_length = 0;
std::uint32_t serial = 1;

const Content* in_memory_content() {
  if (given_content != nullptr) return given_content;
  return own_file_first ? nullptr : builtin_content();
}
}  // namespace

const Content& content() {
  // Before any run settled it (the frame steps called on their own): the
  // content the next run would take from memory, when there is one.
  if (current.picture == nullptr) {
    if (const Content* in_memory = in_memory_content()) current = *in_memory;
  }
  return current;
}

std::uint32_t content_serial() { return serial; }

void give_content(const Content* given) { given_content = given; }

void read_own_file(bool own_file) { own_file_first = own_file; }

void replace_module(const std::uint8_t* image, std::uint32_t length) {
  replacement_image = image;
  replacement_length = image != nullptr ? length : 0;
}

ModuleSource module_source() {
  if (replacement_image != nullptr) return {replacement_image, replacement_length};
  const Content* in_memory = in_memory_content();
  if (in_memory == nullptr) return {nullptr, 0};
  return {in_memory->module, in_memory->module_bytes};
}

MemoryPlan load_content() {
  serial = serial == 0xFFFFFFFFu ? 1 : serial + 1;
  const Content* in_memory = in_memory_content();
  MemoryPlan plan;
  if (in_memory != nullptr) {
    current = *in_memory;
    const std::uint32_t none[CONTENT_PIECES] = {};
    plan = place_memory(none);
  } else {
    plan = read_content_file(current);
  }
  if (replacement_image != nullptr) {
    current.module = replacement_image;
    current.module_bytes = replacement_length;
  }
  return plan;
}

}  // namespace intro
