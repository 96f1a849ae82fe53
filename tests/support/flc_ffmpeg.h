// FFmpeg's FLC decoder as an oracle: every frame record of a file decoded
// at the file's full size, the header as extradata and one record a
// packet. Where FFmpeg's libraries are not linked in (FB_TEST_FFMPEG
// unset) it decodes nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#if FB_TEST_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

// One frame as FFmpeg gives it: w x h indices and 256 colours of 8 bits,
// red, green, blue.
struct FFMPEG_FRAME {
  std::vector<uint8_t> index;
  std::vector<uint8_t> rgb;
};

// The frame records of an FLC file as they stand in it (type F1FAh),
// after the header and any record of another type.
inline std::vector<std::vector<uint8_t>> flc_frame_records(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> records;
  size_t at = 128;
  while (at + 6 <= file.size()) {
    const uint32_t size = uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24);
    const unsigned type = file[at + 4] | file[at + 5] << 8;
    if (size < 6 || at + size > file.size()) break;
    if (type == 0xF1FA) records.emplace_back(file.begin() + long(at), file.begin() + long(at + size));
    at += size;
  }
  return records;
}

inline std::vector<FFMPEG_FRAME> ffmpeg_flc_frames(const std::vector<uint8_t>& file,
                                                   const std::vector<std::vector<uint8_t>>& records, int w,
                                                   int h) {
  std::vector<FFMPEG_FRAME> out;
#if FB_TEST_FFMPEG
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
  if (!codec) return out;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = w;
  ctx->height = h;
  ctx->extradata = static_cast<uint8_t*>(av_mallocz(128 + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(ctx->extradata, file.data(), 128);
  ctx->extradata_size = 128;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (avcodec_open2(ctx, codec, nullptr) == 0) {
    for (const std::vector<uint8_t>& r : records) {
      if (av_new_packet(pkt, int(r.size())) < 0) break;
      std::memcpy(pkt->data, r.data(), r.size());
      const bool ok = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0;
      av_packet_unref(pkt);
      if (!ok) break;
      FFMPEG_FRAME d;
      for (int y = 0; y < h; y++)
        d.index.insert(d.index.end(), frame->data[0] + size_t(y) * frame->linesize[0],
                       frame->data[0] + size_t(y) * frame->linesize[0] + w);
      const uint32_t* pal = reinterpret_cast<const uint32_t*>(frame->data[1]);
      for (int i = 0; i < 256; i++) {
        d.rgb.push_back(uint8_t(pal[i] >> 16));
        d.rgb.push_back(uint8_t(pal[i] >> 8));
        d.rgb.push_back(uint8_t(pal[i]));
      }
      av_frame_unref(frame);
      out.push_back(d);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
#else
  (void)file;
  (void)records;
  (void)w;
  (void)h;
#endif
  return out;
}
