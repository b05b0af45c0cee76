// The class object and the module's use count, through the exports of the
// loaded module as a host sees them.
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "server/ids.h"
#include "tests/server/loaded_module.h"

namespace {

class ClassObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Server.Load());
    // Each test starts and ends with nothing alive in the module.
    ASSERT_EQ(Server.CanUnloadNow(), S_OK);
  }
  void TearDown() override { EXPECT_EQ(Server.CanUnloadNow(), S_OK); }

  IClassFactory *ClassObject() {
    IClassFactory *factory = nullptr;
    EXPECT_EQ(Server.GetClassObject(CLSID_TMFEncMJPEG, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    return factory;
  }

  LoadedModule Server;
};

// A stand-in outer object for aggregation requests; never called.
struct OuterObject : IUnknown {
  STDMETHODIMP QueryInterface(REFIID, void **ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

const GUID OtherClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

TEST_F(ClassObjectTest, GetClassObjectAnswers) {
  struct Case {
    const char *what;
    const CLSID *clsid;
    const IID *iid;
    bool withOut;
    HRESULT expected;
  } cases[] = {
      {"another class", &OtherClass, &IID_IClassFactory, true, CLASS_E_CLASSNOTAVAILABLE},
      {"another class, no out pointer", &OtherClass, &IID_IClassFactory, false, CLASS_E_CLASSNOTAVAILABLE},
      {"no out pointer", &CLSID_TMFEncMJPEG, &IID_IClassFactory, false, E_POINTER},
      {"an interface it lacks", &CLSID_TMFEncMJPEG, &IID_IDispatch, true, E_NOINTERFACE},
      {"the transform's interface", &CLSID_TMFEncMJPEG, &IID_IMFTransform, true, E_NOINTERFACE},
      {"IUnknown", &CLSID_TMFEncMJPEG, &IID_IUnknown, true, S_OK},
      {"IClassFactory", &CLSID_TMFEncMJPEG, &IID_IClassFactory, true, S_OK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IUnknown *object = reinterpret_cast<IUnknown *>(0x1);  // must be overwritten
    HRESULT hr = Server.GetClassObject(*c.clsid, *c.iid, c.withOut ? reinterpret_cast<void **>(&object) : nullptr);
    EXPECT_EQ(hr, c.expected);
    if (!c.withOut) continue;
    if (FAILED(hr)) {
      EXPECT_EQ(object, nullptr);
      continue;
    }
    // The caller holds the only reference.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
  }
}

TEST_F(ClassObjectTest, EveryCallMakesANewClassObject) {
  IClassFactory *first = ClassObject();
  IClassFactory *second = ClassObject();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
}

TEST_F(ClassObjectTest, ClassObjectQueryInterface) {
  IClassFactory *factory = ClassObject();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  IUnknown *unknown = nullptr;
  ASSERT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown *>(factory));
  unknown->Release();
  void *other = reinterpret_cast<void *>(0x1);
  EXPECT_EQ(factory->QueryInterface(IID_IMFTransform, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(ClassObjectTest, CreateInstanceAndAggregation) {
  IClassFactory *factory = ClassObject();
  ASSERT_NE(factory, nullptr);
  OuterObject outer;
  struct Case {
    const char *what;
    IUnknown *outer;
    const IID *iid;
    HRESULT expected;
  } cases[] = {
      {"outer object asking for its inner IUnknown", &outer, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"outer object asking for another interface", &outer, &IID_IMFTransform, E_NOINTERFACE},
      {"an interface the transform lacks", nullptr, &IID_IMFAttributes, E_NOINTERFACE},
      {"IMFTransform", nullptr, &IID_IMFTransform, S_OK},
      {"ICodecAPI", nullptr, &IID_ICodecAPI, S_OK},
      {"IUnknown", nullptr, &IID_IUnknown, S_OK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IUnknown *object = reinterpret_cast<IUnknown *>(0x1);
    EXPECT_EQ(factory->CreateInstance(c.outer, *c.iid, reinterpret_cast<void **>(&object)), c.expected);
    if (FAILED(c.expected)) {
      EXPECT_EQ(object, nullptr);
      EXPECT_EQ(Server.CanUnloadNow(), S_OK) << "a refused creation leaves no object";
      continue;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Server.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(Server.CanUnloadNow(), S_OK);
  }
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMFTransform, nullptr), E_POINTER);
  factory->Release();
}

TEST_F(ClassObjectTest, CanUnloadNowFollowsTransformsStoresAndServerLocks) {
  IClassFactory *factory = ClassObject();
  ASSERT_NE(factory, nullptr);
  // A class object alone does not keep the module: a host locks the server.
  EXPECT_EQ(Server.CanUnloadNow(), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(Server.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(Server.CanUnloadNow(), S_FALSE) << "one lock is still held";
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(Server.CanUnloadNow(), S_OK);

  IMFTransform *first = nullptr;
  IMFTransform *second = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void **>(&first)), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void **>(&second)), S_OK);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(Server.CanUnloadNow(), S_FALSE);
  first->Release();
  EXPECT_EQ(Server.CanUnloadNow(), S_FALSE);

  // The attribute store's code is the module's too: while the host holds
  // it, the module must stay, even after the transform is gone.
  IMFAttributes *store = nullptr;
  ASSERT_EQ(second->GetAttributes(&store), S_OK);
  second->Release();
  EXPECT_EQ(Server.CanUnloadNow(), S_FALSE);
  UINT32 sampling = 99;
  EXPECT_EQ(store->GetUINT32(MJPEGSamplingAttribute, &sampling), S_OK);
  EXPECT_EQ(sampling, static_cast<UINT32>(SAMPLING_444));
  store->Release();
  EXPECT_EQ(Server.CanUnloadNow(), S_OK);
}

}  // namespace
