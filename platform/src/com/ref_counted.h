// AddRef and Release of the layer's heap COM objects: the count starts at one
// for the creator, and the last Release deletes the object.
#pragma once
#include <objbase.h>

#include <atomic>

namespace platform_com {

// Derived is the final class; Interface the COM interface (or an
// implementation of it) it derives from.
template <class Derived, class Interface>
class RefCounted : public Interface {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ++refCount_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --refCount_;
    if (count == 0) delete static_cast<Derived *>(this);
    return count;
  }

 private:
  std::atomic<ULONG> refCount_{1};
};

}  // namespace platform_com
