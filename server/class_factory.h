// The class object of the server and its one-entry class table.
#pragma once
#include <windows.h>
#include <unknwn.h>

// The function a class object calls to create an instance of its class.
typedef HRESULT (*CreateInstanceFunction)(IUnknown *outer, REFIID riid, void **ppv);

struct ClassFactoryEntry {
  const CLSID *Clsid;
  CreateInstanceFunction CreateFunction;
};

// The classes the server serves: the encoder alone.
extern const ClassFactoryEntry ClassFactoryTable[];
extern const DWORD ClassFactoryTableCount;

namespace MediaFoundationSamples {

// Creates instances through its entry's create function. Class objects are
// not counted in ModuleObjectCount: a host keeps the module loaded with
// LockServer.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(CreateInstanceFunction createFunction);

  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // Aggregation is left to the create function, which may ask only for
  // IUnknown from an outer object.
  STDMETHODIMP CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ~ClassFactory() = default;  // through Release only

  LONG volatile RefCount = 1;
  CreateInstanceFunction CreateFunction;
};

}  // namespace MediaFoundationSamples
