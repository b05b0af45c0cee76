// Demo host of the MJPEG encoder module: encodes the frames of a PPM, Y4M or
// raw file (or the shipped sample) through the module's transform, writes
// each output sample as a JPEG file and all of them as one .mjpeg stream,
// and prints the frame rate and the bytes per frame.
//
//   mjpeg_demo [options] [SOURCE]
//     --module PATH      the encoder module (default: beside this program)
//     --input FORMAT     rgb24 (default), yuy2 or uyvy
//     --quality Q        0..100 (default 85)
//     --sampling MODE    444 (default), 422 or 420
//     --size WxH         frame size of a raw SOURCE (frames in the input format)
//     --frames N         at most N frames (default: all)
//     --out DIR          output folder (default: mjpeg-demo-out)
#include <windows.h>
#include <mfapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/encoder_host.h"
#include "tools/frame_source.h"
#include "tools/pixel_packing.h"

#ifdef _WIN32
#include <direct.h>
#define MakeDirectory(path) _mkdir(path)
#else
#include <sys/stat.h>
#define MakeDirectory(path) mkdir(path, 0777)
#endif

namespace {

#ifdef _WIN32
const char ModuleFileName[] = "TMFEncMJPEG.dll";
const char PathSeparator = '\\';
#else
const char ModuleFileName[] = "TMFEncMJPEG.so";
const char PathSeparator = '/';
#endif

struct Options {
  std::string Module;
  std::string Source;
  std::string OutputFolder = "mjpeg-demo-out";
  EncoderSettings Settings;
  int RawWidth = 0;
  int RawHeight = 0;
  long MaxFrames = -1;
};

// The folder of this program, where the build puts the module and the sample.
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return ".";
  std::string text(path, length);
  size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

int Usage(const char *message) {
  fprintf(stderr,
          "%s\nusage: mjpeg_demo [--module PATH] [--input rgb24|yuy2|uyvy] [--quality 0..100]\n"
          "                  [--sampling 444|422|420] [--size WxH] [--frames N] [--out DIR] [SOURCE]\n",
          message);
  return 2;
}

bool ParseOptions(int argc, char **argv, Options &options) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    bool hasValue = i + 1 < argc;
    if (option == "--module" && hasValue) {
      options.Module = argv[++i];
    } else if (option == "--input" && hasValue) {
      std::string format = argv[++i];
      if (format == "rgb24") {
        options.Settings.Input = PackedFormat::Rgb24;
      } else if (format == "yuy2") {
        options.Settings.Input = PackedFormat::Yuy2;
      } else if (format == "uyvy") {
        options.Settings.Input = PackedFormat::Uyvy;
      } else {
        return false;
      }
    } else if (option == "--quality" && hasValue) {
      options.Settings.Quality = static_cast<UINT32>(strtoul(argv[++i], nullptr, 10));
    } else if (option == "--sampling" && hasValue) {
      std::string mode = argv[++i];
      if (mode == "444") {
        options.Settings.Sampling = 0;
      } else if (mode == "422") {
        options.Settings.Sampling = 1;
      } else if (mode == "420" || mode == "411") {
        options.Settings.Sampling = 2;
      } else {
        return false;
      }
    } else if (option == "--size" && hasValue) {
      if (sscanf(argv[++i], "%dx%d", &options.RawWidth, &options.RawHeight) != 2) return false;
    } else if (option == "--frames" && hasValue) {
      options.MaxFrames = strtol(argv[++i], nullptr, 10);
    } else if (option == "--out" && hasValue) {
      options.OutputFolder = argv[++i];
    } else if (!option.empty() && option[0] != '-' && options.Source.empty()) {
      options.Source = option;
    } else {
      return false;
    }
  }
  return true;
}

// Creates the folder and the folders above it that are missing.
void CreateFolders(const std::string &path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/' || path[at] == '\\') MakeDirectory(path.substr(0, at).c_str());
  }
}

