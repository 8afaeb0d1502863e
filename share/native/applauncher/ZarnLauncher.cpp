#include "launch/ZarnLauncher.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "base/ErrorReporting.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/VisibleText.h"
#include "config/CfgFile.h"
#include "launch/ConfigReads.h"
#include "launch/LaunchBlock.h"
#include "platform/Dll.h"
#include "platform/SysInfo.h"

namespace {

// The pointer array sits wherever the path text ends, so typed stores into
// it would be misaligned; every store into the block is a byte copy.
void storePointer(char* block, size_t offset, const void* pointer) {
    std::memcpy(block + offset, &pointer, sizeof(pointer));
}

// A view need not end with a zero byte: the text's end is written apart.
void storeText(char* block, size_t offset, std::string_view text) {
    std::memcpy(block + offset, text.data(), text.size());
    block[offset + text.size()] = '\0';
}

}  // namespace

// Defined here rather than in its header, so that its trace records and
// failures keep naming this file.
template <class Text>
int32_t LaunchBlock::initZarnlLauncherData(ZarnlLauncherData* data, std::string_view libraryPath,
                                           const std::vector<Text>& arguments) {
    char* const block = reinterpret_cast<char*>(data);
    const size_t pathOffset = sizeof(ZarnlLauncherData);
    const size_t arrayOffset = pathOffset + libraryPath.size() + 1;
    const size_t argc = arguments.size();
    if (block != nullptr) {
        const auto storedArgc = static_cast<int32_t>(argc);
        storeText(block, pathOffset, libraryPath);
        storePointer(block, offsetof(ZarnlLauncherData, libraryPath), block + pathOffset);
        std::memcpy(block + offsetof(ZarnlLauncherData, argc), &storedArgc, sizeof(storedArgc));
        storePointer(block, offsetof(ZarnlLauncherData, argv), block + arrayOffset);
        storePointer(block, arrayOffset + argc * sizeof(char*), nullptr);
    }
    size_t cursor = arrayOffset + (argc + 1) * sizeof(char*);
    for (size_t i = 0; i != argc; ++i) {
        if (block != nullptr) {
            storeText(block, cursor, arguments[i]);
            storePointer(block, arrayOffset + i * sizeof(char*), block + cursor);
        }
        cursor += arguments[i].size() + 1;
    }
    if (cursor > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw makeException(tstrings::any() << "ZarnlLauncherData of " << cursor
                                            << " bytes exceeds the 32-bit size limit",
                            ZELT_SOURCE_POS);
    }
    if (block == nullptr) {
        LOG_TRACE("Need " << cursor << " bytes for ZarnlLauncherData buffer");
    } else {
        LOG_TRACE("Initialized " << cursor << " bytes at " << static_cast<const void*>(block)
                                 << " address");
    }
    return static_cast<int32_t>(cursor);
}

template int32_t LaunchBlock::initZarnlLauncherData(ZarnlLauncherData*, std::string_view,
                                                    const std::vector<std::string>&);
template int32_t LaunchBlock::initZarnlLauncherData(ZarnlLauncherData*, std::string_view,
                                                    const std::vector<std::string_view>&);

namespace {

// What a launcher handle points to: a private copy of one launch request.
class XeloLaunchData {
public:
    XeloLaunchData(const std::string& libraryPath, const std::vector<std::string>& arguments)
        : libraryPath(libraryPath), arguments(arguments) {}

