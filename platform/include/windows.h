// The stand-in for <windows.h> (native build only): the same sub-headers the SDK's pulls in.
#pragma once
#include <winnt.h>
#include <guiddef.h>
#include <windef.h>
#include <winerror.h>
#include <wingdi.h>
#include <winbase.h>
#include <winuser.h>
#include <winreg.h>
#include <mmsystem.h>
