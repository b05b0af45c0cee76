// CompressDIBToJPEGMemory against the system JPEG library (TurboJPEG API, its
// default SIMD path), single thread, on the same natural frames: 640x480,
// 1280x720 and 1920x1080, RGB24 and YUY2, 4:4:4, 4:2:2 and 4:2:0, quality 85.
// One iteration codes the three photographs of a size once. After the runs a
// side-by-side table gives megapixels per second of both and their ratio.
//
// The peer has no packed YUY2 input: the YUY2 rows compare our YUY2 path with
// the peer's RGB24 path on the same frame (its BGR pixels), which is the
// input the peer would be given in a transform that accepts both.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codec/compress_entry.h"

namespace {

const char* const kPhotos[] = {"raindrops", "dune", "storm"};
const int kQuality = 85;
const int kRepetitions = 5;

struct Size { int width, height; };
const Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

struct Sampling { const char* name; int32_t formatCode; int tjSamp; };
const Sampling kSamplings[] = {{"444", kFormatCode444, TJSAMP_444},
                               {"422", kFormatCode422, TJSAMP_422},
                               {"420", kFormatCode420, TJSAMP_420}};

// The transform's quality mapping (quality percent to QualityFactor).
int32_t QualityFactorFor(int quality) {
  return 257 - (static_cast<int32_t>(std::floor(2.53 * quality + 0.5)) + 2);
}

// One decoded photograph, top-down B, G, R.
struct Photo { int width = 0, height = 0; std::vector<uint8_t> bgr; };

bool LoadPhoto(const std::string& path, Photo* photo) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> jpeg;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) jpeg.insert(jpeg.end(), chunk, chunk + n);
  fclose(f);
  tjhandle tj = tjInitDecompress();
  int w, h, subsamp, colorspace;
  bool ok = tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &subsamp, &colorspace) == 0;
  if (ok) {
    photo->width = w;
    photo->height = h;
    photo->bgr.resize(static_cast<size_t>(w) * h * 3);
    ok = tjDecompress2(tj, jpeg.data(), jpeg.size(), photo->bgr.data(), w, w * 3, h, TJPF_BGR, 0) == 0;
  }
  tjDestroy(tj);
  return ok;
}

// One input frame in the two layouts that are compared.
struct Frame {
  int width, height;
  std::vector<uint8_t> dibBGR;   // bottom-up, DWORD-aligned rows (the transform's RGB24)
  int dibStride;
  std::vector<uint8_t> yuy2;     // top-down Y0 U Y1 V (biHeight > 0 means top-down for YUY2)
};

uint8_t Clamp255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

Frame MakeFrame(const Photo& photo, Size size) {
  Frame fr;
  fr.width = size.width;
  fr.height = size.height;
  const int x0 = (photo.width - size.width) / 2, y0 = (photo.height - size.height) / 2;
  fr.dibStride = (size.width * 3 + 3) & ~3;
  fr.dibBGR.assign(static_cast<size_t>(fr.dibStride) * size.height, 0);
  fr.yuy2.resize(static_cast<size_t>(size.width) * 2 * size.height);
  for (int y = 0; y < size.height; ++y) {
    const uint8_t* src = &photo.bgr[(static_cast<size_t>(y0 + y) * photo.width + x0) * 3];
    memcpy(&fr.dibBGR[static_cast<size_t>(size.height - 1 - y) * fr.dibStride], src, size.width * 3);
    uint8_t* out = &fr.yuy2[static_cast<size_t>(y) * size.width * 2];
    for (int x = 0; x < size.width; x += 2) {
      double yv[2], u = 0, v = 0;
      for (int k = 0; k < 2; ++k) {
        const uint8_t* p = src + (x + k) * 3;
        double b = p[0], g = p[1], r = p[2];
        yv[k] = 0.299 * r + 0.587 * g + 0.114 * b;
        u += 0.5 * (-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
        v += 0.5 * (0.5 * r - 0.418688 * g - 0.081312 * b + 128);
      }
      out[x * 2 + 0] = Clamp255(yv[0]);
      out[x * 2 + 1] = Clamp255(u);
      out[x * 2 + 2] = Clamp255(yv[1]);
      out[x * 2 + 3] = Clamp255(v);
    }
  }
  return fr;
}

std::map<int, std::vector<Frame>> gFrames;  // by width: the three photographs

struct Outcome { double bytes = 0; };
std::map<std::string, Outcome> gOutcomes;

void BenchOurs(benchmark::State& state, std::string key, int width, bool yuy2, Sampling sampling) {
  const std::vector<Frame>& frames = gFrames[width];
  std::vector<uint8_t> out(static_cast<size_t>(frames[0].width) * frames[0].height * 4 + 65536);
  const int32_t factor = QualityFactorFor(kQuality);
  double bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Frame& fr : frames) {
      BITMAPINFOHEADER bih = {};
      bih.biSize = sizeof(bih);
      bih.biWidth = fr.width;
      bih.biHeight = fr.height;
      bih.biPlanes = 1;
      bih.biBitCount = yuy2 ? 16 : 24;
      bih.biCompression = yuy2 ? MAKEFOURCC('Y', 'U', 'Y', '2') : BI_RGB;
      DWORD length = static_cast<DWORD>(out.size());
      const BYTE* pixels = yuy2 ? fr.yuy2.data() : fr.dibBGR.data();
      CodecStatus st = CompressDIBToJPEGMemory(pixels, &bih, out.data(), &length, factor, sampling.formatCode);
      if (st != kCodecImageComplete) {
        state.SkipWithError("CompressDIBToJPEGMemory failed");
        return;
      }
      bytes += length;
      benchmark::DoNotOptimize(out.data());
    }
  }
  gOutcomes[key].bytes = bytes;
  state.counters["pixels"] = static_cast<double>(frames.size()) * frames[0].width * frames[0].height;
}

