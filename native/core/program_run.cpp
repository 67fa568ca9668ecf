#include "program_run.h"

#include <stdexcept>
#include <string>

#include "intro/content.h"
#include "intro/program_main.h"
#include "module_file.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"
#include "tools/contentblock/content_block_file.h"

namespace core {

// A content block's pieces, and the program's view of them.
struct GivenContent {
  contentblock::Content pieces;
  intro::Content view{};

  explicit GivenContent(contentblock::Content from) : pieces(std::move(from)) {
    view.module = pieces.module.data();
    view.module_bytes = static_cast<std::uint32_t>(pieces.module.size());
    view.picture = pieces.picture.data();
    view.picture_bytes = static_cast<std::uint32_t>(pieces.picture.size());
    view.glyph_sheet = pieces.glyph_sheet.data();
    view.glyph_sheet_bytes = static_cast<std::uint32_t>(pieces.glyph_sheet.size());
    view.blob_sprite = pieces.blob_sprite.data();
    for (std::size_t k = 0; k < pieces.captions.size(); ++k) view.captions[k] = pieces.captions[k].c_str();
    view.caption_count = static_cast<int>(pieces.captions.size());
    view.settings = pieces.settings;
    view.exit_line = pieces.exit_line.c_str();
  }
};

namespace {

// The program shows --content while a run is in progress.
class ContentGiving {
 public:
  explicit ContentGiving(const GivenContent* given) {
    if (given) intro::give_content(&given->view);
  }
  ~ContentGiving() { intro::give_content(nullptr); }
  ContentGiving(const ContentGiving&) = delete;
  ContentGiving& operator=(const ContentGiving&) = delete;
};

// The program plays the --module image while a run is in progress.
class ModuleReplacement {
 public:
  explicit ModuleReplacement(const std::vector<std::uint8_t>& image) {
    if (!image.empty()) intro::replace_module(image.data(), static_cast<std::uint32_t>(image.size()));
  }
  ~ModuleReplacement() { intro::replace_module(nullptr, 0); }
  ModuleReplacement(const ModuleReplacement&) = delete;
  ModuleReplacement& operator=(const ModuleReplacement&) = delete;
};

}  // namespace

ProgramRun::ProgramRun(const MachineOptions& options) {
  if (options.content_path || options.content_bytes) {
    const std::string name = options.content_path.value_or("the content");
    content_ = std::make_unique<GivenContent>(options.content_bytes
                                                  ? contentblock::read_content(*options.content_bytes, name)
                                                  : contentblock::read_content_file(name));
    // The player reads a module blindly: the block's is held to every check --module's is.
    check_module_image(content_->pieces.module, name + " (its module image)");
  }
  if (options.module_path) module_ = read_module_image(*options.module_path);
  try {
    machine_ = std::make_unique<pc::Machine>(options.machine);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("cannot set the machine up: ") + e.what());
  }
  // At the write of index 0 no port access has passed since the frame's read
  // of tick_count, so the counter still holds that value.
  machine_->vga().on_palette_start = [this](pc::Clocks) { frame_tick_ = player::tick_count; };
  machine_->on_video_copy = [this] { present(); };
  machine_->on_retrace = [this](const pc::Retrace& r) { retrace(r); };
}

ProgramRun::~ProgramRun() = default;

Frame ProgramRun::shown(std::uint64_t retrace, pc::Clocks time) const {
  // Until the first copy the screen shows the DAC as it is.
  const pc::Palette* palette = presented_ != 0 ? &palette_ : &machine_->vga().palette();
  return {retrace, time, machine_->vga().screen(), palette, screen_tick_};
}

void ProgramRun::retrace(const pc::Retrace& retrace) {
  if (retrace.index == 0 || !on_frame) return;
  on_frame(shown(retrace.index - 1, pc::Vga::retrace_start(retrace.index - 1)));
}

void ProgramRun::present() {
  ++presented_;
  palette_ = machine_->vga().palette();
  screen_tick_ = frame_tick_;
  if (!on_present) return;
  const std::uint64_t retraces = machine_->retraces();
  on_present(shown(retraces == 0 ? 0 : retraces - 1, machine_->now()));
}

ProgramRun::Result ProgramRun::run() {
  const ContentGiving content(content_.get());
  const ModuleReplacement module(module_);
  try {
    const int exit_code = platform::host::run_program(*machine_, program_main);
    // The last refresh ends with the program.
    const std::uint64_t retraces = machine_->retraces();
    if (retraces != 0 && on_frame) on_frame(shown(retraces - 1, pc::Vga::retrace_start(retraces - 1)));
    return {false, exit_code};
  } catch (const StopRun&) {
    return {true, 0};
  }
}

std::span<const std::int16_t> ProgramRun::take_audio() { return machine_->take_audio(); }

}  // namespace core
