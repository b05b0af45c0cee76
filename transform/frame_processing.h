// The frame road's helpers beside CMFEncMJPEG's methods: how a codec status
// becomes an HRESULT, the stream-id checks, and the seam through which the
// transform calls the codec's compress entry.
#pragma once
#include <windows.h>

#include <cstdint>

#include "codec/codec_status.h"

// 0 and 1 (image complete) are S_OK; -1 (out of memory) is 0xFFFFFFFD; every
// other status is 0xFFFFFFFC, the frame's failure.
HRESULT EncoderResultToHResult(CodecStatus status);

// The one stream on each side has id 0.
BOOL CheckInputStreamId(DWORD inputStreamId);
BOOL CheckOutputStreamId(DWORD outputStreamId);

// The compress entry as the transform calls it (CompressDIBToJPEGMemory's
// signature). Tests put another in its place to make the codec fail or fault;
// null restores CompressDIBToJPEGMemory. Set it while no frame is coded.
typedef CodecStatus (*CompressEntryFunction)(const BYTE *pixels, const BITMAPINFOHEADER *header, BYTE *output,
                                             DWORD *length, int32_t qualityFactor, int32_t formatCode);
void SetCompressEntryForTesting(CompressEntryFunction entry);
