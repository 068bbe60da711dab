#pragma once
// What a record file's header says about its streams, checked, in the terms
// of the export muxers. The header is untrusted: a value outside what a
// camera sends is replaced (frame rate) or taken from the stream itself
// (picture size), and an audio format the exports cannot copy as it is
// gives no audio stream, with the reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RecFileFormat.h"
#include "class_MuxOut.h"

namespace vz {

constexpr int kExportDefaultFps = 25;
constexpr int kExportMaxFps = 240;
constexpr int kExportMinSide = 16;
constexpr int kExportMaxSide = 8192;

// Wave format tags of the header's audio codec field.
constexpr int32_t kWaveFormatPcm = 1;
constexpr int32_t kWaveFormatALaw = 6;
constexpr int32_t kWaveFormatMuLaw = 7;

// The video codec of the header's codec field; AV_CODEC_ID_NONE for an
// unknown one.
AVCodecID RecVideoCodec(int32_t codec);
// The AVI stream handler of a codec: H264, DIVX (MPEG-4), MJPG.
uint32_t AviVideoTag(AVCodecID codec);
// The header's frame rate when it is 1..kExportMaxFps, else 25.
int RecFrameRate(const TRecFileHeader& header);
// The header's picture size when both sides are 16..8192.
bool RecPictureSize(const TRecFileHeader& header, int& width, int& height);
// Decodes one key frame to learn its picture size; false when it does not
// decode or the size is out of range.
bool ProbePictureSize(AVCodecID codec, const uint8_t* data, std::size_t size, int& width, int& height);

// The decoder set-up a key frame carries in-band (H.264 SPS/PPS, the MPEG-4
// VOL header), for containers that keep it apart; empty when there is none.
std::vector<uint8_t> KeyFrameExtradata(AVCodecID codec, const uint8_t* data, std::size_t size);

// The audio stream the header describes: PCM of 8 or 16 bits, A-law or
// mu-law, 1 or 2 channels, 8,000..48,000 samples per second. False, with
// why, for anything else.
bool RecAudioStream(const TRecFileHeader& header, TMuxAudio& out, std::string& why);
// Bytes of one sample of all channels (the block alignment).
int AudioBlockBytes(const TMuxAudio& audio);

}  // namespace vz
