// Two modules, each with its own trace code and state, in one process: they
// share one writer and one file, and the module that owns the flush timer can
// go first while the other keeps tracing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/trace/trace_test_support.h"
#include "trace/trace_flags.h"
#include "trace/trace_writer.h"

namespace {

struct TracedModule {
  explicit TracedModule(const char *path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) return;
    configure = reinterpret_cast<void (*)(DWORD, const WCHAR *)>(dlsym(handle, "ModuleConfigure"));
    trace = reinterpret_cast<void (*)(const char *)>(dlsym(handle, "ModuleTrace"));
    writer = reinterpret_cast<CTraceWriter *(*)()>(dlsym(handle, "ModuleWriter"));
    flags = reinterpret_cast<const void *(*)()>(dlsym(handle, "ModuleFlagsAddress"));
  }
  bool Loaded() const { return handle && configure && trace && writer && flags; }
  // Runs the module's unload steps, as the loader does when it unmaps it.
  void Unload() {
    dlclose(handle);
    handle = nullptr;
  }

  void *handle;
  void (*configure)(DWORD, const WCHAR *) = nullptr;
  void (*trace)(const char *) = nullptr;
  CTraceWriter *(*writer)() = nullptr;
  const void *(*flags)() = nullptr;
};

bool WaitForFile(const std::string &path, const std::string &expected) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadWholeFile(path) != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(TraceTwoModules, ShareOneFileInOrderAndOutliveTheTimerOwnersUnload) {
  ScratchDrive drive("modules");
  SYSTEMTIME start = {2026, 12, 6, 26, 9, 0, 0, 0};
  PlatformTestSetFakeClock(&start);
  TracedModule a(TRACE_MODULE_A), b(TRACE_MODULE_B);
  ASSERT_TRUE(a.Loaded()) << dlerror();
  ASSERT_TRUE(b.Loaded()) << dlerror();
  ASSERT_NE(a.flags(), b.flags()) << "each module has its own trace state";
  a.configure(TRACE_ENABLED | TRACE_TO_FILE, L"c:\\TULMTrace.txt");
  b.configure(TRACE_ENABLED | TRACE_TO_FILE, L"c:\\TULMTrace.txt");

  a.trace("a1 ");
  b.trace("b1 ");
  a.trace("a2 ");
  CTraceWriter *writer = a.writer();
  ASSERT_EQ(writer, b.writer());
  EXPECT_EQ(writer->References(), 2);
  EXPECT_EQ(writer->TimerOwner(), a.flags()) << "the first line installed the timer";

  // A goes: its release writes the pending text and stops its own timer.
  a.Unload();
  const std::string file = drive.Path("TULMTrace.txt");
  EXPECT_EQ(ReadWholeFile(file), kBom + "a1 b1 a2 ");
  EXPECT_EQ(writer->References(), 1);
  EXPECT_FALSE(writer->HasTimer());

  // B keeps tracing: a new pending buffer and a timer of its own, which fires.
  b.trace("b2 ");
  EXPECT_EQ(writer->TimerOwner(), b.flags());
  PlatformTestAdvanceClock(600);
  EXPECT_TRUE(WaitForFile(file, kBom + "a1 b1 a2 b2 "));
  b.trace("b3");
  b.Unload();  // the last release writes the rest and frees the writer
  EXPECT_EQ(ReadWholeFile(file), kBom + "a1 b1 a2 b2 b3");
  PlatformTestSetFakeClock(nullptr);
}

}  // namespace
