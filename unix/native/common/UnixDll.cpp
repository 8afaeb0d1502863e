/*
 * Loads a shared library by path with dlopen when constructed and looks up symbols in it with
 * dlsym. Every failure throws an exception naming the path and the loader's message. Copying a Dll
 * opens the library again by path, so each copy holds its own handle.
 */
#include <dlfcn.h>

#include "platform/Dll.h"

namespace {

// dlerror() may have nothing to say, e.g. for a symbol whose value is null.
std::string loaderError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "";
}

}  // namespace

Dll::Dll(const tstrings::any& libPath) : thePath(libPath.str()), handle(loadLibrary(thePath)) {}

Dll::Dll(const Dll& other) : thePath(other.thePath), handle(loadLibrary(thePath)) {}

void* Dll::getFunction(const std::string& name, bool throwIfNotFound) const {
    void* address = ::dlsym(handle.get(), name.c_str());
    // A missing symbol is returned as null when throwIfNotFound is false, and so is a symbol whose
    // value is null.
    if (address == nullptr && throwIfNotFound) {
        throw makeException(tstrings::any() << "dlsym(" << thePath << ", " << name
                                            << ") failed. Error: " << loaderError(),
                            ZELT_SOURCE_POS);
    }
    return address;
}

void Dll::freeLibrary(void* handle) {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

Dll::Handle Dll::loadLibrary(const std::string& path) {
    // The loader would see only the text before a NUL: another file.
    if (path.find('\0') != std::string::npos) {
        throw makeException(
            tstrings::any() << "dlopen(" << path << ") failed. Error: the path holds a NUL byte",
            ZELT_SOURCE_POS);
    }
    // RTLD_LAZY binds function references on their first call, so an unresolved function surfaces
    // then, not here.
    Handle loaded(::dlopen(path.c_str(), RTLD_LAZY));
    if (!loaded) {
        throw makeException(tstrings::any()
                                << "dlopen(" << path << ") failed. Error: " << loaderError(),
                            ZELT_SOURCE_POS);
    }
    return loaded;
}
