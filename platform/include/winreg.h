// winreg functions of the stand-in layer (native build only); filled by their area.
#pragma once
#include <winnt.h>
#include <windef.h>
#include <winerror.h>
