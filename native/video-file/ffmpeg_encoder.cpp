// The encoder module: the container and the two encoders. The caller's thread scales and
// converts each picture; one thread feeds the picture encoder (which has
// threads of its own), another the sound encoder; both hand their packets to
// the muxer under one lock. Everything FFmpeg stays in this file.
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "picture.h"
#include "work_queue.h"

namespace video {

namespace {

// Counted in converted pictures, each with a whole output-sized buffer, while QUEUED_SOUND counts
// add_audio calls of whatever length.
constexpr std::size_t QUEUED_PICTURES = 32;
constexpr std::size_t QUEUED_SOUND = 256;
// Multiplied by the frame rate for the .mp4 encoder: at 60 pictures a second a key frame comes at
// least every 120 pictures, which bounds how far a player must decode after a seek.
constexpr int GOP_SECONDS = 2;
constexpr int AAC_BITS_PER_SECOND = 192'000;
constexpr std::size_t PALETTE_BYTES = 768;
// The upload format's bars: BT.709 limited-range black, no colour.
constexpr std::uint8_t LIMITED_BLACK = 16, NO_CHROMA = 128;

// The size test must come first: without it the subtraction would wrap for a text shorter than
// `end`. The comparison is case-sensitive, so ".MP4" does not match ".mp4".
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string av_message(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE];
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, so the unique_ptr is not disturbed.
struct FreeCodec {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FreeResampler {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FreeFifo {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using Codec = std::unique_ptr<AVCodecContext, FreeCodec>;
using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;

}  // namespace

// One output file from open() to finish(). Everything is written under the temporary name, and
// `path` appears only once the file is complete. The picture handler, the sound handler and the
// caller each keep to their own members; what they share is guarded by `muxer`, `pool_mutex` or
// the atomic `abandoned`.
struct Encoder {
  const std::string path, temporary;
  const bool mp4;
  const VideoSettings settings;
  const bool upload;
  // Initialised from `upload`, so these must stay declared after it.
  const int width, height, rate;
  // upload: the 4:3 picture's place and its scalers, luma and chroma.
  const int picture_x;
  // Empty unless `upload` is set; the chroma scaler also needs .mp4, because the .mkv path scales
  // full-size colour channels with the luma scaler alone.
  std::optional<AreaScaler> luma_scaler, chroma_scaler;

  // A raw pointer, freed in the destructor. It also owns the two streams below, which are never
  // freed on their own.
  AVFormatContext* format = nullptr;
  bool file_open = false, committed = false;
  std::mutex muxer;  // the container is written from both encoder threads

  Codec picture_codec, sound_codec;
  AVStream* picture_stream = nullptr;
  AVStream* sound_stream = nullptr;
  Packet picture_packet, sound_packet;
  std::int64_t next_picture = 0;  // on the picture thread

  std::mutex pool_mutex;
  // Pushed by the picture thread and popped by the caller's thread, hence the mutex. Reuse saves
  // allocating a full picture for each frame.
  std::vector<Frame> free_pictures;  // converted pictures' buffers, back from the encoder

  std::unique_ptr<SwrContext, FreeResampler> resampler;
  std::unique_ptr<AVAudioFifo, FreeFifo> fifo;
  // In samples per channel, which is the sound codec's time base of 1/hz.
  std::int64_t next_sample = 0;  // on the sound thread
  std::uint64_t bytes = 0;
  std::atomic<bool> abandoned{false};

  // Last, so that they stop before the rest goes.
  std::optional<WorkQueue<Frame>> pictures;
  std::optional<WorkQueue<std::vector<std::int16_t>>> sound;

  Encoder(const std::string& file_path, const std::string& temporary_path, const VideoSettings& s)
      : path(file_path),
        temporary(temporary_path),
        mp4(ends_with(file_path, ".mp4")),
        settings(s),
        upload(s.format == VideoFormat::upload),
        width(upload ? UPLOAD_WIDTH : SOURCE_WIDTH * s.scale_x),
        height(upload ? UPLOAD_HEIGHT : SOURCE_HEIGHT * s.scale_y),
        rate(upload ? UPLOAD_FRAMES_PER_SECOND : FRAMES_PER_SECOND),
        picture_x((UPLOAD_WIDTH - UPLOAD_PICTURE_WIDTH) / 2) {
    if (!upload) return;
    luma_scaler.emplace(SOURCE_WIDTH, SOURCE_HEIGHT, UPLOAD_PICTURE_WIDTH, UPLOAD_HEIGHT);
    // 4:2:0 for .mp4: the chroma's area means are those of the luma's.
    if (mp4) chroma_scaler.emplace(SOURCE_WIDTH, SOURCE_HEIGHT, UPLOAD_PICTURE_WIDTH / 2, UPLOAD_HEIGHT / 2);
  }

