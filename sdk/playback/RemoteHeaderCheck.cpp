/*
 * Checks the video and audio parts of a record file header separately, copying the accepted values
 * into TRemoteMedia or leaving a reason text for each refused part. Video is checked on picture
 * size first, then on codec. The audio checks are skipped when the header records no sound.
 */
#include "RemoteHeaderCheck.h"

namespace vz {

TRemoteMedia CheckRemoteHeader(const TRecFileHeader& header) {
  TRemoteMedia m;
  const TRecVideoPart& v = header.Video;
  if (v.Width < kRemoteMinSide || v.Width > kRemoteMaxSide || v.Height < kRemoteMinSide ||
      v.Height > kRemoteMaxSide) {
    m.VideoProblem = "picture size " + std::to_string(v.Width) + "x" + std::to_string(v.Height);
  } else if (v.Codec != kRecCodecMpeg4 && v.Codec != kRecCodecMjpeg && v.Codec != kRecCodecH264) {
    m.VideoProblem = "codec kind " + std::to_string(v.Codec);
  } else {
    m.VideoOk = true;
    m.Width = v.Width;
    m.Height = v.Height;
    m.Codec = v.Codec;
  }
  const TRecAudioPart& a = header.Audio;
  // Only when both are zero; one of them zero alone fails the range checks below.
  if (a.SampleRate == 0 && a.BitsPerSample == 0) return m;  // recorded without sound
  const int32_t channels = a.Channels == 0 ? 1 : a.Channels;
  if (channels < 1 || channels > 2) {
    m.AudioProblem = std::to_string(a.Channels) + " channels";
  } else if (a.SampleRate < 8000 || a.SampleRate > 48000) {
    m.AudioProblem = std::to_string(a.SampleRate) + " samples per second";
  } else if (a.BitsPerSample != 8 && a.BitsPerSample != 16) {
    m.AudioProblem = std::to_string(a.BitsPerSample) + " bits per sample";
  } else {
    // The format is rebuilt from channels, rate and bits; a recorded block alignment or byte rate
    // of 0 counts as not given and passes.
    const TWaveFormat f = PcmWaveFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(a.SampleRate),
                                        static_cast<uint16_t>(a.BitsPerSample));
    const bool alignAgrees = a.BlockAlign == 0 || a.BlockAlign == f.BlockAlign;
    const bool rateAgrees = a.AvgBytesPerSec == 0 || static_cast<uint32_t>(a.AvgBytesPerSec) == f.AvgBytesPerSec;
    if (!alignAgrees || !rateAgrees) {
      m.AudioProblem = "block alignment " + std::to_string(a.BlockAlign) + " and " +
                       std::to_string(a.AvgBytesPerSec) + " bytes per second do not match the format";
    } else {
      m.AudioOk = true;
      m.Audio = f;
    }
  }
  return m;
}

}  // namespace vz
