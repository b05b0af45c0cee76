// Multimedia registration records (native build only): the JPEG header that follows a
// BITMAPINFOHEADER in a Motion JPEG format block.
#pragma once
#include <mmsystem.h>

#define JPEG_PROCESS_BASELINE 0
#define JPEG_Y 1
#define JPEG_YCbCr 2
#define JPEG_RGB 3

typedef struct tagJPEGINFOHEADER {
  DWORD JPEGSize;
  DWORD JPEGProcess;
  DWORD JPEGColorSpaceID;
  DWORD JPEGBitsPerSample;
  DWORD JPEGHSubSampling;
  DWORD JPEGVSubSampling;
} JPEGINFOHEADER;
