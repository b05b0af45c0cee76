// The main job through the module's exports, as a host does it: load the
// module by path, get the class object with DllGetClassObject, create
// transforms with it and code frames of every input format and sampling mode;
// once all is released the module may unload.
#include <gtest/gtest.h>

#include "tests/frames/host_encoding.h"
#include "tests/server/loaded_module.h"

namespace {

LoadedModule Server;
IClassFactory *ClassObject = nullptr;

IMFTransform *NewTransformFromTheModule() {
  IMFTransform *transform = nullptr;
  if (FAILED(ClassObject->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void **>(&transform))))
    return nullptr;
  return transform;
}

TEST(ModuleEndToEnd, TheClassObjectsTransformsCodeEveryFormatAndMode) {
  ASSERT_NO_FATAL_FAILURE(Server.Load());
  ASSERT_EQ(S_OK, Server.GetClassObject(CLSID_TMFEncMJPEG, IID_IClassFactory, reinterpret_cast<void **>(&ClassObject)));
  ASSERT_NE(nullptr, ClassObject);
  hostencoding::EncodeEveryFormatAndMode(NewTransformFromTheModule);
  ClassObject->Release();
  ClassObject = nullptr;
  EXPECT_EQ(S_OK, Server.CanUnloadNow());
}

}  // namespace
