// The whole-image store of 16-bit coefficients that progressive coding needs:
// the encoder fills it once and codes every scan from it, the decoder
// accumulates its scans in it. A store is a heap block when its size fits 32
// bits and the heap has it, otherwise an anonymous mapping on the paging file
// of which one view is mapped at a time. Callers ask for a window (a 64-bit
// offset and a length) and get a pointer valid for at least that length,
// until their next request.
//
// The store's own operations report success as 1, as their callers test it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "codec/codec_context.h"

enum : int32_t {
  kMappedBufferHeap = 0,
  kMappedBufferMapping = 1,
};

struct MappedBuffer {
  int32_t Kind;               // kMappedBufferHeap or kMappedBufferMapping
  uint8_t* Base;              // the heap block, or the mapped view; null when none
  uint64_t Size;              // bytes in the store
  int32_t OwnsHeapBlock;      // 1: Base is a heap block the store frees
  HANDLE MappingHandle;
  uint64_t ViewOffset;        // offset of the view, a multiple of Granularity
  uint32_t ViewSize;          // bytes of the view; 0 when none is mapped
  uint32_t Granularity;       // the system's allocation granularity (at least 1)
  HANDLE FileHandle;          // a backing file, or INVALID_HANDLE_VALUE (the paging file)
  uint64_t PreferredViewSize; // the view mapped while the rest of the store is larger
};

constexpr int32_t kStoreOk = 1;

// CreateCoefficientBuffer modes.
enum : int32_t {
  kCoefficientStoreEncoder = 1,
  kCoefficientStoreDecoder = 2,
};

// The refinement coder's correction bits: one bit per int32 entry.
constexpr int32_t kCorrectionBitEntries = 2000;

// Characters of a temporary file name buffer, and the two letters that start
// the names the codec makes.
constexpr int32_t kTempPathChars = 264;
constexpr WCHAR kTempFilePrefix[] = L"TU";

// A store of `size` bytes, its contents undefined (a new mapping reads zero);
// null when neither the heap nor the paging file has room. A size of
// 0xFFFFFFFF or more is always a mapping. Without a paging-file mapping the
// creation fails; no file is made.
MappedBuffer* CreateMappedBuffer(uint64_t size);
// A store of `size` bytes that reads zero: a heap block cleared at once up to
// kLargestClearedHeapStore bytes, a mapping above (a new mapping reads zero
// without touching its pages; a header can claim far more than its data ever
// fills). Null as CreateMappedBuffer.
constexpr uint64_t kLargestClearedHeapStore = 64ull << 20;
MappedBuffer* CreateZeroedMappedBuffer(uint64_t size);
// Maps the view that holds offset .. offset + length of a mapping: at most
// the preferred size unless the window needs more, retried at half the size
// down to what the window needs. 1, or -1 when nothing can be mapped (no
// view then: Base null, ViewSize 0).
int32_t MapBufferView(MappedBuffer* buffer, uint64_t offset, uint64_t length);
// *pointer addresses offset and is valid for `length` bytes (and for
// *available bytes, when available is not null). A request inside the mapped
// view reuses it; any other unmaps it first. 1; -814 no store; -13 past Size;
// -1 when no view can be mapped.
CodecStatus GetBufferWindow(MappedBuffer* buffer, uint8_t** pointer, uint64_t offset, uint64_t length,
                            uint64_t* available);
// Clears the first `length` bytes: a heap block at once, a mapping one view of
// the preferred size at a time (a 32-bit process has no room for views of
// gigabytes). 1 or GetBufferWindow's failure.
CodecStatus ZeroMappedBuffer(MappedBuffer* buffer, uint64_t length);
// Unmaps, closes and frees everything of the store; null is ignored.
void DestroyMappedBuffer(MappedBuffer* buffer);

// The context's CoefficientBuffer for the image: ceil(Height / MCUHeight)
// rows of MCURowCoefficientBytes (a store made earlier is destroyed first).
// The decoder's reads zero and has no correction buffer; the encoder's comes
// with a fresh correction buffer of kCorrectionBitEntries. 0; -1 when out of
// memory (CoefficientBuffer then null); -13 for a mode other than 1 or 2 or no
// MCU geometry.
CodecStatus CreateCoefficientBuffer(CodecContext* context, int32_t mode);

// A heap copy (CodecAlloc) of n bytes; null when out of memory or no source.
void* MemDup(const void* source, size_t n);

// A new, empty, unique file in the system's folder for temporary files, its
// name (at most kTempPathChars characters) in `buffer`: GetTempPathW, then
// GetTempFileNameW with kTempFilePrefix and number 0 into the buffer. 0, or
// -1 when either call fails (the buffer is then undefined).
CodecStatus MakeTempFileName(WCHAR* buffer);
