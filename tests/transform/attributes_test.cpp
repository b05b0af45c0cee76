#include "transform/attributes.h"

#include <mfapi.h>
#include <mferror.h>

#include <atomic>
#include <thread>

#include "baseclasses/com_base.h"
#include "server/ids.h"
#include "tests/transform/transform_test_support.h"

namespace {

const GUID OtherKey = {0x1b2c3d4e, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// Counts notifications and records whether the notifying thread still held
// the store's lock: only then would its unlock be accepted.
class CountingCallback final : public MyAttributesCallback {
 public:
  explicit CountingCallback(MyAttributes *store) : store_(store) {}
  HRESULT OnAttributesChanged() override {
    ++count;
    if (store_->UnlockStore() != E_UNEXPECTED) lockWasHeld = true;
    store_->ClearChanged();
    return S_OK;
  }
  int count = 0;
  bool lockWasHeld = false;

 private:
  MyAttributes *store_;
};

class AttributeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, MyAttributes::CreateInstance(&store));
    callback = new CountingCallback(store);
    store->SetCallback(callback);
  }
  void TearDown() override {
    store->SetCallback(nullptr);
    store->Release();
    delete callback;
  }
  MyAttributes *store = nullptr;
  CountingCallback *callback = nullptr;
};

}  // namespace

TEST_F(AttributeStoreTest, EverySetNotifiesOnceAfterTheLockIsReleased) {
  const UINT8 blob[3] = {1, 2, 3};
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = 5;
  ComRef<IMFAttributes> unknownValue;
  ASSERT_EQ(S_OK, MFCreateAttributes(&unknownValue, 1));
  EXPECT_EQ(S_OK, store->SetItem(OtherKey, value));
  EXPECT_EQ(S_OK, store->SetUINT32(OtherKey, 1));
  EXPECT_EQ(S_OK, store->SetUINT64(OtherKey, 2));
  EXPECT_EQ(S_OK, store->SetDouble(OtherKey, 3.0));
  EXPECT_EQ(S_OK, store->SetGUID(OtherKey, MJPEGSamplingAttribute));
  EXPECT_EQ(S_OK, store->SetString(OtherKey, L"four"));
  EXPECT_EQ(S_OK, store->SetBlob(OtherKey, blob, sizeof(blob)));
  EXPECT_EQ(S_OK, store->SetUnknown(OtherKey, unknownValue.get()));
  EXPECT_EQ(8, callback->count);
  EXPECT_FALSE(callback->lockWasHeld);
}

TEST_F(AttributeStoreTest, NestedLocksNotifyOnceAtTheOutermostUnlock) {
  EXPECT_EQ(S_OK, store->LockStore());
  EXPECT_EQ(S_OK, store->SetUINT32(OtherKey, 1));
  EXPECT_EQ(S_OK, store->LockStore());
  EXPECT_EQ(S_OK, store->SetUINT32(OtherKey, 2));
  EXPECT_EQ(S_OK, store->UnlockStore());
  EXPECT_EQ(S_OK, store->SetUINT32(OtherKey, 3));
  EXPECT_EQ(0, callback->count);
  EXPECT_EQ(S_OK, store->UnlockStore());
  EXPECT_EQ(1, callback->count);
  // Nothing changed since: a bare lock and unlock notifies nothing.
  store->LockStore();
  store->UnlockStore();
  EXPECT_EQ(1, callback->count);
}

TEST_F(AttributeStoreTest, DeletesAndGetsNeverNotify) {
  store->SetUINT32(OtherKey, 1);
  ASSERT_EQ(1, callback->count);
  UINT32 value = 0;
  EXPECT_EQ(S_OK, store->GetUINT32(OtherKey, &value));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(S_OK, store->DeleteItem(OtherKey));
  store->SetUINT32(MJPEGSamplingAttribute, 1);
  ASSERT_EQ(2, callback->count);
  EXPECT_EQ(S_OK, store->DeleteAllItems());
  UINT32 count = 5;
  EXPECT_EQ(S_OK, store->GetCount(&count));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(2, callback->count);
}

