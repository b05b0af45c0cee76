// The stand-in for <ole2.h> (native build only).
#pragma once
#include <objbase.h>
#include <oleauto.h>