  // Also the way out after a failure. `abandoned` is set first, so that handlers still called
  // return without encoding. The queues go before the codecs and the container because their
  // handlers use both. After a successful finish() `file_open` is false, so nothing is closed or
  // removed here.
  ~Encoder() {
    abandoned = true;
    pictures.reset();
    sound.reset();
    picture_codec.reset();
    sound_codec.reset();
    if (format) {
      if (file_open) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    if (file_open && !committed) std::remove(temporary.c_str());
  }

  [[noreturn]] void fail(const std::string& what, int code = 0) const {
    throw std::runtime_error("cannot write " + path + ": " + what + (code ? ": " + av_message(code) : ""));
  }
  // FFmpeg reports errors as negative numbers; zero and positive results are successes, such as
  // the 1 that avformat_write_header may return.
  void check(int code, const char* what) const {
    if (code < 0) fail(what, code);
  }

  // The order matters: the codecs read the container's flags and add their streams to it, the
  // header describes those streams, and the queues start last because their handlers need all of
  // it.
  void open() {
    if (!ends_with(path, ".mp4") && !ends_with(path, ".mkv")) fail("the name ends in neither .mp4 nor .mkv");
    if (settings.scale_x < 1 || settings.scale_y < 1) fail("the scale factors must be at least 1");
    av_log_set_level(AV_LOG_ERROR);  // no encoder statistics on our terminal
    check(avformat_alloc_output_context2(&format, nullptr, mp4 ? "mp4" : "matroska", temporary.c_str()),
          "no container");
    open_picture_codec();
    open_sound_codec();
    picture_packet.reset(av_packet_alloc());
    sound_packet.reset(av_packet_alloc());
    if (!picture_packet || !sound_packet) fail("out of memory");
    check(avio_open(&format->pb, temporary.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
    file_open = true;
    AVDictionary* options = nullptr;
    // The index up front, so that a browser starts playing before the whole file is in.
    if (mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format, &options);
    // Freed before the result is checked, since check() may throw and would leak the dictionary.
    // The codec options are handled the same way.
    av_dict_free(&options);
    check(written, "cannot write the header");
    pictures.emplace(QUEUED_PICTURES, [this](Frame& f) { encode_picture(std::move(f)); });
    sound.emplace(QUEUED_SOUND, [this](std::vector<std::int16_t>& s) { encode_sound(s); });
  }

  Codec new_codec(const char* name) const {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) fail(std::string("this FFmpeg has no ") + name + " encoder");
    Codec context(avcodec_alloc_context3(codec));
    if (!context) fail("out of memory");
    // Such containers store the codec's parameters once in their header instead of in the packets.
    // The encoder has to know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context;
  }

  // Call it only after avcodec_open2: the parameters are copied at this moment, including the
  // header data the encoder makes while opening.
  AVStream* add_stream(const AVCodecContext* context) const {
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream) fail("out of memory");
    check(avcodec_parameters_from_context(stream->codecpar, context), "stream parameters");
    stream->time_base = context->time_base;
    return stream;
  }

  void open_picture_codec() {
    picture_codec = new_codec(mp4 ? "libx264" : "ffv1");
    AVCodecContext* c = picture_codec.get();
    c->width = width;
    c->height = height;
    c->time_base = {1, rate};  // one tick per picture
    c->framerate = {rate, 1};
    c->sample_aspect_ratio = {1, 1};  // the scale factors (or the upload's 4:3 picture) give it its shape
    c->thread_count = 0;              // as many as the machine has
    AVDictionary* options = nullptr;
    if (mp4) {
      c->pix_fmt = AV_PIX_FMT_YUV420P;
      c->gop_size = GOP_SECONDS * rate;
      c->color_range = AVCOL_RANGE_MPEG;
      c->colorspace = AVCOL_SPC_BT709;
      c->color_primaries = AVCOL_PRI_BT709;
      c->color_trc = AVCOL_TRC_BT709;
      // superfast: the whole timeline in about 2 s here; veryfast takes twice the processor time.
      av_dict_set(&options, "preset", "superfast", 0);
      av_dict_set(&options, "crf", std::to_string(settings.crf).c_str(), 0);
    } else {
      // Four bytes per pixel with the last unused. FFV1 is lossless, so the palette's colours are
      // kept without a conversion to YUV or halved chroma.
      c->pix_fmt = AV_PIX_FMT_BGR0;
      c->color_range = AVCOL_RANGE_JPEG;
      c->colorspace = AVCOL_SPC_RGB;
      c->color_primaries = AVCOL_PRI_BT709;
      c->color_trc = AVCOL_TRC_IEC61966_2_1;
      av_dict_set(&options, "level", "3", 0);  // slices, coded in parallel
      av_dict_set(&options, "slices", "16", 0);
      av_dict_set(&options, "slicecrc", "1", 0);
    }
    const int opened = avcodec_open2(c, c->codec, &options);
    av_dict_free(&options);
    check(opened, "cannot open the picture encoder");
    picture_stream = add_stream(c);
    picture_stream->avg_frame_rate = c->framerate;
    picture_stream->r_frame_rate = c->framerate;
  }

  void open_sound_codec() {
    sound_codec = new_codec(mp4 ? "aac" : "flac");
    AVCodecContext* c = sound_codec.get();
    const int hz = settings.audio_hz;
    c->sample_rate = hz;
    av_channel_layout_default(&c->ch_layout, AUDIO_CHANNELS);
    c->time_base = {1, hz};
    // FFmpeg's AAC encoder takes planar floats only; FLAC takes the interleaved 16-bit samples as
    // they come.
    c->sample_fmt = mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    if (mp4) c->bit_rate = AAC_BITS_PER_SECOND;
    check(avcodec_open2(c, c->codec, nullptr), "cannot open the sound encoder");
    sound_stream = add_stream(c);
    SwrContext* s = nullptr;
    // Rate and channel layout are the same on both sides, so only the sample format changes, and
    // `count` samples in give `count` samples out.
    check(swr_alloc_set_opts2(&s, &c->ch_layout, c->sample_fmt, hz, &c->ch_layout, AV_SAMPLE_FMT_S16, hz, 0, nullptr),
          "sound conversion");
    resampler.reset(s);
    check(swr_init(s), "sound conversion");
    // Starts with room for one second; av_audio_fifo_write enlarges it when more is needed.
    fifo.reset(av_audio_fifo_alloc(c->sample_fmt, AUDIO_CHANNELS, hz));
    if (!fifo) fail("out of memory");
  }

  // Sends `frame` (nullptr: the end) and writes the packets it gives.
  void encode(AVCodecContext* codec, AVStream* stream, AVPacket* packet, const AVFrame* frame) {
    // A frame may give no packet or several. Reading until EAGAIN empties the encoder's output, so
    // the next send is not refused. After nullptr the loop runs on to AVERROR_EOF, which ends the
    // draining.
    check(avcodec_send_frame(codec, frame), "cannot encode");
    for (;;) {
      const int received = avcodec_receive_packet(codec, packet);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      check(received, "cannot encode");
      // The muxer may have replaced the stream's time base when the header was written. With 50
      // pictures a second and a stream counting milliseconds, picture 3 becomes 60.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Held for one write only, so the two encoders still work in parallel. The write takes over
      // the packet's data and leaves it blank, ready for the next round.
      std::lock_guard lock(muxer);
      check(av_interleaved_write_frame(format, packet), "cannot write");
    }
  }

  // --- On the caller's thread. ---

  Frame converted_picture(const std::uint8_t* indices, std::span<const std::uint8_t, PALETTE_BYTES> palette) {
    // Takes a used buffer from the pool if there is one, otherwise allocates. The lock covers only
    // the pool, not the conversion.
    Frame f;
    {
      std::lock_guard lock(pool_mutex);
      if (!free_pictures.empty()) {
        f = std::move(free_pictures.back());
        free_pictures.pop_back();
      }
    }
    if (!f) {
      f.reset(av_frame_alloc());
      if (!f) fail("out of memory");
      f->format = picture_codec->pix_fmt;
      f->width = width;
      f->height = height;
      check(av_frame_get_buffer(f.get(), 0), "out of memory");
    }
    // The encoder may still hold a reference to a pooled frame's data. In that case this gives the
    // frame a buffer of its own; without it, a picture still being encoded would be overwritten.
    check(av_frame_make_writable(f.get()), "out of memory");
    if (upload) {
      upload_picture(f.get(), indices, palette);
      return f;
    }
    const int sx = settings.scale_x, sy = settings.scale_y;
    if (mp4) {
      // Colours are converted once per palette entry; the pixels are then only looked up in the
      // tables.
      const YuvTables t = bt709_tables(palette);
      scale_plane(indices, SOURCE_WIDTH, SOURCE_HEIGHT, t.y, sx, sy, {f->data[0], f->linesize[0]});
      scale_chroma_plane(indices, SOURCE_WIDTH, SOURCE_HEIGHT, t.cb, sx, sy, {f->data[1], f->linesize[1]});
      scale_chroma_plane(indices, SOURCE_WIDTH, SOURCE_HEIGHT, t.cr, sx, sy, {f->data[2], f->linesize[2]});
    } else {
      scale_packed(indices, SOURCE_WIDTH, SOURCE_HEIGHT, bgr0_table(palette), sx, sy, {f->data[0], f->linesize[0]});
    }
    return f;
  }

  // The 4:3 picture in the middle of the 16:9 one, black on either side.
  void upload_picture(AVFrame* f, const std::uint8_t* indices, std::span<const std::uint8_t, PALETTE_BYTES> palette) {
    // If the output were 1920 wide with a 1440 wide picture, `bar` would be 240 and the right bar
    // would start at 1680; in the half-size chroma planes these become 120 and 840.
    const int bar = picture_x;
    if (mp4) {
      const YuvTables t = bt709_tables(palette);
      const Plane luma{f->data[0], f->linesize[0]};
      // The bars are painted for each picture, because a newly allocated buffer has no defined
      // contents.
      fill_plane(luma, 0, 0, bar, height, LIMITED_BLACK);
      fill_plane(luma, width - bar, 0, bar, height, LIMITED_BLACK);
      luma_scaler->scale(indices, t.y, luma, bar, 0);
      for (const auto& [table, plane] : {std::pair{&t.cb, 1}, std::pair{&t.cr, 2}}) {
        const Plane chroma{f->data[plane], f->linesize[plane]};
        fill_plane(chroma, 0, 0, bar / 2, height / 2, NO_CHROMA);
        fill_plane(chroma, (width - bar) / 2, 0, bar / 2, height / 2, NO_CHROMA);
        chroma_scaler->scale(indices, *table, chroma, bar / 2, 0);
      }
      return;
    }
    // The packed pixels are treated as four interleaved planes: each starts at its channel's byte
    // and steps 4 bytes per pixel.
    for (int channel = 0; channel < 4; ++channel) {
      const Plane plane{f->data[0] + channel, f->linesize[0], 4};
      fill_plane(plane, 0, 0, bar, height, 0);
      fill_plane(plane, width - bar, 0, bar, height, 0);
      // The palette has no fourth channel, so the unused byte is zeroed across the picture too.
      if (channel == 3) {
        fill_plane(plane, bar, 0, width - 2 * bar, height, 0);
      } else {
        luma_scaler->scale(indices, channel_table(palette, channel), plane, bar, 0);
      }
    }
  }

  // Both queues must be done before the encoders are drained, because from then on this thread
  // uses the codecs, the FIFO and `next_sample` itself. The trailer needs all packets written and
  // the file still open.
  void finish() {
    pictures->finish();
    sound->finish();
    encode(picture_codec.get(), picture_stream, picture_packet.get(), nullptr);
    flush_sound(true);
    check(av_write_trailer(format), "cannot finish the file");
    check(avio_closep(&format->pb), "cannot close the file");
    // From here the destructor no longer removes the temporary file, so a failed rename has to do
    // it below.
    file_open = false;
    std::error_code error;
    bytes = std::filesystem::file_size(temporary, error);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::remove(temporary.c_str());
      fail("cannot rename it into place");
    }
    committed = true;
  }

