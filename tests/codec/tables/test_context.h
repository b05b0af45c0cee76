// A codec context with the defaults of a sampling layout, freed at scope end.
#pragma once

#include "codec/codec_context.h"

struct TestContext {
  explicit TestContext(int32_t layout = 1) : context(AllocCodecContext()) {
    if (context != nullptr) SetCodecDefaults(context, layout);
  }
  ~TestContext() {
    FreeCodecContext(context);
    FreeRawBlock(context);
  }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;
  CodecContext* operator->() const { return context; }

  CodecContext* context;
};
