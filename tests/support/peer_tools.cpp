// Runs the peers directly (no shell, so no quoting), each in a private
// folder that is removed afterwards.
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char **environ;

namespace peers {
namespace {

// A folder of one run under the test's temporary folder, with the files
// made in it; all gone when the run ends.
class Workspace {
 public:
  Workspace() {
    std::string pattern = testing::TempDir() + "peer-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) m_dir = pattern;
  }
  ~Workspace() {
    if (m_dir.empty()) return;
    for (const std::string &file : m_files) std::remove(file.c_str());
    rmdir(m_dir.c_str());
  }
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  bool Ready() const { return !m_dir.empty(); }
  std::string Path(const char *name) {
    m_files.push_back(m_dir + "/" + name);
    return m_files.back();
  }

 private:
  std::string m_dir;
  std::vector<std::string> m_files;
};

bool WriteBytes(const std::string &path, const uint8_t *bytes, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

// Binary PPM (three channels) or PGM (one), maxval 255.
bool WritePNM(const std::string &path, const testframes::Image &image) {
  if (image.channels != 1 && image.channels != 3) return false;
  const size_t size = static_cast<size_t>(image.width) * image.height * image.channels;
  if (image.pixels.size() != size) return false;
  std::string header = image.channels == 3 ? "P6\n" : "P5\n";
  header += std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  Bytes file(header.begin(), header.end());
  file.insert(file.end(), image.pixels.begin(), image.pixels.end());
  return WriteBytes(path, file.data(), file.size());
}

const char kNoFolder[] = "cannot make a private folder under the temporary folder";

// A run that could not be set up: the test fails, saying why.
PeerRun NotRun(const char *program, const std::string &why) {
  PeerRun run;
  run.program = program;
  run.messages = why;
  ADD_FAILURE() << program << ": " << why;
  return run;
}

// Runs program with its arguments; what it prints goes to messages.
PeerRun Run(const char *program, const Options &arguments, Workspace *workspace) {
  PeerRun run;
  run.program = program;
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  const std::string messagesPath = workspace->Path("messages.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return NotRun(program, spawned == ENOENT ? "not installed (scripts/install-deps installs it)"
                                             : std::string("cannot start: ") + std::strerror(spawned));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  Bytes text;
  if (testframes::ReadFile(messagesPath, &text)) run.messages.assign(text.begin(), text.end());
  return run;
}

// The system JPEG library's programs take options, then "-outfile output input".
PeerRun RunLibjpeg(const char *program, const Options &options, const std::string &input, const std::string &output,
                   Workspace *workspace) {
  Options arguments = options;
  arguments.insert(arguments.end(), {"-outfile", output, input});
  return Run(program, arguments, workspace);
}

}  // namespace

std::ostream &operator<<(std::ostream &out, const PeerRun &run) {
  out << run.program << " exit " << run.exitStatus << (run.produced ? "" : ", no output");
  if (!run.messages.empty()) out << ": " << run.messages;
  return out;
}

PeerRun Djpeg(const Bytes &jpeg, testframes::Image *image, const Options &options) {
  Workspace workspace;
  if (!workspace.Ready()) return NotRun("djpeg", kNoFolder);
  const std::string in = workspace.Path("in.jpg"), out = workspace.Path("out.pnm");
  if (!WriteBytes(in, jpeg.data(), jpeg.size())) return NotRun("djpeg", "cannot write " + in);
  Options all{"-pnm"};
  all.insert(all.end(), options.begin(), options.end());
  PeerRun run = RunLibjpeg("djpeg", all, in, out, &workspace);
  Bytes pnm;
  run.produced = testframes::ReadFile(out, &pnm) && testframes::ParsePNM(pnm, image);
  return run;
}

PeerRun Cjpeg(const testframes::Image &image, Bytes *jpeg, const Options &options) {
  Workspace workspace;
  if (!workspace.Ready()) return NotRun("cjpeg", kNoFolder);
  const std::string in = workspace.Path(image.channels == 1 ? "in.pgm" : "in.ppm"),
                    out = workspace.Path("out.jpg");
  if (!WritePNM(in, image)) return NotRun("cjpeg", "cannot write " + in + " (neither RGB nor gray, or short)");
  PeerRun run = RunLibjpeg("cjpeg", options, in, out, &workspace);
  run.produced = testframes::ReadFile(out, jpeg) && !jpeg->empty();
  return run;
}

PeerRun Jpegtran(const Bytes &jpeg, Bytes *out, const Options &options) {
  return JpegtranScans(jpeg, "", out, options);
}

PeerRun JpegtranScans(const Bytes &jpeg, const std::string &script, Bytes *out, const Options &options) {
  Workspace workspace;
  if (!workspace.Ready()) return NotRun("jpegtran", kNoFolder);
  const std::string in = workspace.Path("in.jpg"), rewritten = workspace.Path("out.jpg");
  if (!WriteBytes(in, jpeg.data(), jpeg.size())) return NotRun("jpegtran", "cannot write " + in);
  Options all = options;
  if (!script.empty()) {
    const std::string scans = workspace.Path("scans.txt");
    if (!WriteBytes(scans, reinterpret_cast<const uint8_t *>(script.data()), script.size()))
      return NotRun("jpegtran", "cannot write " + scans);
    all.push_back("-scans");
    all.push_back(scans);
  }
  PeerRun run = RunLibjpeg("jpegtran", all, in, rewritten, &workspace);
  run.produced = testframes::ReadFile(rewritten, out) && !out->empty();
  return run;
}

PeerRun Ffmpeg(const Bytes &jpeg, const char *pixelFormat, Bytes *pixels) {
  Workspace workspace;
  if (!workspace.Ready()) return NotRun("ffmpeg", kNoFolder);
  const std::string in = workspace.Path("in.jpg"), out = workspace.Path("out.raw");
  if (!WriteBytes(in, jpeg.data(), jpeg.size())) return NotRun("ffmpeg", "cannot write " + in);
  PeerRun run = Run("ffmpeg",
                    {"-v", "error", "-nostdin", "-y", "-i", in, "-f", "rawvideo", "-pix_fmt", pixelFormat, out},
                    &workspace);
  run.produced = testframes::ReadFile(out, pixels) && !pixels->empty();
  return run;
}

PeerRun FfmpegFrame(const std::string &source, const Options &outputOptions, Bytes *frame) {
  Workspace workspace;
  if (!workspace.Ready()) return NotRun("ffmpeg", kNoFolder);
  const std::string out = workspace.Path("frame.raw");
  Options arguments{"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1"};
  arguments.insert(arguments.end(), outputOptions.begin(), outputOptions.end());
  arguments.insert(arguments.end(), {"-f", "rawvideo", out});
  PeerRun run = Run("ffmpeg", arguments, &workspace);
  run.produced = testframes::ReadFile(out, frame) && !frame->empty();
  return run;
}

}  // namespace peers