TEST_F(AttributeStoreTest, AFailedSetStillCountsAsAChange) {
  // The inner store refuses a value type that attributes cannot hold; the
  // store was touched anyway.
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_I2;
  EXPECT_TRUE(FAILED(store->SetItem(OtherKey, value)));
  EXPECT_EQ(1, callback->count);
}

TEST_F(AttributeStoreTest, RefusesAnUnlockWithoutAMatchingLock) {
  EXPECT_EQ(E_UNEXPECTED, store->UnlockStore());
  store->LockStore();
  EXPECT_EQ(S_OK, store->UnlockStore());
  EXPECT_EQ(E_UNEXPECTED, store->UnlockStore());

  // Another thread cannot leave a lock this thread holds.
  store->LockStore();
  HRESULT foreign = S_OK;
  std::thread other([&] { foreign = store->UnlockStore(); });
  other.join();
  EXPECT_EQ(E_UNEXPECTED, foreign);
  store->SetUINT32(OtherKey, 1);
  EXPECT_EQ(S_OK, store->UnlockStore());
  EXPECT_EQ(1, callback->count);
  // And the lock is really free again.
  bool taken = false;
  std::thread probe([&] {
    store->LockStore();
    taken = true;
    store->UnlockStore();
  });
  probe.join();
  EXPECT_TRUE(taken);
}

TEST_F(AttributeStoreTest, AnswersOnlyItsOwnInterfaces) {
  ComRef<IUnknown> unknown;
  EXPECT_EQ(S_OK, store->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)));
  EXPECT_EQ(static_cast<IUnknown *>(store), unknown.get());
  ComRef<IMFAttributes> attributes;
  EXPECT_EQ(S_OK, store->QueryInterface(IID_IMFAttributes, reinterpret_cast<void **>(&attributes)));
  void *other = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOINTERFACE, store->QueryInterface(IID_IMFMediaType, &other));
  EXPECT_EQ(nullptr, other);
}

TEST(AttributeStore, WithoutACallbackSetsJustStore) {
  MyAttributes *store = nullptr;
  ASSERT_EQ(S_OK, MyAttributes::CreateInstance(&store));
  EXPECT_EQ(S_OK, store->SetUINT32(MJPEGSamplingAttribute, 2));
  EXPECT_EQ(2u, GetSamplingAttribute(store));
  store->SetUINT64(MJPEGSamplingAttribute, 2);
  EXPECT_EQ(0u, GetSamplingAttribute(store));  // not a UINT32
  store->Release();
  EXPECT_EQ(E_POINTER, MyAttributes::CreateInstance(nullptr));
}

TEST(AttributeStore, LiveStoresHoldTheModule) {
  const LONG before = ReadModuleObjectCount();
  MyAttributes *store = nullptr;
  ASSERT_EQ(S_OK, MyAttributes::CreateInstance(&store));
  EXPECT_EQ(before + 1, ReadModuleObjectCount());
  store->AddRef();
  store->Release();
  EXPECT_EQ(before + 1, ReadModuleObjectCount());
  store->Release();
  EXPECT_EQ(before, ReadModuleObjectCount());
}

TEST(AttributeStore, ClearingTheCallbackWaitsForANotificationInFlight) {
  MyAttributes *store = nullptr;
  ASSERT_EQ(S_OK, MyAttributes::CreateInstance(&store));
  struct SlowCallback : MyAttributesCallback {
    std::atomic<bool> entered{false}, release{false}, finished{false};
    HRESULT OnAttributesChanged() override {
      entered = true;
      while (!release) std::this_thread::yield();
      finished = true;
      return S_OK;
    }
  } callback;
  store->SetCallback(&callback);
  std::thread setter([&] { store->SetUINT32(OtherKey, 1); });
  while (!callback.entered) std::this_thread::yield();
  std::atomic<bool> cleared{false};
  std::thread clearer([&] {
    store->SetCallback(nullptr);
    // Only after the notification has returned.
    EXPECT_TRUE(callback.finished);
    cleared = true;
  });
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(cleared);
  callback.release = true;
  setter.join();
  clearer.join();
  EXPECT_TRUE(cleared);
  store->Release();
}