  // --- On the encoder threads. ---

  void encode_picture(Frame f) {
    if (abandoned) return;
    // Numbered in the order of arrival, one tick of 1/rate each, so the pictures follow one
    // another without gaps.
    f->pts = next_picture++;
    // The encoder keeps its own reference to the data if it needs it longer, so the frame can go
    // back to the pool straight away.
    encode(picture_codec.get(), picture_stream, picture_packet.get(), f.get());
    std::lock_guard lock(pool_mutex);
    free_pictures.push_back(std::move(f));
  }

  // Room for `count` samples in the sound encoder's format.
  Frame sound_frame(int count) const {
    Frame f(av_frame_alloc());
    if (!f) fail("out of memory");
    f->format = sound_codec->sample_fmt;
    f->nb_samples = count;
    check(av_channel_layout_copy(&f->ch_layout, &sound_codec->ch_layout), "out of memory");
    check(av_frame_get_buffer(f.get(), 0), "out of memory");
    return f;
  }

  void encode_sound(const std::vector<std::int16_t>& samples) {
    if (abandoned) return;
    // Samples per channel: with two channels, 1260 values make 630. add_audio drops spans shorter
    // than one sample for all channels, so this is at least 1, as the frame's buffer allocation
    // requires.
    const int count = static_cast<int>(samples.size() / AUDIO_CHANNELS);
    const Frame converted = sound_frame(count);
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples.data());
    check(swr_convert(resampler.get(), converted->data, count, &in, count), "sound conversion");
    // The FIFO takes one pointer per plane: one for each channel with planar AAC input, a single
    // one for interleaved FLAC input.
    check(av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(converted->data), count), "out of memory");
    flush_sound(false);
  }

