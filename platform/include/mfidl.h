// Media Foundation pipeline interfaces (native build only): hosts include it for the sample
// and transform declarations it pulls in.
#pragma once
#include <mfobjects.h>
#include <mftransform.h>

STDAPI MFCreateSample(IMFSample **ppIMFSample);
