// The sample COM base pieces the server builds itself: the module-wide count of
// live objects and the base class whose instances it counts.
#pragma once
#include <windows.h>

// Live transforms and attribute stores plus server locks not yet undone; the
// module may unload only while it is 0. Changed only by interlocked operations.
extern LONG volatile ModuleObjectCount;

// The current value of ModuleObjectCount, read atomically.
LONG ReadModuleObjectCount();

namespace MediaFoundationSamples {

// Counts its instances in ModuleObjectCount; its table holds the deleting
// destructor, so a derived object can be freed through it.
class BaseObject {
 public:
  BaseObject();
  virtual ~BaseObject();

  BaseObject(const BaseObject &) = delete;
  BaseObject &operator=(const BaseObject &) = delete;
};

}  // namespace MediaFoundationSamples
