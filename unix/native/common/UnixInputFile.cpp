#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/ErrorReporting.h"
#include "base/InputFile.h"

namespace {

// Large enough that a configuration of megabytes takes few reads.
constexpr std::size_t bufferBytes = 64 * 1024;

InputFile::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return InputFile::Regular;
    }
    return S_ISDIR(mode) ? InputFile::Directory : InputFile::Other;
}

}  // namespace

InputFile::InputFile(const std::string& path, std::uint64_t limit)
    : limit(limit), buffer(new char[bufferBytes]) {
    if (path.find('\0') != std::string::npos) {
        errorText = std::strerror(ENOENT);
        return;
    }
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    if (descriptor == -1 || ::fstat(descriptor, &status) == -1) {
        errorText = lastCRTError();
        return;
    }
    fileKind = kindOf(status.st_mode);
    fileSize = fileKind == Regular ? static_cast<std::uint64_t>(status.st_size) : 0;
}

InputFile::~InputFile() {
    if (descriptor != -1) {
        ::close(descriptor);
    }
}

InputFile::int_type InputFile::underflow() {
    if (stopped != NoFailure) {
        throw ReadStopped();
    }
    // The last read brought the byte beyond the limit.
    if (bytesRead > limit) {
        stop(BeyondLimit);
    }
    // One byte more than the limit allows tells a file of exactly the limit
    // from a longer one.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes - 1, limit - bytesRead)) + 1;
    ssize_t got;
    while ((got = ::read(descriptor, buffer.get(), wanted)) == -1 && errno == EINTR) {
    }
    if (got == -1) {
        stop(ReadError, lastCRTError());
    }
    if (got == 0) {
        return traits_type::eof();
    }
    bytesRead += static_cast<std::uint64_t>(got);
    const std::size_t served = static_cast<std::size_t>(got) - (bytesRead > limit ? 1 : 0);
    if (served == 0) {
        stop(BeyondLimit);
    }
    setg(buffer.get(), buffer.get(), buffer.get() + served);
    return traits_type::to_int_type(buffer[0]);
}

void InputFile::stop(Failure failure, const std::string& error) {
    stopped = failure;
    errorText = error;
    throw ReadStopped();
}
