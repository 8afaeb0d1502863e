/*
 * Remembers the default logger's appender on construction and reinstalls it on destruction; the
 * second constructor installs another appender in the meantime.
 */
#include "testing/ScopedDefaultAppender.h"

ScopedDefaultAppender::ScopedDefaultAppender() : saved(Logger::defaultLogger().getAppender()) {}

ScopedDefaultAppender::ScopedDefaultAppender(LogAppender& installed) : ScopedDefaultAppender() {
    Logger::defaultLogger().setAppender(installed);
}

ScopedDefaultAppender::~ScopedDefaultAppender() {
    Logger::defaultLogger().setAppender(saved);
}
