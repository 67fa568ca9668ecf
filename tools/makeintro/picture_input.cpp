// libjpeg reports errors through a callback that must not return: it jumps
// back to read_jpeg, which owns nothing but the decompressor at that point.
#include "picture_input.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "tools/fileio/files.h"
#include "tools/fileio/png.h"

namespace makeintro {

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Warnings (a truncated file, corrupt data) mean made-up pixels: kept to refuse the file.
void on_jpeg_message(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
}

void on_jpeg_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Empty when a picture of width x height may be read, else why not.
std::string size_problem(long width, long height) {
  if (width >= 1 && height >= 1 && width <= MAX_INPUT_SIDE && height <= MAX_INPUT_SIDE &&
      width * height <= MAX_INPUT_PIXELS) {
    return {};
  }
  return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
         std::to_string(MAX_INPUT_SIDE) + " on a side and " + std::to_string(MAX_INPUT_PIXELS) + " pixels";
}

// Decodes the whole file into `image`; returns the error text, empty when it worked.
std::string decode_jpeg(const std::vector<std::uint8_t>& bytes, RgbImage& image) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_jpeg_error;
  errors.manager.output_message = on_jpeg_message;
  errors.message[0] = '\0';
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return std::string("is not a readable JPEG file (") + errors.message + ")";
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  const int width = static_cast<int>(info.image_width);
  const int height = static_cast<int>(info.image_height);
  if (std::string problem = size_problem(width, height); !problem.empty()) {
    jpeg_destroy_decompress(&info);
    return problem;
  }
  // Allocated before decoding starts, so nothing is created between here and a jump.
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const bool damaged = errors.manager.num_warnings > 0;
  jpeg_destroy_decompress(&info);
  if (damaged) return std::string("is a damaged JPEG file (") + errors.message + ")";
  return {};
}

}  // namespace

RgbImage read_picture(const std::string& path) {
  const std::vector<std::uint8_t> bytes = fileio::read_file(path);
  static constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), PNG_SIGNATURE, 4) == 0) {
    return fileio::read_png_rgb(path, bytes, [](const fileio::PngHeader& header) {
      if (const std::string problem = size_problem(header.width, header.height); !problem.empty()) {
        throw std::runtime_error(problem);
      }
    });
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    RgbImage image;
    const std::string error = decode_jpeg(bytes, image);
    if (!error.empty()) throw fileio::FileError(path, error);
    return image;
  }
  throw fileio::FileError(path, "is neither a PNG nor a JPEG file");
}

}  // namespace makeintro
