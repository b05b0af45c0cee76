#include "codec/coefficient_store.h"

#include <cstring>

#include "codec/codec_heap.h"

namespace {

constexpr uint64_t kLargestHeapBlock = 0xFFFFFFFEull;
constexpr uint64_t kLargestView = 0xFFFFFFFFull;

uint64_t Min64(uint64_t a, uint64_t b) { return a < b ? a : b; }
uint64_t Max64(uint64_t a, uint64_t b) { return a > b ? a : b; }

void UnmapView(MappedBuffer* buffer) {
  if (buffer->Base != nullptr) UnmapViewOfFile(buffer->Base);
  // Nothing may reach the unmapped view afterwards: not the next window, not
  // the teardown.
  buffer->Base = nullptr;
  buffer->ViewSize = 0;
}

// The view of a mapping that the preferred size gives for clearing.
uint64_t PreferredView(const MappedBuffer* buffer) {
  return Max64(buffer->PreferredViewSize, buffer->Granularity);
}

}  // namespace

namespace {

MappedBuffer* CreateStore(uint64_t size, uint64_t largestHeapBlock) {
  MappedBuffer* buffer = static_cast<MappedBuffer*>(CodecAllocZeroed(1, sizeof(MappedBuffer)));
  if (buffer == nullptr) return nullptr;
  buffer->FileHandle = INVALID_HANDLE_VALUE;
  buffer->PreferredViewSize = 0;

  if (size <= largestHeapBlock && size <= SIZE_MAX) {
    void* block = CodecAlloc(static_cast<size_t>(size));
    if (block != nullptr) {
      buffer->Kind = kMappedBufferHeap;
      buffer->Base = static_cast<uint8_t*>(block);
      buffer->OwnsHeapBlock = 1;
      buffer->Size = size;
      return buffer;
    }
  }

  buffer->MappingHandle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                             static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
  if (buffer->MappingHandle == nullptr) {
    CodecFree(buffer);
    return nullptr;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  buffer->Granularity = info.dwAllocationGranularity != 0 ? info.dwAllocationGranularity : 1;
  buffer->Size = size;
  buffer->Kind = kMappedBufferMapping;
  buffer->PreferredViewSize = Max64(buffer->PreferredViewSize, buffer->Granularity);
  // The first view; a store smaller than the granularity is mapped whole.
  if (MapBufferView(buffer, 0, Min64(buffer->Granularity, size)) != kStoreOk) {
    CloseHandle(buffer->MappingHandle);
    if (buffer->FileHandle != INVALID_HANDLE_VALUE) CloseHandle(buffer->FileHandle);
    CodecFree(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

MappedBuffer* CreateMappedBuffer(uint64_t size) { return CreateStore(size, kLargestHeapBlock); }

MappedBuffer* CreateZeroedMappedBuffer(uint64_t size) {
  MappedBuffer* buffer = CreateStore(size, kLargestClearedHeapStore);
  if (buffer != nullptr && buffer->Kind == kMappedBufferHeap) std::memset(buffer->Base, 0, static_cast<size_t>(size));
  return buffer;
}

int32_t MapBufferView(MappedBuffer* buffer, uint64_t offset, uint64_t length) {
  if (buffer == nullptr || buffer->Kind != kMappedBufferMapping) return -1;
  const uint64_t granularity = buffer->Granularity != 0 ? buffer->Granularity : 1;
  const uint64_t viewOffset = offset / granularity * granularity;
  if (viewOffset >= buffer->Size) return -1;
  const uint64_t needed = (offset - viewOffset) + length;
  const uint64_t rest = buffer->Size - viewOffset;
  if (needed > rest || needed > kLargestView) return -1;
  const uint64_t preferred = buffer->PreferredViewSize;
  uint64_t size = preferred == 0 || rest <= preferred ? rest : Min64(Max64(preferred, needed), rest);
  size = Min64(size, kLargestView);
  for (;;) {
    void* view = nullptr;
    if (CodecViewAllowed(viewOffset, size)) {
      view = MapViewOfFile(buffer->MappingHandle, FILE_MAP_WRITE, static_cast<DWORD>(viewOffset >> 32),
                           static_cast<DWORD>(viewOffset), static_cast<SIZE_T>(size));
    }
    if (view != nullptr) {
      buffer->Base = static_cast<uint8_t*>(view);
      buffer->ViewOffset = viewOffset;
      buffer->ViewSize = static_cast<uint32_t>(size);
      return kStoreOk;
    }
    // An address space too fragmented for this view may still hold a smaller one.
    if (size <= needed) return -1;
    size = Max64(size / 2, needed);
  }
}

CodecStatus GetBufferWindow(MappedBuffer* buffer, uint8_t** pointer, uint64_t offset, uint64_t length,
                            uint64_t* available) {
  if (buffer == nullptr) return kCodecNoCoefficientStore;
  if (length > buffer->Size || offset > buffer->Size - length) return kCodecBadArgument;
  if (buffer->Kind == kMappedBufferHeap) {
    *pointer = buffer->Base + offset;
    if (available != nullptr) *available = buffer->Size - offset;
    return kStoreOk;
  }
  const bool inView = buffer->Base != nullptr && length <= buffer->ViewSize && offset >= buffer->ViewOffset &&
                      offset - buffer->ViewOffset <= buffer->ViewSize - length;
  if (!inView) {
    UnmapView(buffer);
    if (MapBufferView(buffer, offset, length) != kStoreOk) return kCodecOutOfMemory;
  }
  *pointer = buffer->Base + (offset - buffer->ViewOffset);
  if (available != nullptr) *available = buffer->ViewOffset + buffer->ViewSize - offset;
  return kStoreOk;
}

CodecStatus ZeroMappedBuffer(MappedBuffer* buffer, uint64_t length) {
  if (buffer == nullptr) return kCodecNoCoefficientStore;
  if (length > buffer->Size) return kCodecBadArgument;
  if (buffer->Kind == kMappedBufferHeap) {
    std::memset(buffer->Base, 0, static_cast<size_t>(length));
    return kStoreOk;
  }
  const uint64_t window = PreferredView(buffer);
  for (uint64_t offset = 0; offset < length; offset += window) {
    const uint64_t n = Min64(window, length - offset);
    uint8_t* at = nullptr;
    const CodecStatus status = GetBufferWindow(buffer, &at, offset, n, nullptr);
    if (status != kStoreOk) return status;
    std::memset(at, 0, static_cast<size_t>(n));
  }
  return kStoreOk;
}

void DestroyMappedBuffer(MappedBuffer* buffer) {
  if (buffer == nullptr) return;
  if (buffer->Kind == kMappedBufferMapping) {
    UnmapView(buffer);
    if (buffer->MappingHandle != nullptr) CloseHandle(buffer->MappingHandle);
    if (buffer->FileHandle != INVALID_HANDLE_VALUE) CloseHandle(buffer->FileHandle);
  } else if (buffer->OwnsHeapBlock) {
    CodecFree(buffer->Base);
  }
  CodecFree(buffer);
}

CodecStatus CreateCoefficientBuffer(CodecContext* context, int32_t mode) {
  if (mode != kCoefficientStoreEncoder && mode != kCoefficientStoreDecoder) return kCodecBadArgument;
  if (context->MCUHeight <= 0 || context->Height < 0 || context->MCURowCoefficientBytes < 0) return kCodecBadArgument;
  const uint64_t rows = (static_cast<uint64_t>(context->Height) + context->MCUHeight - 1) / context->MCUHeight;
  const uint64_t size = rows * static_cast<uint64_t>(context->MCURowCoefficientBytes);

  DestroyMappedBuffer(context->CoefficientBuffer);
  // Scans add to what the decoder's store holds, so it starts at zero.
  context->CoefficientBuffer =
      mode == kCoefficientStoreDecoder ? CreateZeroedMappedBuffer(size) : CreateMappedBuffer(size);
  if (context->CoefficientBuffer == nullptr) return kCodecOutOfMemory;

  CodecFree(context->CorrectionBits);
  context->CorrectionBits = nullptr;
  context->CorrectionBitsEnd = nullptr;
  if (mode == kCoefficientStoreDecoder) return kCodecOk;
  context->CorrectionBits = static_cast<int32_t*>(CodecAlloc(kCorrectionBitEntries * sizeof(int32_t)));
  if (context->CorrectionBits == nullptr) {
    DestroyMappedBuffer(context->CoefficientBuffer);
    context->CoefficientBuffer = nullptr;
    return kCodecOutOfMemory;
  }
  context->CorrectionBitsEnd = context->CorrectionBits;
  return kCodecOk;
}

void* MemDup(const void* source, size_t n) {
  if (source == nullptr) return nullptr;
  void* copy = CodecAlloc(n);
  if (copy != nullptr && n != 0) std::memcpy(copy, source, n);
  return copy;
}

CodecStatus MakeTempFileName(WCHAR* buffer) {
  if (buffer == nullptr) return kCodecOutOfMemory;
  // GetTempFileNameW is not documented to allow its folder and its result in
  // one buffer: the folder gets its own.
  WCHAR folder[kTempPathChars];
  const DWORD length = GetTempPathW(kTempPathChars, folder);
  if (length == 0 || length >= static_cast<DWORD>(kTempPathChars)) return kCodecOutOfMemory;
  return GetTempFileNameW(folder, kTempFilePrefix, 0, buffer) != 0 ? kCodecOk : kCodecOutOfMemory;
}
