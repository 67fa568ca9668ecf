// VideoFile over the encoder module, loaded from beside the executable the
// first time a video is made.
#include "video_file.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "tools/fileio/files.h"
#include "video_encoder.h"

namespace video {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first: for a text shorter than the ending, such as "a" against ".mp4", the
  // subtraction would wrap to a huge position and compare would throw std::out_of_range.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

OpenVideoEncoder load_module(const std::string& path) {
  static OpenVideoEncoder entry = nullptr;
  // Later calls reuse the entry. A failed load leaves it null, so the next call tries again;
  // `path` serves only the error texts.
  if (entry) return entry;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string module = (self.parent_path() / VIDEO_MODULE).string();
  // RTLD_NOW resolves the module's functions here, so a missing one fails at opening and not in
  // the middle of a video.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
  if (!handle) throw std::runtime_error("cannot write " + path + ": cannot load the video encoder: " + ::dlerror());
  entry = reinterpret_cast<OpenVideoEncoder>(::dlsym(handle, VIDEO_MODULE_ENTRY));
  if (!entry) throw std::runtime_error("cannot write " + path + ": " + module + " has no " + VIDEO_MODULE_ENTRY);
  return entry;
}

}  // namespace

bool is_video_path(const std::string& path) { return ends_with(path, ".mp4") || ends_with(path, ".mkv"); }

bool sound_rate_fits(const std::string& path, std::uint32_t hz) {
  // Any name that doesn't end in ".mp4" passes with every rate; is_video_path is what judges the
  // extension.
  if (!ends_with(path, ".mp4")) return true;
  for (const std::uint32_t aac : {22'050u, 24'000u, 32'000u, 44'100u, 48'000u, 64'000u, 88'200u, 96'000u}) {
    if (hz == aac) return true;
  }
  return false;
}

VideoFile::VideoFile(const std::string& path, const VideoSettings& settings)
    : format_(settings.format),
      temporary_(fileio::temporary_for(path)),
      encoder_(load_module(path)(path, fileio::temporary_for(path), settings)) {}

// Defaulted here, where VideoEncoder is a complete type: the unique_ptr needs that to delete the
// encoder.
VideoFile::~VideoFile() = default;

int VideoFile::frames_per_second() const {
  return format_ == VideoFormat::upload ? UPLOAD_FRAMES_PER_SECOND : FRAMES_PER_SECOND;
}

// Refresh n is on the screen from n / 70 s to (n + 1) / 70 s; picture k,
// at k / 60 s, shows the refresh it falls in.
void VideoFile::add_frame(const std::uint8_t* indices, std::span<const std::uint8_t, 768> palette) {
  const std::uint64_t shown_until = ++refreshes_ * static_cast<std::uint64_t>(frames_per_second());
  while (frames_ * FRAMES_PER_SECOND < shown_until) {
    encoder_->add_frame(indices, palette);
    ++frames_;
  }
}

void VideoFile::add_audio(std::span<const std::int16_t> samples) { encoder_->add_audio(samples); }

void VideoFile::finish() { encoder_->finish(); }

std::uint64_t VideoFile::file_bytes() const { return encoder_->file_bytes(); }

}  // namespace video
