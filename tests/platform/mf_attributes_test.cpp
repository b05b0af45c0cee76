// The platform attribute store: typed getters, the store's order and index, comparison,
// copying and the store lock.
#include <windows.h>
#include <mfapi.h>
#include <mferror.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

const GUID kKeyA = {0x11111111, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kKeyB = {0x22222222, 0x0002, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kKeyC = {0x33333333, 0x0003, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};

class MfAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MFCreateAttributes(&store_, 1), S_OK); }
  void TearDown() override {
    if (store_ != nullptr) store_->Release();
  }
  IMFAttributes *store_ = nullptr;
};

// Each kind stored under kKeyA, then read back by every typed getter.
enum class Kind { UInt32, UInt64, Double, Guid, String, Blob, Unknown };

void StoreKind(IMFAttributes *store, Kind kind, IUnknown *object) {
  static const UINT8 blob[3] = {1, 2, 3};
  switch (kind) {
    case Kind::UInt32: ASSERT_EQ(store->SetUINT32(kKeyA, 7), S_OK); break;
    case Kind::UInt64: ASSERT_EQ(store->SetUINT64(kKeyA, 7), S_OK); break;
    case Kind::Double: ASSERT_EQ(store->SetDouble(kKeyA, 7.0), S_OK); break;
    case Kind::Guid: ASSERT_EQ(store->SetGUID(kKeyA, kKeyB), S_OK); break;
    case Kind::String: ASSERT_EQ(store->SetString(kKeyA, L"seven"), S_OK); break;
    case Kind::Blob: ASSERT_EQ(store->SetBlob(kKeyA, blob, 3), S_OK); break;
    case Kind::Unknown: ASSERT_EQ(store->SetUnknown(kKeyA, object), S_OK); break;
  }
}

// The result of each getter on kKeyA: S_OK for the stored kind, MF_E_INVALIDTYPE otherwise.
void ExpectGettersFor(IMFAttributes *store, Kind kind) {
  auto expected = [kind](Kind k) { return k == kind ? S_OK : MF_E_INVALIDTYPE; };
  UINT32 u32;
  UINT64 u64;
  double d;
  GUID g;
  WCHAR text[16];
  UINT32 length;
  UINT8 bytes[8];
  IUnknown *unknown = nullptr;
  EXPECT_EQ(store->GetUINT32(kKeyA, &u32), expected(Kind::UInt32));
  EXPECT_EQ(store->GetUINT64(kKeyA, &u64), expected(Kind::UInt64));
  EXPECT_EQ(store->GetDouble(kKeyA, &d), expected(Kind::Double));
  EXPECT_EQ(store->GetGUID(kKeyA, &g), expected(Kind::Guid));
  EXPECT_EQ(store->GetString(kKeyA, text, 16, &length), expected(Kind::String));
  EXPECT_EQ(store->GetStringLength(kKeyA, &length), expected(Kind::String));
  EXPECT_EQ(store->GetBlob(kKeyA, bytes, 8, &length), expected(Kind::Blob));
  EXPECT_EQ(store->GetBlobSize(kKeyA, &length), expected(Kind::Blob));
  EXPECT_EQ(store->GetUnknown(kKeyA, IID_IMFAttributes, (void **)&unknown), expected(Kind::Unknown));
  if (unknown != nullptr) unknown->Release();
}

TEST_F(MfAttributesTest, EveryGetterChecksTheStoredType) {
  IMFAttributes *object = nullptr;
  ASSERT_EQ(MFCreateAttributes(&object, 0), S_OK);
  for (Kind kind : {Kind::UInt32, Kind::UInt64, Kind::Double, Kind::Guid, Kind::String, Kind::Blob, Kind::Unknown}) {
    SCOPED_TRACE(static_cast<int>(kind));
    StoreKind(store_, kind, object);
    ExpectGettersFor(store_, kind);
    UINT32 count = 0;
    ASSERT_EQ(store_->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1u);  // a new type replaces the old value under the same key
  }
  ASSERT_EQ(store_->DeleteAllItems(), S_OK);
  object->Release();
}

TEST_F(MfAttributesTest, MissingKeysAreReportedAsNotFound) {
  UINT32 u32 = 5;
  GUID g;
  MF_ATTRIBUTE_TYPE type;
  EXPECT_EQ(store_->GetUINT32(kKeyC, &u32), MF_E_ATTRIBUTENOTFOUND);
  EXPECT_EQ(u32, 5u);
  EXPECT_EQ(store_->GetGUID(kKeyC, &g), MF_E_ATTRIBUTENOTFOUND);
  EXPECT_EQ(store_->GetItemType(kKeyC, &type), MF_E_ATTRIBUTENOTFOUND);
  EXPECT_EQ(store_->GetItem(kKeyC, nullptr), MF_E_ATTRIBUTENOTFOUND);
  EXPECT_EQ(store_->DeleteItem(kKeyC), S_OK);
  EXPECT_EQ(MFGetAttributeUINT32(store_, kKeyC, 42), 42u);
}

