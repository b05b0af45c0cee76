// The transform under several host threads: the lock order between the
// object lock and the store's lock, and notifications racing the transform's
// destruction. Run under ThreadSanitizer (and AddressSanitizer) natively.
#include "tests/transform/transform_test_support.h"

#include <codecapi.h>

#include <atomic>
#include <thread>
#include <vector>

#include "server/ids.h"

using Seam = CMFEncMJPEGTestSeam;

TEST(TransformConcurrency, SettersAndLockedMethodsOnSeveralThreadsKeepOneLockOrder) {
  ComRef<IMFTransform> transform(NewTransform());
  ComRef<IMFAttributes> store;
  ASSERT_EQ(S_OK, transform->GetAttributes(&store));
  ComRef<ICodecAPI> codec;
  ASSERT_EQ(S_OK, transform->QueryInterface(IID_ICodecAPI, reinterpret_cast<void **>(&codec)));

  constexpr int Rounds = 2000;
  std::vector<std::thread> threads;
  // Two setters: each notification takes the object lock, then the store's.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < Rounds; ++i) store->SetUINT32(MJPEGSamplingAttribute, (i + t) % 4);
    });
  }
  // A host holding the store's lock around several sets, on a third thread.
  threads.emplace_back([&] {
    for (int i = 0; i < Rounds / 4; ++i) {
      store->LockStore();
      store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_422);
      store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_411);
      store->UnlockStore();
    }
  });
  // The transform's side of a notification, as the store delivers it: the
  // object lock first, then the store's.
  threads.emplace_back([&] {
    MyAttributesCallback *callback = Seam::Of(transform.get());
    for (int i = 0; i < Rounds / 4; ++i) callback->OnAttributesChanged();
  });
  // Locked transform methods and the lock-free codec settings meanwhile.
  threads.emplace_back([&] {
    for (int i = 0; i < Rounds; ++i) {
      MFT_INPUT_STREAM_INFO info;
      transform->GetInputStreamInfo(0, &info);
      ComRef<IMFMediaType> type;
      transform->GetInputAvailableType(0, i % 3, &type);
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_UI4;
      value.ulVal = i % 101;
      codec->SetValue(&CODECAPI_AVEncCommonQuality, &value);
      codec->GetValue(&CODECAPI_AVEncCommonQualityVsSpeed, &value);
      codec->IsModifiable(&CODECAPI_AVEncCommonQuality);
    }
  });
  for (std::thread &thread : threads) thread.join();

  // Whatever the interleaving, the store ends holding the mode in force.
  UINT32 stored = 99;
  ASSERT_EQ(S_OK, store->GetUINT32(MJPEGSamplingAttribute, &stored));
  store->SetUINT32(MJPEGSamplingAttribute, stored);
  EXPECT_EQ(stored, Seam::SamplingMode(transform.get()));
  EXPECT_LE(stored, 2u);
}

TEST(TransformConcurrency, ANotificationNeverReachesAReleasedTransform) {
  for (int round = 0; round < 20; ++round) {
    IMFTransform *transform = NewTransform();
    ASSERT_NE(nullptr, transform);
    IMFAttributes *store = nullptr;
    ASSERT_EQ(S_OK, transform->GetAttributes(&store));
    std::atomic<int> sets{0};
    std::thread setter([&] {
      // Goes on setting after the transform is gone; the host still holds
      // the store.
      for (int i = 0; i < 400; ++i) {
        store->SetUINT32(MJPEGSamplingAttribute, i % 3);
        sets.fetch_add(1);
      }
    });
    while (sets.load() < round * 10) std::this_thread::yield();
    transform->Release();
    setter.join();
    store->Release();
  }
}
