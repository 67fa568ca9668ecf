// Inputs for make-intro's end-to-end test, made here rather than taken from
// anyone:
//   make-intro-fixtures photo OUT.png|OUT.jpg WIDTH HEIGHT
//       a photograph-like picture: a sky-blue background with sensor noise
//       around a sunlit hill of smooth gradients and a dark tree;
//   make-intro-fixtures landscape|night|logo OUT.png WIDTH HEIGHT
//       a photograph with no background to speak of (a dusk sky of
//       gradients over hills and water, with grain), a dark one (the same at
//       night), and a logo (a gold ring and bars on navy);
//   make-intro-fixtures big-song OUT.s3m [SAMPLE_BYTES]
//       a valid S3M of that many sample bytes (default 360,000, more than
//       any DOS program has room for);
//   make-intro-fixtures module-of INTRO.EXE OUT.bin
//       the module image a release's INTRO.EXE carries in its content block;
//   make-intro-fixtures ending-of INTRO.EXE
//       its settings' end_tick and fade_out_ticks (decimal) and its exit line,
//       one to a line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "s3m_model.h"
#include "s3m_write.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/fileio/files.h"
#include "tools/fileio/png.h"

namespace {

// Works in fractions of the picture, u across and v downwards, both from 0 up to but not including
// 1, so the scene keeps its composition at any size. The cases run front to back: the first match
// decides the colour and the rest is sky.
RgbImage photo(int w, int h) {
  RgbImage image(w, h);
  // The fixed seed repeats the same noise on every run with the same standard library; the
  // standard fixes mt19937's sequence but not how normal_distribution uses it.
  std::mt19937 noise(12345);
  std::normal_distribution<double> grain(0.0, 3.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r = 120, g = 170, b = 230;  // the sky: the picture's border
      // The crest's height as v, where a larger v is lower: 0.62 at the left edge, about 0.72 at u
      // = 0.3.
      const double hill = 0.62 + 0.12 * std::sin(u * 5.0) - 0.08 * u;
      const double tx = (u - 0.7) / 0.06, ty = (v - 0.45) / 0.18;
      // Tested before the hill because the crown overlaps it: at u = 0.7 the crown reaches down to
      // v = 0.63, while the crest is near 0.52.
      if (tx * tx + ty * ty < 1.0) {
        r = 40 + 20 * v, g = 70 + 30 * v, b = 30;  // the tree's crown
      } else if (v > hill) {
        // Light is strongest at u = 0.3: on the crest there it is 1.0, which makes green 140 + 90
        // = 230.
        const double light = 0.6 + 0.4 * std::cos((u - 0.3) * 3.0) * (1.0 - (v - hill));
        r = 90 + 120 * light * (1 - v), g = 140 + 90 * light, b = 40 + 30 * v;
      } else if (std::hypot(u - 0.2, v - 0.22) < 0.07) {
        r = 255, g = 240, b = 180;  // the sun
      }
      std::uint8_t* p = image.pixel(x, y);
      // One draw serves all three channels, so the grain changes the brightness and hardly the
      // hue.
      const double n = grain(noise);
      const auto clamp = [](double c) {
        // Limits before the conversion, since a noisy value can leave the byte range: 255 + 4.2
        // must stay 255 and not wrap to a dark 3.
        return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, c))));
      };
      p[0] = clamp(r + n), p[1] = clamp(g + n), p[2] = clamp(b + n);
    }
  }
  return image;
}

// A landscape whose every part varies: no colour covers much of it.
RgbImage landscape(int w, int h, double light) {
  RgbImage image(w, h);
  std::mt19937 noise(777);
  std::normal_distribution<double> grain(0.0, 5.0);
  const auto clamp = [](double c) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, c))));
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      // Sky: deep blue at the top to orange at the horizon, with clouds.
      const double t = v / 0.55;
      double r = 30 + 220 * t, g = 40 + 120 * t, b = 140 - 60 * t;
      const double cloud = 0.5 + 0.5 * std::sin(u * 17.0 + std::sin(v * 23.0) * 2.0) * std::sin(v * 31.0);
      r += 30 * cloud, g += 20 * cloud, b += 25 * cloud;
      const double hill = 0.5 + 0.07 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
      if (v > 0.78) {  // water: the sky again, rippled and darker
        const double ripple = 0.5 + 0.5 * std::sin(v * 180.0 + std::sin(u * 40.0) * 3.0);
        r = 60 + 120 * ripple * (1.0 - v) * 3, g = 50 + 60 * ripple, b = 90 + 50 * ripple;
      } else if (v > hill) {  // hills: greens and browns by height and slope
        const double d = (v - hill) / (0.78 - hill);
        const double tex = 0.5 + 0.5 * std::sin(u * 70.0 + v * 40.0) * std::cos(u * 33.0 - v * 90.0);
        r = 50 + 90 * d + 40 * tex, g = 90 + 70 * (1 - d) + 30 * tex, b = 30 + 30 * tex;
      }
      const double n = grain(noise);
      std::uint8_t* p = image.pixel(x, y);
      p[0] = clamp(r * light + n), p[1] = clamp(g * light + n), p[2] = clamp(b * light + n);
    }
  }
  return image;
}