    // The block's size and, given a block, the block itself.
    int32_t initZarnlLauncherData(ZarnlLauncherData* data) const {
        return LaunchBlock::initZarnlLauncherData(data, libraryPath, arguments);
    }

private:
    std::string libraryPath;
    std::vector<std::string> arguments;
};

const XeloLaunchData& launchData(void* handle) {
    if (handle == nullptr) {
        throw makeException("Null launcher handle", ZELT_SOURCE_POS);
    }
    return *static_cast<const XeloLaunchData*>(handle);
}

void closeHandle(void* handle) {
    delete static_cast<XeloLaunchData*>(handle);
}

// The table's functions are called across a C interface: no exception leaves them.
int32_t getZarnlLauncherDataSize(void* handle) {
    try {
        return launchData(handle).initZarnlLauncherData(nullptr);
    } catch (const std::runtime_error& e) {
        reportError(ZELT_SOURCE_POS, e);
    } catch (...) {
        reportUnknownError(ZELT_SOURCE_POS);
    }
    return -1;
}

ZarnlLauncherData* initZarnlLauncherData(void* handle, void* buffer, int32_t bufferSize) {
    try {
        const XeloLaunchData& request = launchData(handle);
        if (buffer == nullptr) {
            throw makeException("Null launcher data buffer", ZELT_SOURCE_POS);
        }
        if (request.initZarnlLauncherData(nullptr) > bufferSize) {
            return nullptr;
        }
        auto* const data = static_cast<ZarnlLauncherData*>(buffer);
        request.initZarnlLauncherData(data);
        return data;
    } catch (const std::runtime_error& e) {
        reportError(ZELT_SOURCE_POS, e);
    } catch (...) {
        reportUnknownError(ZELT_SOURCE_POS);
    }
    return nullptr;
}

const ZarnlLauncherAPI api = {closeHandle, getZarnlLauncherDataSize, initZarnlLauncherData};

const char* argumentAt(const ZarnlLauncherData& data, int32_t index) {
    const char* argument;
    std::memcpy(&argument, reinterpret_cast<const char*>(data.argv) + index * sizeof(char*),
                sizeof(argument));
    return argument;
}

struct FreeBlock {
    void operator()(ZarnlLauncherData* data) const { std::free(data); }
};

// The first function that the table lacks; null when it has all three.
const char* missingFunction(const ZarnlLauncherAPI& api) {
    if (api.closeHandle == nullptr) {
        return "closeHandle";
    }
    if (api.getZarnlLauncherDataSize == nullptr) {
        return "getZarnlLauncherDataSize";
    }
    return api.initZarnlLauncherData == nullptr ? "initZarnlLauncherData" : nullptr;
}

}  // namespace

const ZarnlLauncherAPI* zarnLauncherGetAPI() {
    return &api;
}

// A runtime calls the exported functions: a null argument is answered with
// the failure result, never followed.
ZarnlLauncherData* zarnLauncherCreateZarnlLauncherData(const ZarnlLauncherAPI* api, void* handle) {
    if (handle == nullptr) {
        zarnLauncherLog("zarnLauncherCreateZarnlLauncherData: null launcher handle");
        return nullptr;
    }
    if (api == nullptr) {
        // Without the table the handle cannot be closed: left to its owner.
        zarnLauncherLog("zarnLauncherCreateZarnlLauncherData: null launcher API");
        return nullptr;
    }
    if (const char* const missing = missingFunction(*api)) {
        // A table that lacks a function is no more trusted with the handle
        // than none: none of its functions is called.
        zarnLauncherLog("zarnLauncherCreateZarnlLauncherData: launcher API without %s", missing);
        return nullptr;
    }
    ZarnlLauncherData* data = nullptr;
    const int32_t size = api->getZarnlLauncherDataSize(handle);
    if (size >= 1) {
        void* const buffer = std::malloc(static_cast<size_t>(size));
        if (buffer == nullptr) {
            zarnLauncherLog("%s", std::strerror(errno));
        } else {
            data = api->initZarnlLauncherData(handle, buffer, size);
            if (data == nullptr) {
                std::free(buffer);
            }
        }
    }
    api->closeHandle(handle);
    return data;
}

// Reads the switch itself rather than through SysInfo: the runtime side may
// call this, so it must not throw. The line is formatted before it is shown,
// so that a control byte of a value shows as an escape; a line longer than
// the buffer takes memory of its own, and is shown cut when there is none.
void zarnLauncherLog(const char* format, ...) {
    const char* const debug = std::getenv("ZELT_DEBUG");
    if (debug == nullptr || std::strcmp(debug, "true") != 0) {
        return;
    }
    if (format == nullptr) {
        std::fputs("zarnLauncherLog: null format\n", stderr);
        return;
    }
    char buffer[1024];
    va_list values;
    va_start(values, format);
    va_list again;
    va_copy(again, values);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, values);
    va_end(values);
    // A format the C library cannot format shows as an empty line.
    const std::size_t size = length < 0 ? 0 : static_cast<std::size_t>(length);
    std::string_view line(buffer, std::min(size, sizeof(buffer) - 1));
    const std::unique_ptr<char, decltype(&std::free)> whole(
        size > line.size() ? static_cast<char*>(std::malloc(size + 1)) : nullptr, &std::free);
    if (whole != nullptr && std::vsnprintf(whole.get(), size + 1, format, again) == length) {
        line = std::string_view(whole.get(), size);
    }
    va_end(again);
    forEachVisiblePiece(
        line, [](const char* piece, std::size_t size) { std::fwrite(piece, 1, size, stderr); });
    std::fputc('\n', stderr);
}