bool WriteFile(const std::string &path, const std::vector<BYTE> &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage("bad arguments");
  std::string folder = ProgramFolder();
  if (options.Module.empty()) options.Module = folder + PathSeparator + ModuleFileName;
  if (options.Source.empty()) options.Source = folder + PathSeparator + "sample.y4m";

  size_t rawFrameBytes = 0;
  if (options.RawWidth > 0 && options.RawHeight > 0)
    rawFrameBytes = PackedRowBytes(options.Settings.Input, options.RawWidth) * static_cast<size_t>(options.RawHeight);
  FrameSource source;
  if (!source.Open(options.Source, options.RawWidth, options.RawHeight, rawFrameBytes)) {
    fprintf(stderr, "mjpeg_demo: %s\n", source.Error.c_str());
    return 1;
  }
  options.Settings.Width = static_cast<UINT32>(source.Width());
  options.Settings.Height = static_cast<UINT32>(source.Height());

  HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
  if (FAILED(hr)) {
    fprintf(stderr, "mjpeg_demo: MFStartup failed (%s)\n", HResultText(hr).c_str());
    return 1;
  }
  int exitCode = 0;
  {
    EncoderHost host;
    hr = host.Load(options.Module);
    if (SUCCEEDED(hr)) hr = host.Configure(options.Settings);
    if (FAILED(hr)) {
      fprintf(stderr, "mjpeg_demo: %s failed (%s)\n", host.Step.c_str(), HResultText(hr).c_str());
      MFShutdown();
      return 1;
    }
    CreateFolders(options.OutputFolder);
    std::string streamPath = options.OutputFolder + PathSeparator + "stream.mjpeg";
    FILE *stream = fopen(streamPath.c_str(), "wb");
    if (stream == nullptr) {
      fprintf(stderr, "mjpeg_demo: cannot write %s\n", streamPath.c_str());
      MFShutdown();
      return 1;
    }

    // 100-ns units, as Media Foundation counts sample times.
    const LONGLONG duration =
        10000000LL * options.Settings.FrameRateDenominator / options.Settings.FrameRateNumerator;
    std::vector<BYTE> pixels(host.InputFrameBytes());
    std::vector<BYTE> jpeg;
    SourceFrame frame;
    long frames = 0;
    unsigned long long totalBytes = 0;
    double encodeSeconds = 0;
    while (options.MaxFrames < 0 || frames < options.MaxFrames) {
      if (!source.Next(frame)) {
        if (!source.Error.empty()) {
          fprintf(stderr, "mjpeg_demo: %s\n", source.Error.c_str());
          exitCode = 1;
        }
        break;
      }
      if (frame.Form == SourceFrame::Kind::Packed) {
        memcpy(pixels.data(), frame.Packed.data(), std::min(pixels.size(), frame.Packed.size()));
      } else {
        PackFrame(frame, options.Settings.Input, host.InputStride(), pixels.data());
      }
      auto start = std::chrono::steady_clock::now();
      hr = host.Encode(pixels.data(), frames * duration, duration, jpeg);
      encodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (FAILED(hr)) {
        fprintf(stderr, "mjpeg_demo: frame %ld: %s failed (%s)\n", frames, host.Step.c_str(), HResultText(hr).c_str());
        exitCode = 1;
        break;
      }
      char name[32];
      snprintf(name, sizeof name, "frame_%04ld.jpg", frames);
      if (!WriteFile(options.OutputFolder + PathSeparator + name, jpeg) ||
          fwrite(jpeg.data(), 1, jpeg.size(), stream) != jpeg.size()) {
        fprintf(stderr, "mjpeg_demo: cannot write the output of frame %ld\n", frames);
        exitCode = 1;
        break;
      }
      totalBytes += jpeg.size();
      ++frames;
    }
    host.Finish();
    if (fclose(stream) != 0) exitCode = 1;

    printf("%ld frames of %u x %u encoded in %.3f s: %.1f frames per second, %.0f bytes per frame\n", frames,
           options.Settings.Width, options.Settings.Height, encodeSeconds,
           encodeSeconds > 0 ? frames / encodeSeconds : 0.0, frames > 0 ? double(totalBytes) / frames : 0.0);
    printf("output: %s%cframe_*.jpg and %s\n", options.OutputFolder.c_str(), PathSeparator, streamPath.c_str());
  }
  MFShutdown();
  return exitCode;
}