TEST_F(MfAttributesTest, StringsAndBlobsNeedABufferThatHoldsThem) {
  ASSERT_EQ(store_->SetString(kKeyA, L"MJPG"), S_OK);
  WCHAR small[4], fits[5];
  UINT32 length = 0;
  EXPECT_EQ(store_->GetString(kKeyA, small, 4, &length), E_NOT_SUFFICIENT_BUFFER);
  ASSERT_EQ(store_->GetString(kKeyA, fits, 5, &length), S_OK);
  EXPECT_EQ(length, 4u);
  EXPECT_STREQ(fits, L"MJPG");
  LPWSTR allocated = nullptr;
  ASSERT_EQ(store_->GetAllocatedString(kKeyA, &allocated, &length), S_OK);
  EXPECT_STREQ(allocated, L"MJPG");
  CoTaskMemFree(allocated);

  const UINT8 bytes[5] = {9, 8, 7, 6, 5};
  ASSERT_EQ(store_->SetBlob(kKeyB, bytes, 5), S_OK);
  UINT8 out[5] = {};
  EXPECT_EQ(store_->GetBlob(kKeyB, out, 4, &length), E_NOT_SUFFICIENT_BUFFER);
  ASSERT_EQ(store_->GetBlob(kKeyB, out, 5, &length), S_OK);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::memcmp(out, bytes, 5), 0);
  UINT8 *copy = nullptr;
  ASSERT_EQ(store_->GetAllocatedBlob(kKeyB, &copy, &length), S_OK);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::memcmp(copy, bytes, 5), 0);
  CoTaskMemFree(copy);
}

TEST_F(MfAttributesTest, SetItemTakesOnlyAttributeTypes) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_I4;
  value.lVal = -1;
  EXPECT_EQ(store_->SetItem(kKeyA, value), MF_E_INVALIDTYPE);
  value.vt = VT_UI4;
  value.ulVal = 3;
  EXPECT_EQ(store_->SetItem(kKeyA, value), S_OK);
  MF_ATTRIBUTE_TYPE type;
  ASSERT_EQ(store_->GetItemType(kKeyA, &type), S_OK);
  EXPECT_EQ(type, MF_ATTRIBUTE_UINT32);
}

TEST_F(MfAttributesTest, ItemsKeepTheirOrderAndIndexEndsAtTheCount) {
  ASSERT_EQ(store_->SetUINT32(kKeyA, 1), S_OK);
  ASSERT_EQ(store_->SetUINT32(kKeyB, 2), S_OK);
  ASSERT_EQ(store_->SetUINT32(kKeyC, 3), S_OK);
  ASSERT_EQ(store_->SetUINT32(kKeyA, 4), S_OK);  // an update keeps its place
  ASSERT_EQ(store_->DeleteItem(kKeyB), S_OK);
  GUID key;
  PROPVARIANT value;
  PropVariantInit(&value);
  ASSERT_EQ(store_->GetItemByIndex(0, &key, &value), S_OK);
  EXPECT_TRUE(IsEqualGUID(key, kKeyA));
  EXPECT_EQ(value.ulVal, 4u);
  PropVariantClear(&value);
  ASSERT_EQ(store_->GetItemByIndex(1, &key, &value), S_OK);
  EXPECT_TRUE(IsEqualGUID(key, kKeyC));
  PropVariantClear(&value);
  EXPECT_EQ(store_->GetItemByIndex(2, &key, &value), E_INVALIDARG);
}

TEST_F(MfAttributesTest, CompareFollowsTheMatchType) {
  IMFAttributes *theirs = nullptr;
  ASSERT_EQ(MFCreateAttributes(&theirs, 2), S_OK);
  ASSERT_EQ(store_->SetUINT32(kKeyA, 1), S_OK);
  ASSERT_EQ(theirs->SetUINT32(kKeyA, 1), S_OK);
  ASSERT_EQ(theirs->SetUINT32(kKeyB, 2), S_OK);
  struct Case {
    MF_ATTRIBUTES_MATCH_TYPE match;
    BOOL equal;
  };
  // Ours {A=1} against theirs {A=1, B=2}.
  const Case cases[] = {
      {MF_ATTRIBUTES_MATCH_OUR_ITEMS, TRUE},     {MF_ATTRIBUTES_MATCH_THEIR_ITEMS, FALSE},
      {MF_ATTRIBUTES_MATCH_ALL_ITEMS, FALSE},    {MF_ATTRIBUTES_MATCH_INTERSECTION, TRUE},
      {MF_ATTRIBUTES_MATCH_SMALLER, TRUE},
  };
  for (const Case &c : cases) {
    BOOL result = -1;
    ASSERT_EQ(store_->Compare(theirs, c.match, &result), S_OK);
    EXPECT_EQ(result, c.equal) << c.match;
  }
  ASSERT_EQ(theirs->SetUINT32(kKeyA, 9), S_OK);
  BOOL result = TRUE;
  ASSERT_EQ(store_->Compare(theirs, MF_ATTRIBUTES_MATCH_INTERSECTION, &result), S_OK);
  EXPECT_FALSE(result);
  PROPVARIANT nine;
  PropVariantInit(&nine);
  nine.vt = VT_UI4;
  nine.ulVal = 9;
  ASSERT_EQ(theirs->CompareItem(kKeyA, nine, &result), S_OK);
  EXPECT_TRUE(result);
  theirs->Release();
}

TEST_F(MfAttributesTest, CopyAllItemsReplacesTheDestination) {
  IMFAttributes *destination = nullptr;
  ASSERT_EQ(MFCreateAttributes(&destination, 0), S_OK);
  ASSERT_EQ(destination->SetUINT32(kKeyC, 3), S_OK);
  ASSERT_EQ(store_->SetUINT64(kKeyA, 0x100000002ull), S_OK);
  ASSERT_EQ(store_->SetString(kKeyB, L"name"), S_OK);
  ASSERT_EQ(store_->CopyAllItems(destination), S_OK);
  UINT32 count = 0;
  ASSERT_EQ(destination->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
  BOOL same = FALSE;
  ASSERT_EQ(store_->Compare(destination, MF_ATTRIBUTES_MATCH_ALL_ITEMS, &same), S_OK);
  EXPECT_TRUE(same);
  UINT32 width = 0, height = 0;
  ASSERT_EQ(MFGetAttributeSize(destination, kKeyA, &width, &height), S_OK);
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(height, 2u);
  destination->Release();
}

}  // namespace