// A logo: a gold ring and three bars on a navy ground.
RgbImage logo(int w, int h) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / h - 0.5 * w / h + 0.5, v = double(y) / h;
      const double d = std::hypot(u - 0.5, v - 0.45);
      std::uint8_t c[3] = {16, 24, 72};  // navy
      const bool ring = d > 0.22 && d < 0.3;
      const bool bar = v > 0.8 && v < 0.86 && std::fmod(u * 10.0, 2.0) < 1.4 && u > 0.2 && u < 0.8;
      if (ring || bar) c[0] = 230, c[1] = 180, c[2] = 40;
      // anti-aliased edge of the ring
      if (std::fabs(d - 0.22) < 0.004 || std::fabs(d - 0.3) < 0.004) c[0] = 123, c[1] = 102, c[2] = 56;
      std::uint8_t* p = image.pixel(x, y);
      p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  }
  return image;
}

void write_jpeg(const std::string& path, const RgbImage& image) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the output itself; the caller has to free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs in_color_space set beforehand, since the defaults are chosen from it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(image.pixel(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the encoder; buffer and size are final only after this call.
  jpeg_finish_compress(&info);
  fileio::write_file(path, std::vector<std::uint8_t>(buffer, buffer + size));
  jpeg_destroy_compress(&info);
  std::free(buffer);
}

// `sample_bytes` of samples in instruments of at most 60,000 bytes, every one played.
std::vector<std::uint8_t> big_song(std::size_t sample_bytes) {
  s3m::Module m;
  m.title = "too large";
  m.channel_settings.fill(s3m::CHANNEL_UNUSED);
  m.channel_settings[0] = 0;
  s3m::Pattern p;
  // Each instrument's note on a row of the one pattern, 8 rows apart where 64 rows hold them so.
  const std::size_t count = (sample_bytes + 59999) / 60000;
  if (count > p.rows.size()) throw std::runtime_error("big-song: more instruments than the pattern has rows");
  const std::size_t step = std::min<std::size_t>(8, p.rows.size() / std::max<std::size_t>(count, 1));
  for (int k = 0; sample_bytes > 0; ++k) {
    s3m::Instrument i;
    i.type = s3m::InstrumentType::sample;
    i.name = "noise " + std::to_string(k + 1);
    i.data.resize(std::min<std::size_t>(sample_bytes, 60000));
    sample_bytes -= i.data.size();
    for (std::size_t n = 0; n < i.data.size(); ++n) i.data[n] = static_cast<std::uint8_t>((n * (k + 3) * 37) >> 3);
    m.instruments.push_back(i);
    s3m::Cell& c = p.rows[static_cast<std::size_t>(k) * step][0];
    c.has_note = true, c.note = 0x40, c.instrument = static_cast<std::uint8_t>(k + 1);
  }
  m.patterns = {p};
  m.orders = {0, s3m::ORDER_END};
  return s3m::write_s3m(m);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "photo") {
      const RgbImage image = photo(std::stoi(args[2]), std::stoi(args[3]));
      if (args[1].size() > 4 && args[1].substr(args[1].size() - 4) == ".jpg")
        write_jpeg(args[1], image);
      else
        fileio::write_rgb_png(args[1], image);
      return 0;
    }
    if (args.size() == 4 && (args[0] == "landscape" || args[0] == "night" || args[0] == "logo")) {
      const int w = std::stoi(args[2]), h = std::stoi(args[3]);
      fileio::write_rgb_png(args[1], args[0] == "logo" ? logo(w, h) : landscape(w, h, args[0] == "night" ? 0.3 : 1.0));
      return 0;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "big-song") {
      fileio::write_file(args[1], big_song(args.size() == 3 ? std::stoul(args[2]) : 360000));
      return 0;
    }
    if (args.size() == 2 && args[0] == "ending-of") {
      const contentblock::Content c = contentblock::read_content_file(args[1]);
      std::printf("%u\n%u\n%s\n", static_cast<unsigned>(c.settings.end_tick),
                  static_cast<unsigned>(c.settings.fade_out_ticks), c.exit_line.c_str());
      return 0;
    }
    if (args.size() == 3 && args[0] == "module-of") {
      fileio::write_file(args[2], contentblock::read_content_file(args[1]).module);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-intro-fixtures: %s\n", e.what());
    return 1;
  }
  std::fputs("usage: make-intro-fixtures photo OUT.png|OUT.jpg WIDTH HEIGHT | big-song OUT.s3m [SAMPLE_BYTES]\n"
             "       make-intro-fixtures landscape|night|logo OUT.png WIDTH HEIGHT\n"
             "       make-intro-fixtures module-of INTRO.EXE OUT.bin | ending-of INTRO.EXE\n",
             stderr);
  return 2;
}
