// The stand-in for <objbase.h> (native build only).
#pragma once
#include <basetyps.h>
#include <wtypes.h>
#include <unknwn.h>
#include <objidl.h>
#include <combaseapi.h>
#include <propidl.h>