  // Encodes whole encoder frames from the FIFO; at the end the rest as a
  // shorter last frame, then drains the encoder.
  void flush_sound(bool last) {
    AVCodecContext* c = sound_codec.get();
    // Known once the codec is open; 0 means that the encoder accepts any length.
    const int frame_size = c->frame_size > 0 ? c->frame_size : 4096;
    // With 2500 samples waiting and frames of 1024, two frames go out and 452 samples stay for the
    // next call; if `last` is set, they follow as a short frame. From zero, the timestamps are 0,
    // 1024 and 2048.
    while (av_audio_fifo_size(fifo.get()) >= frame_size || (last && av_audio_fifo_size(fifo.get()) > 0)) {
      const int count = std::min(frame_size, av_audio_fifo_size(fifo.get()));
      const Frame f = sound_frame(count);
      if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(f->data), count) != count) fail("sound buffer");
      f->pts = next_sample;
      next_sample += count;
      encode(c, sound_stream, sound_packet.get(), f.get());
    }
    // Only at the end, because an encoder being drained takes no more frames.
    if (last) encode(c, sound_stream, sound_packet.get(), nullptr);
  }
};

class FfmpegEncoder final : public VideoEncoder {
 public:
  FfmpegEncoder(const std::string& path, const std::string& temporary, const VideoSettings& settings)
      : encoder_(path, temporary, settings) {
    // Called here and not in Encoder's constructor: `encoder_` is complete by now, so if open()
    // throws, its destructor still runs and cleans up.
    encoder_.open();
  }
  void add_frame(const std::uint8_t* indices, std::span<const std::uint8_t, 768> palette) override {
    // The conversion is finished before the push, so the caller may reuse `indices` and `palette`
    // as soon as this returns.
    encoder_.pictures->push(encoder_.converted_picture(indices, palette));
  }
  void add_audio(std::span<const std::int16_t> samples) override {
    if (samples.size() < AUDIO_CHANNELS) return;
    // Copied, because the span's samples need only live until the call returns.
    encoder_.sound->push(std::vector<std::int16_t>(samples.begin(), samples.end()));
  }
  void finish() override { encoder_.finish(); }
  // Zero until finish() has measured the file.
  std::uint64_t file_bytes() const override { return encoder_.bytes; }

 private:
  Encoder encoder_;
};

}  // namespace video

// C linkage keeps the exported name unmangled, so that it can be looked up by that name at run
// time. The caller owns the returned encoder; a failure to open comes out as an exception.
extern "C" [[gnu::visibility("default")]] video::VideoEncoder* intro_open_video_encoder(
    const std::string& path, const std::string& temporary, const video::VideoSettings& settings) {
  return new video::FfmpegEncoder(path, temporary, settings);
}
// A caller that finds the function by name gets no type check, so a signature that differs from
// OpenVideoEncoder is stopped here at compile time.
static_assert(std::is_same_v<decltype(&intro_open_video_encoder), video::OpenVideoEncoder>);
