// A module's link to the process's shared trace writer, found through a named
// paging-file mapping ("%08X.%d.%S": process id, mapping number, trace path
// with "/" for "\") that every module of the process opens alike.
#pragma once
#include <windows.h>

#include "baseclasses/critsec.h"

class CTraceWriter;

// The mapping's whole contents, sized by this structure.
struct TraceSharedBlock {
  CTraceWriter *writer;  // null while there is none
  volatile LONG busy;    // a party that raises it from 0 to 1 holds the block
};

class CTraceWriterHolder {
 public:
  CTraceWriterHolder();
  // Runs the unload step.
  ~CTraceWriterHolder();
  // The module's unload step: no writer from now on, then Close.
  void Unload();
  CTraceWriterHolder(const CTraceWriterHolder &) = delete;
  CTraceWriterHolder &operator=(const CTraceWriterHolder &) = delete;

  // The shared writer (created by the first module), holding one reference
  // for this module; null when closing or when it cannot be had.
  CTraceWriter *GetWriter(const WCHAR *path, int number);
  // Writes this module's pending text and drops its reference; the last one frees the writer.
  void Close();

  static constexpr DWORD kBlockWaitMs = 1000;

 private:
  CCritSec m_lock;
  HANDLE m_mapping;
  CTraceWriter *volatile m_writer;
  volatile LONG m_closing;
};

// Drops the module's link without closing it for good; the next file line links again.
void CloseTraceWriter();
// Appends the text through the module's writer, without prefix and whatever the flags.
void TraceWriteFileText(const char *text);
