#pragma once
// TMuxOut: one output file written through a libavformat muxer with stream
// copy (no encoding), for the exports of record files to AVI, MP4 and MKV.
//
// The file is complete only when Finish succeeded: a failed open, header,
// packet, trailer or close removes what was written, so a broken export
// never stays behind looking like a good one. An object destroyed before
// Finish removes its file too.
//
// One thread uses an object (the export worker).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/rational.h>
}

struct AVFormatContext;
struct AVPacket;

namespace vz {

struct TMuxVideo {
  AVCodecID Codec = AV_CODEC_ID_NONE;
  uint32_t Tag = 0;  // four characters, little-endian; 0: the muxer's own
  int Width = 0;
  int Height = 0;
  AVRational FrameRate{25, 1};
  AVRational TimeBase{1, 25};  // of the pts handed to Write
  std::vector<uint8_t> Extradata;  // decoder set-up (SPS/PPS, VOL) where the container keeps it apart
};

struct TMuxAudio {
  AVCodecID Codec = AV_CODEC_ID_NONE;
  int Channels = 0;
  int SampleRate = 0;
  int BitsPerSample = 0;  // coded bits per sample
  AVRational TimeBase{1, 8000};
};

class TMuxOut {
 public:
  TMuxOut() = default;
  ~TMuxOut();
  TMuxOut(const TMuxOut&) = delete;
  TMuxOut& operator=(const TMuxOut&) = delete;

  // format: a libavformat muxer name ("avi", "mp4", "matroska").
  bool Open(const std::string& path, const char* format);
  // Streams, before Begin. AddVideo answers the stream index or -1.
  int AddVideo(const TMuxVideo& video);
  int AddAudio(const TMuxAudio& audio);
  // Whether the container can hold the codec as it is (no re-encoding).
  bool Accepts(AVCodecID codec) const;
  // Writes the file header.
  bool Begin();
  // One packet, in file order; pts and duration in the stream's TimeBase.
  bool Write(int stream, const uint8_t* data, std::size_t size, int64_t pts, int64_t duration, bool key);
  // Trailer and close; false (and the file removed) when either fails.
  bool Finish();
  // Closes and removes the file.
  void Abort();

  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(const char* what, int err);

  AVFormatContext* ctx_ = nullptr;
  AVPacket* pkt_ = nullptr;
  std::vector<AVRational> inBase_;  // per stream: the time base of Write's pts
  std::string path_;
  std::string error_;
  bool begun_ = false;
};

}  // namespace vz
