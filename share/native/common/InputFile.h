#ifndef ZELT_BASE_INPUTFILE_H
#define ZELT_BASE_INPUTFILE_H

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>

// A file opened for reading, read through this stream buffer. What the file
// is comes from the open descriptor, not from its name, so what a caller
// checks is what it reads even when the name meanwhile leads to another
// file. Opening never waits: a FIFO without a writer opens at once (as
// Other), and the descriptor never becomes a controlling terminal.
//
// Reading stops with a failure, the same under every standard library:
// when the system fails to read (a directory, a disk error), and when the
// file holds more than the limit, of which it never reads more than one
// byte beyond. The failure throws ReadStopped out of the reading call; a
// stream over this buffer turns that into its bad state, or lets it through
// when asked to throw on the bad state.
class InputFile : public std::streambuf {
public:
    enum Kind { NotOpened, Regular, Directory, Other };
    enum Failure { NoFailure, ReadError, BeyondLimit };

    class ReadStopped : public std::runtime_error {
    public:
        ReadStopped() : std::runtime_error("reading stopped before the end of the file") {}
    };

    // Opens `path`, links followed; at most `limit` bytes are read from it.
    // A path holding a NUL names nothing: the system would see only the
    // text before it.
    InputFile(const std::string& path, std::uint64_t limit);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Kind kind() const { return fileKind; }
    // Regular: its size in bytes when it was opened.
    std::uint64_t size() const { return fileSize; }
    // Why reading stopped before the end of the file, if it did.
    Failure failure() const { return stopped; }
    // NotOpened and ReadError: the system's text for why.
    const std::string& error() const { return errorText; }

protected:
    int_type underflow() override;

private:
    [[noreturn]] void stop(Failure failure, const std::string& error = {});

    int descriptor = -1;
    Kind fileKind = NotOpened;
    std::uint64_t fileSize = 0;
    std::uint64_t limit;
    std::uint64_t bytesRead = 0;
    Failure stopped = NoFailure;
    std::string errorText;
    std::unique_ptr<char[]> buffer;  // left uninitialised: read() fills what is served
};

#endif  // ZELT_BASE_INPUTFILE_H
