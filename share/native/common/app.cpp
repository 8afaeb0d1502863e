#include "launch/app.h"

#include <iostream>
#include <memory>

#include "base/ErrorReporting.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/VisibleText.h"
#include "platform/SysInfo.h"
#include "platform/SystemLog.h"

namespace {

// Holds an appender for the whole life of the process: constant-initialised,
// and never destroyed, so records logged during static destruction still
// reach a live sink.
template <class T>
union Immortal {
    constexpr Immortal() : object() {}
    ~Immortal() {}
    T object;
};

// An appender's destructor is virtual, so no wrapper makes its holder
// trivially destructible: C++ registers Immortal's empty destructor when the
// process starts. clang can be told to leave that out, which its start-up
// checks then accept; elsewhere the registration stays and destroys nothing.
#if __has_cpp_attribute(clang::no_destroy)
#define ZELT_NO_DESTROY [[clang::no_destroy]]
#else
#define ZELT_NO_DESTROY
#endif

const std::string* theLastErrorMsg = nullptr;

// One line per record: "[{level}] {file}:{line}: {message}".
class StandardLogAppender : public LogAppender {
public:
    void append(const LogEvent& event) override {
        std::cerr << "[" << event.levelName << "] " << event.sourceFile << ":" << event.sourceLine
                  << ": " << withVisibleControls(event.message) << std::endl;
    }
};

// The launcher's file name, as it names its configuration file; empty when
// even its own path cannot be found, which may be the failure being shown.
std::string launcherName() noexcept {
    try {
        return FileUtils::basename(SysInfo::getProcessModulePath());
    } catch (...) {
        return std::string();
    }
}

// Shows the bare failure message, whatever the record says, and leaves it in
// the system log too: an application started from the Finder has its
// standard error stream sent nowhere.
class LastErrorLogAppender : public LogAppender {
public:
    void append(const LogEvent&) override {
        const std::string line = withVisibleControls(app::lastErrorMsg());
        std::cerr << line << std::endl;
        SystemLog::error(launcherName(), line);
    }
};

ZELT_NO_DESTROY Immortal<NopLogAppender> nopLogAppender;
ZELT_NO_DESTROY Immortal<StandardLogAppender> standardLogAppender;
ZELT_NO_DESTROY Immortal<LastErrorLogAppender> lastErrorLogAppender;

// Reports the exception being handled as one ERROR record.
void reportCurrentException(const SourceCodePos& pos) {
    try {
        throw;
    } catch (const std::runtime_error& e) {
        reportError(pos, e);
    } catch (...) {
        reportUnknownError(pos);
    }
}

// The failure message of one run; lastErrorMsg() sees it until the run ends.
class LastErrorMsg {
public:
    LastErrorMsg() = default;
    LastErrorMsg(const LastErrorMsg&) = delete;
    LastErrorMsg& operator=(const LastErrorMsg&) = delete;
    ~LastErrorMsg() { theLastErrorMsg = nullptr; }

    void set(const std::string& text) {
        msg = text;
        theLastErrorMsg = &msg;
    }

private:
    std::string msg;
};

// Adds the last-error appender when the guarded region is left, before any
// handler runs, so the failure's report reaches it.
class SetLoggerAtEndOfScope {
public:
    SetLoggerAtEndOfScope(std::unique_ptr<WithExtraLogAppender>& withLogAppender,
                          LogAppender* lastErrorLogAppender)
        : withLogAppender(withLogAppender), lastErrorLogAppender(lastErrorLogAppender) {}
    SetLoggerAtEndOfScope(const SetLoggerAtEndOfScope&) = delete;
    SetLoggerAtEndOfScope& operator=(const SetLoggerAtEndOfScope&) = delete;

    ~SetLoggerAtEndOfScope() {
        try {
            withLogAppender = std::make_unique<WithExtraLogAppender>(*lastErrorLogAppender);
        } catch (...) {
            reportCurrentException(ZELT_SOURCE_POS);
        }
    }

private:
    std::unique_ptr<WithExtraLogAppender>& withLogAppender;
    LogAppender* lastErrorLogAppender;
};

}  // namespace

namespace app {

int launch(const std::nothrow_t&, void (*func)(), LogAppender* lastErrorLogAppender) {
    if (isWithLogging()) {
        Logger::defaultLogger().setAppender(standardLogAppender.object);
    } else {
        Logger::defaultLogger().setAppender(nopLogAppender.object);
    }
    const Logger::ScopeTracer tracer(Logger::defaultLogger(), Logger::TRACE, __FILE__, __LINE__,
                                     __func__, "launch");
    if (lastErrorLogAppender == nullptr) {
        lastErrorLogAppender = &defaultLastErrorLogAppender();
    }
    // Declared in the reverse order of their release: the message is
    // withdrawn first, then the tee, then the tracer logs its exit.
    std::unique_ptr<WithExtraLogAppender> withLastErrorLogAppender;
    LastErrorMsg errorMsg;
    int status = 1;
    try {
        const SetLoggerAtEndOfScope setLogger(withLastErrorLogAppender, lastErrorLogAppender);
        func();
        status = 0;
    } catch (const ZeltErrorBase& e) {
        errorMsg.set(e.rawMessage());
        reportCurrentException(ZELT_SOURCE_POS);
    } catch (const std::runtime_error&) {
        errorMsg.set(lastCRTError());
        reportCurrentException(ZELT_SOURCE_POS);
    } catch (...) {
        errorMsg.set("Unknown error");
        reportCurrentException(ZELT_SOURCE_POS);
    }
    return status;
}

bool isWithLogging() {
    return SysInfo::getEnvVariable(std::nothrow, "ZELT_DEBUG", "") == "true";
}

LogAppender& defaultLastErrorLogAppender() {
    return lastErrorLogAppender.object;
}

std::string lastErrorMsg() {
    return theLastErrorMsg != nullptr ? *theLastErrorMsg : std::string();
}

}  // namespace app
