// Storage interfaces (native build only): only the stream's name is used, in ICodecAPI's settings methods.
#pragma once
#include <unknwn.h>

DEFINE_GUID(IID_IStream, 0x0000000c, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IStream;
typedef IStream *LPSTREAM;
