// DecompressJPEGFromMemory against the system JPEG library's tjDecompress2,
// one thread, on the same 1920x1080 streams: the three photographs coded by
// TurboJPEG at quality 85 in 4:4:4 and 4:2:0, decoded into 24-bit bottom-up
// BGR bitmaps by both. One iteration decodes the three streams once; the
// table after the runs gives the fastest iteration of each (CPU time of the
// thread) and our speed as a fraction of the peer's. A second table puts our
// decoder with worker threads allowed (option 0x2000, the processor count
// set to four: two workers beside the caller) against the peer's one thread,
// both in elapsed time.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "decoder/decompress_entry.h"
#include "decoder/worker_pool.h"

namespace {

const char* const kPhotos[] = {"raindrops", "dune", "storm"};
constexpr int kQuality = 85;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Sampling {
  const char* name;
  int tjSamp;
};
const Sampling kSamplings[] = {{"444", TJSAMP_444}, {"420", TJSAMP_420}};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(f);
  return bytes;
}

// The three photographs of one sampling, as TurboJPEG codes them.
std::map<int, std::vector<std::vector<uint8_t>>> gStreams;

bool PrepareStreams() {
  tjhandle decoder = tjInitDecompress();
  tjhandle encoder = tjInitCompress();
  bool ok = decoder && encoder;
  for (const char* name : kPhotos) {
    const std::vector<uint8_t> file =
        ReadFile(std::string(MJPEG_BENCH_DATA_DIR) + "/" + name + "-1920x1080.jpg");
    std::vector<uint8_t> bgr(static_cast<size_t>(kWidth) * kHeight * 3);
    ok = ok && !file.empty() &&
         tjDecompress2(decoder, file.data(), file.size(), bgr.data(), kWidth, kWidth * 3, kHeight, TJPF_BGR, 0) == 0;
    for (const Sampling& s : kSamplings) {
      unsigned char* jpeg = nullptr;
      unsigned long size = 0;
      ok = ok && tjCompress2(encoder, bgr.data(), kWidth, kWidth * 3, kHeight, TJPF_BGR, &jpeg, &size, s.tjSamp,
                             kQuality, 0) == 0;
      if (ok) gStreams[s.tjSamp].emplace_back(jpeg, jpeg + size);
      tjFree(jpeg);
    }
  }
  tjDestroy(decoder);
  tjDestroy(encoder);
  return ok;
}

std::map<std::string, double> gSeconds;  // the fastest iteration of each run

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Note(const std::string& name, double seconds) {
  auto it = gSeconds.find(name);
  if (it == gSeconds.end() || seconds < it->second) gSeconds[name] = seconds;
}

// threads: option 0x2000 on four processors, timed by the clock on the wall.
void Ours(benchmark::State& state, int tjSamp, const std::string& name, bool threads) {
  std::vector<std::vector<uint8_t>> streams = gStreams[tjSamp];
  const int stride = (kWidth * 3 + 3) & ~3;
  std::vector<uint8_t> bitmap(static_cast<size_t>(stride) * kHeight);
  if (threads) ForceProcessorCount(4);
  const uint32_t options = threads ? static_cast<uint32_t>(kDecompressAllowThreads) : 0u;
  for (auto _ : state) {
    const double start = threads ? WallSeconds() : ThreadSeconds();
    for (std::vector<uint8_t>& s : streams) {
      const CodecStatus status = DecompressJPEGFromMemory(s.data(), static_cast<uint32_t>(s.size()), bitmap.data(),
                                                          0, kWidth, kHeight, 24, nullptr, options);
      if (status != 1) state.SkipWithError("DecompressJPEGFromMemory failed");
    }
    benchmark::DoNotOptimize(bitmap.data());
    if (threads) {
      Note("ours threads " + name, WallSeconds() - start);
    } else {
      Note("ours " + name, ThreadSeconds() - start);
    }
  }
  ForceProcessorCount(-1);
}

void Peer(benchmark::State& state, int tjSamp, const std::string& name) {
  const std::vector<std::vector<uint8_t>>& streams = gStreams[tjSamp];
  tjhandle tj = tjInitDecompress();
  const int stride = (kWidth * 3 + 3) & ~3;
  std::vector<uint8_t> bitmap(static_cast<size_t>(stride) * kHeight);
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const double wall = WallSeconds();
    for (const std::vector<uint8_t>& s : streams) {
      if (tjDecompress2(tj, s.data(), s.size(), bitmap.data(), kWidth, stride, kHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
        state.SkipWithError("tjDecompress2 failed");
    }
    benchmark::DoNotOptimize(bitmap.data());
    Note("peer " + name, ThreadSeconds() - start);
    Note("peer wall " + name, WallSeconds() - wall);
  }
  tjDestroy(tj);
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareStreams()) {
    fprintf(stderr, "cannot prepare the streams from %s\n", MJPEG_BENCH_DATA_DIR);
    return 1;
  }
  for (const Sampling& s : kSamplings) {
    const std::string suffix = std::string("1920x1080/") + s.name;
    benchmark::RegisterBenchmark(("decompress/ours/" + suffix).c_str(),
                                 [s, suffix](benchmark::State& st) { Ours(st, s.tjSamp, suffix, false); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("decompress/ours-threads/" + suffix).c_str(),
                                 [s, suffix](benchmark::State& st) { Ours(st, s.tjSamp, suffix, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("decompress/tjDecompress2/" + suffix).c_str(),
                                 [s, suffix](benchmark::State& st) { Peer(st, s.tjSamp, suffix); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printf("\n%-20s %12s %12s %8s\n", "1920x1080 q85 BGR24", "ours ms", "tj ms", "speed");
  for (const Sampling& s : kSamplings) {
    const std::string suffix = std::string("1920x1080/") + s.name;
    const double ours = gSeconds["ours " + suffix] / 3, peer = gSeconds["peer " + suffix] / 3;
    if (ours > 0 && peer > 0) printf("%-20s %12.2f %12.2f %8.2f\n", s.name, ours * 1e3, peer * 1e3, peer / ours);
  }
  printf("\n%-20s %12s %12s %8s\n", "elapsed, 4 CPUs", "threads ms", "tj ms", "speed");
  for (const Sampling& s : kSamplings) {
    const std::string suffix = std::string("1920x1080/") + s.name;
    const double ours = gSeconds["ours threads " + suffix] / 3, peer = gSeconds["peer wall " + suffix] / 3;
    if (ours > 0 && peer > 0) printf("%-20s %12.2f %12.2f %8.2f\n", s.name, ours * 1e3, peer * 1e3, peer / ours);
  }
  return 0;
}
