// Exports of the live player: what is shown and played, and how.
#include <cstddef>

#include "DspInfo.h"
#include "NetApiGuard.h"

using vz::api::GuardBool;

// The caller's record is handed to the player as is (the test of the
// header pins every offset).
static_assert(sizeof(vzDspInfo) == sizeof(vz::TDspInfo));

extern "C" {

VZSDK_API vzBool vzNet_DisplayStreamType(vzNetHandle Handle, int32_t StreamType) {
  return GuardBool("vzNet_DisplayStreamType", Handle, [&](TAxPlay& p) {
    // The stream type is stored without range checks, and the answer is true.
    p.SetDisplayStreamType(StreamType);
    return true;
  });
}

VZSDK_API vzBool vzNet_RecordStreamType(vzNetHandle Handle, int32_t StreamType) {
  return GuardBool("vzNet_RecordStreamType", Handle, [&](TAxPlay& p) {
    p.SetRecordStreamType(StreamType);
    return true;
  });
}

VZSDK_API vzBool vzNet_ImgEqualScaling(vzNetHandle Handle, vzBool Flag) {
  return GuardBool("vzNet_ImgEqualScaling", Handle, [&](TAxPlay& p) {
    p.SetImgEqualScaling(Flag != 0);
    return true;
  });
}

VZSDK_API vzBool vzNet_ShowOSDState(vzNetHandle Handle, vzBool Flag) {
  return GuardBool("vzNet_ShowOSDState", Handle, [&](TAxPlay& p) {
    p.SetShowOSD(Flag != 0);
    return true;
  });
}

VZSDK_API vzBool vzNet_AddDspInfo(vzNetHandle Handle, vzDspInfo* PDspInfo) {
  return GuardBool("vzNet_AddDspInfo", Handle, [&](TAxPlay& p) {
    // A null record is rejected before the decode style changes.
    if (PDspInfo == nullptr) return false;
    // The decode style is forced to Decode_All before the target is added, so an added target gets
    // every frame decoded.
    p.SetDecodeStyle(Decode_All);
    // The cast relies on the size match asserted above. The player keeps the caller's record
    // itself, not a copy.
    return p.AddDspInfo(reinterpret_cast<vz::TDspInfo*>(PDspInfo));
  });
}

VZSDK_API vzBool vzNet_DelDspInfo(vzNetHandle Handle, vzDspInfo* PDspInfo) {
  return GuardBool("vzNet_DelDspInfo", Handle, [&](TAxPlay& p) {
    // The answer is true once the handle resolves, whatever DelDspInfo does with the pointer.
    p.DelDspInfo(reinterpret_cast<vz::TDspInfo*>(PDspInfo));
    return true;
  });
}

VZSDK_API int64_t vzNet_GetSkippedPictures(vzNetHandle Handle) {
  return vz::api::Guard<int64_t>("vzNet_GetSkippedPictures", Handle, 0, [](TAxPlay& p) {
    // The skipped-picture count comes from the display list and is widened to int64_t.
    return static_cast<int64_t>(p.DspInfoLst().SkippedPictures());
  });
}

VZSDK_API vzBool vzNet_AudioPlayMask(vzNetHandle Handle, uint32_t MaskLow, uint32_t MaskHigh) {
  return GuardBool("vzNet_AudioPlayMask", Handle, [&](TAxPlay& p) {
    // MaskHigh fills the upper 32 bits. For example, MaskHigh = 1 and MaskLow = 5 give
    // 0x0000000100000005, which selects channels 0, 2 and 32.
    p.SetAudioPlayMask((static_cast<uint64_t>(MaskHigh) << 32) | MaskLow);
    return true;
  });
}

VZSDK_API vzBool vzNet_GetResolution(vzNetHandle Handle, int32_t* Width, int32_t* Height, int32_t* SubWidth,
                                     int32_t* SubHeight) {
  return GuardBool("vzNet_GetResolution", Handle, [&](TAxPlay& p) {
    // Width and Height are zeroed before the connection test. A player that is not connected
    // therefore leaves them 0 and leaves the sub sizes untouched.
    if (Width != nullptr) *Width = 0;
    if (Height != nullptr) *Height = 0;
    if (!p.IsConnect()) return false;
    if (Width != nullptr) *Width = p.Width();
    if (Height != nullptr) *Height = p.Height();
    if (SubWidth != nullptr) *SubWidth = p.SubWidth();
    if (SubHeight != nullptr) *SubHeight = p.SubHeight();
    return true;
  });
}

VZSDK_API vzBool vzNet_SetDecodeStyle(vzNetHandle Handle, uint8_t Style) {
  return GuardBool("vzNet_SetDecodeStyle", Handle, [&](TAxPlay& p) {
    // The style byte is passed on unchecked; the TxDecodeStyle values are 0 to 2.
    p.SetDecodeStyle(Style);
    return true;
  });
}

}  // extern "C"
