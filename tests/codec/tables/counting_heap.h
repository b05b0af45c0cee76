// A codec heap that counts its blocks and their bytes (with the largest total
// held at once), can be told to fail an allocation or to fill new blocks with
// a byte (so that a read of what nobody wrote shows), and notices a release of
// a block it does not hold (a double free). Safe to use from several
// threads at once (the decoder's workers allocate and free through it).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "codec/codec_heap.h"

class CountingHeap {
 public:
  CountingHeap() {
    active_ = this;
    const CodecHeapHooks hooks = {&Allocate, &Release};
    previous_ = SetCodecHeapHooks(&hooks);
  }
  ~CountingHeap() {
    SetCodecHeapHooks(&previous_);
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& block : live_) std::free(block.first);
    active_ = nullptr;
  }
  CountingHeap(const CountingHeap&) = delete;
  CountingHeap& operator=(const CountingHeap&) = delete;

  size_t Live() const {
    std::lock_guard<std::mutex> hold(lock_);
    return live_.size();
  }
  size_t Allocations() const { return Read(allocations_); }
  // Releases of blocks the heap held.
  size_t Releases() const { return Read(releases_); }
  bool Holds(void* block) const {
    std::lock_guard<std::mutex> hold(lock_);
    return live_.count(block) != 0;
  }
  size_t BadReleases() const { return Read(badReleases_); }
  size_t LiveBytes() const { return Read(liveBytes_); }
  // The most bytes held at once since the heap was made or the peak reset.
  size_t PeakBytes() const { return Read(peakBytes_); }
  void ResetPeak() {
    std::lock_guard<std::mutex> hold(lock_);
    peakBytes_ = liveBytes_;
  }
  // The allocation with this number (0 = the next one) fails; -1 = none.
  void FailAllocation(long index) {
    std::lock_guard<std::mutex> hold(lock_);
    failAt_ = index < 0 ? -1 : static_cast<long>(allocations_) + index;
  }
  // New blocks are filled with this byte; -1 = left as the C runtime gives them.
  void FillNewBlocks(int byte) {
    std::lock_guard<std::mutex> hold(lock_);
    fill_ = byte;
  }

 private:
  size_t Read(const size_t& value) const {
    std::lock_guard<std::mutex> hold(lock_);
    return value;
  }
  static void* Allocate(size_t bytes) {
    CountingHeap& heap = *active_;
    std::lock_guard<std::mutex> hold(heap.lock_);
    const long index = static_cast<long>(heap.allocations_++);
    if (index == heap.failAt_) return nullptr;
    void* block = std::malloc(bytes ? bytes : 1);
    if (block != nullptr) {
      heap.live_[block] = bytes;
      heap.liveBytes_ += bytes;
      if (heap.liveBytes_ > heap.peakBytes_) heap.peakBytes_ = heap.liveBytes_;
      if (heap.fill_ >= 0) std::memset(block, heap.fill_, bytes);
    }
    return block;
  }
  static void Release(void* block) {
    CountingHeap& heap = *active_;
    std::lock_guard<std::mutex> hold(heap.lock_);
    const auto found = heap.live_.find(block);
    if (found == heap.live_.end()) {
      ++heap.badReleases_;  // not ours, or released twice: keep it, don't free
      return;
    }
    heap.liveBytes_ -= found->second;
    heap.live_.erase(found);
    ++heap.releases_;
    std::free(block);
  }

  static inline CountingHeap* active_ = nullptr;
  CodecHeapHooks previous_{};
  mutable std::mutex lock_;
  std::map<void*, size_t> live_;
  size_t allocations_ = 0;
  size_t releases_ = 0;
  size_t badReleases_ = 0;
  size_t liveBytes_ = 0;
  size_t peakBytes_ = 0;
  long failAt_ = -1;
  int fill_ = -1;
};
