#include "baseclasses/com_base.h"

LONG volatile ModuleObjectCount = 0;

LONG ReadModuleObjectCount() {
  // A compare-exchange that never changes the value is the interlocked read.
  return InterlockedCompareExchange(&ModuleObjectCount, 0, 0);
}

namespace MediaFoundationSamples {

BaseObject::BaseObject() { InterlockedIncrement(&ModuleObjectCount); }

BaseObject::~BaseObject() { InterlockedDecrement(&ModuleObjectCount); }

}  // namespace MediaFoundationSamples
