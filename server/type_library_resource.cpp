// The native module's copy of its type library. A DLL carries it as resource
// TYPELIB 1; a shared object has no resources, so the compiled library goes
// into a read-only section of the module, where LoadTypeLib on the module's
// path finds it by its MSFT header, as it finds the resource in a DLL.
#ifndef TMFENCMJPEG_TYPELIB_FILE
#error "the build names the compiled type library in TMFENCMJPEG_TYPELIB_FILE"
#endif

asm(".pushsection .rodata.typelib, \"a\"\n"
    ".balign 4\n"
    ".incbin \"" TMFENCMJPEG_TYPELIB_FILE "\"\n"
    ".popsection\n");
