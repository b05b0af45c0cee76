// The decode tables of the current scan, derived from the components' table
// references into the context's TableSlots (decode direction).
#pragma once

#include "codec/codec_context.h"

// The DC tables unless the image is progressive and its scan codes no DC
// (Ss above 0, not lossless); the AC tables unless lossless, and for a
// progressive image only when the scan codes AC (Se above 0). Every
// component of the layout (ScanComponents) is derived.
CodecStatus DeriveDecoderHuffmanTables(CodecContext* context);

// The decode direction's working table of class tableClass for component i.
const void* DerivedOf(const CodecContext* context, int32_t tableClass, int32_t i);