void BenchPeer(benchmark::State& state, std::string key, int width, Sampling sampling) {
  const std::vector<Frame>& frames = gFrames[width];
  tjhandle tj = tjInitCompress();
  unsigned long capacity = tjBufSize(frames[0].width, frames[0].height, sampling.tjSamp);
  unsigned char* out = tjAlloc(static_cast<int>(capacity));
  double bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Frame& fr : frames) {
      unsigned long size = capacity;
      unsigned char* buf = out;
      if (tjCompress2(tj, fr.dibBGR.data(), fr.width, fr.dibStride, fr.height, TJPF_BGR, &buf, &size,
                      sampling.tjSamp, kQuality, TJFLAG_NOREALLOC | TJFLAG_BOTTOMUP) != 0) {
        state.SkipWithError(tjGetErrorStr2(tj));
        break;
      }
      bytes += size;
      benchmark::DoNotOptimize(buf);
    }
  }
  gOutcomes[key].bytes = bytes;
  state.counters["pixels"] = static_cast<double>(frames.size()) * frames[0].width * frames[0].height;
  tjFree(out);
  tjDestroy(tj);
}

// Collects each run's time per iteration for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto it = run.counters.find("pixels");
      if (it == run.counters.end() || seconds <= 0) continue;
      const std::string& name = run.run_name.function_name;  // without the /real_time, /repeats suffixes
      // The best repetition: on a shared machine the slower ones measure the
      // neighbours, not the coder.
      const double rate = it->second.value / seconds / 1e6;
      double& best = megapixelsPerSecond_[name];
      if (rate > best) best = rate;
    }
  }
  void PrintTable() const {
    printf("\nSingle thread, quality 85 (our QualityFactor %d), three photographs per size,\n"
           "best of %d repetitions.\n",
           QualityFactorFor(kQuality), kRepetitions);
    printf("YUY2 rows: ours codes the packed YUY2 frame; the peer codes the same frame's RGB24.\n\n");
    printf("%-10s %-6s %-5s %12s %12s %7s %12s %12s\n", "size", "input", "samp", "ours MP/s", "peer MP/s",
           "ratio", "ours bytes", "peer bytes");
    for (const Size& size : kSizes) {
      for (int yuy2 = 0; yuy2 < 2; ++yuy2) {
        for (const Sampling& s : kSamplings) {
          const std::string ours = Name("ours", size, yuy2 ? "YUY2" : "RGB24", s);
          const std::string peer = Name("peer", size, "RGB24", s);
          auto a = megapixelsPerSecond_.find(ours), b = megapixelsPerSecond_.find(peer);
          if (a == megapixelsPerSecond_.end() || b == megapixelsPerSecond_.end()) continue;
          char dims[24];
          snprintf(dims, sizeof(dims), "%dx%d", size.width, size.height);
          printf("%-10s %-6s %-5s %12.1f %12.1f %7.2f %12.0f %12.0f\n", dims, yuy2 ? "YUY2" : "RGB24", s.name,
                 a->second, b->second, a->second / b->second, gOutcomes[ours].bytes, gOutcomes[peer].bytes);
        }
      }
    }
  }
  static std::string Name(const char* who, Size size, const char* input, const Sampling& s) {
    return std::string(who) + "/" + std::to_string(size.width) + "x" + std::to_string(size.height) + "/" +
           input + "/" + s.name;
  }

 private:
  std::map<std::string, double> megapixelsPerSecond_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* dataDir = getenv("MJPEG_BENCH_DATA");
  const std::string dir = dataDir ? dataDir : MJPEG_BENCH_DATA_DIR;
  std::vector<Photo> photos;
  for (const char* name : kPhotos) {
    Photo p;
    const std::string path = dir + "/" + name + "-1920x1080.jpg";
    if (!LoadPhoto(path, &p)) {
      fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    photos.push_back(std::move(p));
  }
  for (const Size& size : kSizes)
    for (const Photo& p : photos) gFrames[size.width].push_back(MakeFrame(p, size));

  for (const Size& size : kSizes) {
    for (const Sampling& s : kSamplings) {
      const std::string oursRGB = TableReporter::Name("ours", size, "RGB24", s);
      const std::string peerRGB = TableReporter::Name("peer", size, "RGB24", s);
      const std::string oursYUY2 = TableReporter::Name("ours", size, "YUY2", s);
      benchmark::RegisterBenchmark(oursRGB.c_str(), BenchOurs, oursRGB, size.width, false, s)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
      benchmark::RegisterBenchmark(peerRGB.c_str(), BenchPeer, peerRGB, size.width, s)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
      benchmark::RegisterBenchmark(oursYUY2.c_str(), BenchOurs, oursYUY2, size.width, true, s)
          ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
    }
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
