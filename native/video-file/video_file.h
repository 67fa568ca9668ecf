// A video file of the intro in one of two formats:
//   native  one picture per refresh at exactly 70 per second, each a
//           320 x 200 palette image scaled up by whole factors with nearest
//           neighbours;
//   upload  what upload sites take: 1920 x 1080 at 60 pictures a second, the
//           picture at 4:3 (1440 x 1080, scaled by area) between black bars,
//           each the frame the screen showed at that picture's moment, so
//           that picture and sound keep their exact times;
// with the card's stereo mix as the sound track. By the name's extension:
//   .mp4  H.264 (4:2:0, BT.709, constant-quality factor `crf`) and AAC;
//   .mkv  lossless: FFV1 in RGB and FLAC.
// Frames and audio are encoded on threads of their own while the caller goes
// on; the file appears whole or not at all. Errors throw std::runtime_error
// naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tools/fileio/temporaries.h"

namespace video {

class VideoEncoder;

inline constexpr int SOURCE_WIDTH = 320;
inline constexpr int SOURCE_HEIGHT = 200;
inline constexpr int FRAMES_PER_SECOND = 70;  // the emulated VGA's refresh, exactly
inline constexpr int AUDIO_CHANNELS = 2;

enum class VideoFormat { native, upload };

inline constexpr int UPLOAD_WIDTH = 1920, UPLOAD_HEIGHT = 1080;
inline constexpr int UPLOAD_PICTURE_WIDTH = 1440;  // 4:3 in 1080 rows
inline constexpr int UPLOAD_FRAMES_PER_SECOND = 60;

struct VideoSettings {
  VideoFormat format = VideoFormat::native;
  int scale_x = 4, scale_y = 4;  // native: 1280 x 800; 5 x 6 gives the 4:3 picture, 1600 x 1200
  int crf = 20;                  // .mp4: 0 (best) to 51
  int audio_hz = 44'100;         // the sound track's rate
};

// Whether `path` names a container we write (.mp4 or .mkv).
bool is_video_path(const std::string& path);
// Whether the sound encoder for `path` takes `hz`: FLAC any rate, AAC its
// standard rates.
bool sound_rate_fits(const std::string& path, std::uint32_t hz);

class VideoFile {
 public:
  VideoFile(const std::string& path, const VideoSettings& settings);
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // The next refresh: SOURCE_WIDTH x SOURCE_HEIGHT palette indices and 256
  // colours as 8-bit red, green, blue. Both are copied. In the upload format
  // a refresh that no picture's moment falls in is left out.
  void add_frame(const std::uint8_t* indices, std::span<const std::uint8_t, 768> palette);
  // The mix that goes with the frames so far: interleaved stereo 16-bit at the settings' rate.
  void add_audio(std::span<const std::int16_t> samples);
  // Encodes what is left, writes the file's index and renames it into place.
  void finish();

  // Pictures in the file so far, and their rate.
  std::uint64_t frames() const { return frames_; }
  int frames_per_second() const;
  std::uint64_t file_bytes() const;  // after finish()

 private:
  VideoFormat format_;
  fileio::HeldTemporary temporary_;  // the encoder's file until it is renamed into place
  std::unique_ptr<VideoEncoder> encoder_;
  std::uint64_t refreshes_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace video