int32_t zarnLauncherStartZarn(const ZarnlLauncherData* data, void* entryPoint) {
    if (data == nullptr || entryPoint == nullptr) {
        zarnLauncherLog("zarnLauncherStartZarn: null %s",
                        data == nullptr ? "launcher data" : "entry point");
        return -1;
    }
    if (data->libraryPath == nullptr || data->argv == nullptr) {
        zarnLauncherLog("zarnLauncherStartZarn: launcher data without %s",
                        data->argv == nullptr ? "arguments" : "library path");
        return -1;
    }
    zarnLauncherLog("xelo lib: [%s]", data->libraryPath);
    for (int32_t i = 0; i < data->argc; ++i) {
        zarnLauncherLog("xelo arg[%d]: [%s]", i, argumentAt(*data, i));
    }
    // Positions 7 and 8, and 9 and 10, receive the very same texts.
    static const char empty[] = "";
    static const char tovel[] = "tovel";
    const auto xeloLaunch = reinterpret_cast<XeloLaunchFunction*>(entryPoint);
    return xeloLaunch(data->argc, data->argv, 0, nullptr, 0, nullptr, empty, empty, tovel, tovel, 0,
                      0, 0, 0);
}

Zarn::Zarn() {
    LOG_TRACE("Zarn(" << this << ")::Zarn()");
}

Zarn::~Zarn() {
    LOG_TRACE("Zarn(" << this << ")::~Zarn()");
}

Zarn& Zarn::setLibraryPath(const std::string& path) {
    libraryPath = path;
    return *this;
}

Zarn& Zarn::addArgument(const std::string& argument) {
    arguments.push_back(argument);
    return *this;
}

Zarn& Zarn::initFromConfigFile(const CfgFile& cfg) {
    if (const auto* modulePath = ConfigReads::modulePath.in(cfg)) {
        for (const std::string& value : modulePath->second) {
            addArgument("--module-path").addArgument(value);
        }
    }
    if (const auto* classPath = ConfigReads::classPath.in(cfg)) {
        addArgument("-classpath").addArgument(CfgFile::asPathList(*classPath));
    }
    if (const auto* splash = ConfigReads::splash.in(cfg)) {
        const std::string splashPath = CfgFile::asString(*splash);
        if (FileUtils::isFileExists(splashPath)) {
            addArgument("-splash:" + splashPath);
        } else {
            LOG_WARNING(missingSplashWarning(splashPath));
        }
    }
    if (const auto* options = ConfigReads::tovelOptions.in(cfg)) {
        arguments.insert(arguments.end(), options->second.begin(), options->second.end());
    }
    addArgument("-Dzelt.app-path=" + SysInfo::getProcessModulePath());
    if (const auto* mainModule = ConfigReads::mainModule.in(cfg)) {
        addArgument("-m").addArgument(CfgFile::asString(*mainModule));
    }
    if (const auto* mainClass = ConfigReads::mainClass.in(cfg)) {
        addArgument(CfgFile::asString(*mainClass));
    }
    if (const auto* mainArchive = ConfigReads::mainArchive.in(cfg)) {
        addArgument("-tvar").addArgument(CfgFile::asString(*mainArchive));
    }
    if (const auto* appArguments = ConfigReads::arguments.in(cfg)) {
        arguments.insert(arguments.end(), appArguments->second.begin(), appArguments->second.end());
    }
    return *this;
}

bool Zarn::isWithSplash() const {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return tstrings::startsWith(argument, "-splash:");
    });
}

void Zarn::launch() {
    const std::unique_ptr<ZarnlLauncherData, FreeBlock> data(
        zarnLauncherCreateZarnlLauncherData(zarnLauncherGetAPI(), exportLauncher()));
    if (data == nullptr) {
        throw makeException("Failed to create the ZARN launch data", ZELT_SOURCE_POS);
    }
    LOG_TRACE("ZARN library: \"" << libraryPath << "\"");
    // Declared after the block, so the library is closed before the block is freed.
    const DllFunction<void*> xeloLaunch{Dll{tstrings::any(libraryPath)},
                                        tstrings::any("XELO_Launch")};
    if (zarnLauncherStartZarn(data.get(), xeloLaunch) != 0) {
        throw makeException("Failed to launch ZARN", ZELT_SOURCE_POS);
    }
}

void* Zarn::exportLauncher() const {
    return new XeloLaunchData(libraryPath, arguments);
}

std::string missingSplashWarning(const std::string& path) {
    return "Splash property ignored. File \"" + path + "\" not found";
}
