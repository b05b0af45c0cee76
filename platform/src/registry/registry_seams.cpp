// The registry's test seams.
#include <platform_test_records.h>

#include "platform/src/registry/registry_tree.h"

std::string PlatformTestRegistryDump() { return platform_registry::Dump(); }

void PlatformTestRegistryClear() { platform_registry::Clear(); }

void PlatformTestRegistryReload() { platform_registry::Reload(); }
