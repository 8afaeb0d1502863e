#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <string>

#include "base/InputFile.h"
#include "testing/ScopedCurrentDir.h"
#include "testing/TempDir.h"

namespace {

class InputFileTest : public testing::Test {
protected:
    const TempDir dir{"zelt-input"};
    const ScopedCurrentDir inDir{dir.path()};
};

// What a stream over `file` got, up to the end of the file or a failure.
struct Read {
    std::string bytes;
    bool eof;
    bool bad;
};

// Byte by byte: a failure inside a longer read() of the stream would take
// with it the bytes that call had got before.
Read readAll(InputFile& file) {
    std::istream input(&file);
    Read read{};
    for (char byte; input.get(byte);) {
        read.bytes += byte;
    }
    read.eof = input.eof();
    read.bad = input.bad();
    return read;
}

// Holds the write end of a FIFO open, so that a reader finds no end of file.
class FifoWriter {
public:
    explicit FifoWriter(const std::string& path)
        : descriptor(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
        EXPECT_NE(descriptor, -1) << std::strerror(errno);
    }
    ~FifoWriter() { ::close(descriptor); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    void write(const std::string& bytes) const {
        ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    int descriptor;
};

const std::uint64_t noLimit = std::uint64_t(1) << 40;

TEST_F(InputFileTest, OpensWithoutWaitingAndTellsWhatItOpened) {
    std::ofstream("file") << "12345";
    ASSERT_EQ(mkdir("dir", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);  // no writer: a plain open would wait
    ASSERT_EQ(symlink("file", "filelink"), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
    const struct {
        std::string path;
        InputFile::Kind kind;
        std::uint64_t size;
        std::string error;
    } cases[] = {
        {"file", InputFile::Regular, 5, ""},
        {"filelink", InputFile::Regular, 5, ""},
        {"dir", InputFile::Directory, 0, ""},
        {"fifo", InputFile::Other, 0, ""},
        {"zero", InputFile::Other, 0, ""},
        {"missing", InputFile::NotOpened, 0, std::strerror(ENOENT)},
        {"file/x", InputFile::NotOpened, 0, std::strerror(ENOTDIR)},
        // The system would see "file" alone.
        {std::string("file\0/x", 7), InputFile::NotOpened, 0, std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const InputFile file(c.path, noLimit);
        EXPECT_EQ(file.kind(), c.kind);
        EXPECT_EQ(file.size(), c.size);
        EXPECT_EQ(file.error(), c.error);
    }
}

// Once open, the name no longer matters: what was found is what is read.
TEST_F(InputFileTest, ReadsTheFileItOpenedWhateverTheNameLeadsToLater) {
    std::ofstream("app.cfg") << "[Application]\n";
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    InputFile file("app.cfg", noLimit);
    ASSERT_EQ(std::rename("fifo", "app.cfg"), 0);
    EXPECT_EQ(file.kind(), InputFile::Regular);
    const Read read = readAll(file);
    EXPECT_EQ(read.bytes, "[Application]\n");
    EXPECT_TRUE(read.eof);
    EXPECT_FALSE(read.bad);
    EXPECT_EQ(file.failure(), InputFile::NoFailure);
}

// A file of exactly the limit is read to its end; one byte more is a
// failure after the limit's bytes, however the file ends, or if it never does.
TEST_F(InputFileTest, ServesAtMostTheLimit) {
    const std::string big(200000, 'b');
    const struct {
        const char* what;
        std::string content;
        std::uint64_t limit;
        std::size_t served;
        InputFile::Failure failure;
    } cases[] = {
        {"empty, no byte allowed", "", 0, 0, InputFile::NoFailure},
        {"one byte, none allowed", "x", 0, 0, InputFile::BeyondLimit},
        {"exactly the limit", "0123456789", 10, 10, InputFile::NoFailure},
        {"one byte beyond", "0123456789x", 10, 10, InputFile::BeyondLimit},
        {"many reads, exactly the limit", big, big.size(), big.size(), InputFile::NoFailure},
        {"many reads, one byte beyond", big, big.size() - 1, big.size() - 1,
         InputFile::BeyondLimit},
        {"beyond in the middle of a read", big, 100000, 100000, InputFile::BeyondLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("file", std::ios::binary) << c.content;
        InputFile file("file", c.limit);
        const Read read = readAll(file);
        EXPECT_EQ(read.bytes.size(), c.served);
        EXPECT_TRUE(read.bytes == c.content.substr(0, c.served));
        EXPECT_EQ(read.bad, c.failure != InputFile::NoFailure);
        EXPECT_EQ(read.eof, c.failure == InputFile::NoFailure);
        EXPECT_EQ(file.failure(), c.failure);
    }

    ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
    InputFile endless("zero", 100000);
    const Read read = readAll(endless);
    EXPECT_TRUE(read.bytes == std::string(100000, '\0'));
    EXPECT_TRUE(read.bad);
    EXPECT_EQ(endless.failure(), InputFile::BeyondLimit);
}

// Of a FIFO whose bytes it cannot all take, it takes only the one byte
// that shows the limit passed.
TEST_F(InputFileTest, ReadsNoMoreThanOneByteBeyondTheLimit) {
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    InputFile file("fifo", 1000);
    const FifoWriter writer("fifo");
    writer.write(std::string(1000, 'a') + "bc");
    EXPECT_TRUE(readAll(file).bytes == std::string(1000, 'a'));
    EXPECT_EQ(file.failure(), InputFile::BeyondLimit);

    InputFile rest("fifo", noLimit);
    const Read left = readAll(rest);
    EXPECT_EQ(left.bytes, "c");
}

// A failed read is the stream's bad state, never its end, with the
// system's text for the read's error: the same under every standard library.
TEST_F(InputFileTest, AFailedReadIsNoEndOfFile) {
    ASSERT_EQ(mkdir("dir", 0755), 0);
    InputFile directory("dir", noLimit);
    const Read fromDirectory = readAll(directory);
    EXPECT_EQ(fromDirectory.bytes, "");
    EXPECT_TRUE(fromDirectory.bad);
    EXPECT_FALSE(fromDirectory.eof);
    EXPECT_EQ(directory.failure(), InputFile::ReadError);
    EXPECT_EQ(directory.error(), std::strerror(EISDIR));

    // Bytes first, then a read that fails: a writer that is still there but
    // writes nothing more makes the reader's next read fail with EAGAIN.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    InputFile fifo("fifo", noLimit);
    const FifoWriter writer("fifo");
    writer.write("[Application]\n");
    const Read cutShort = readAll(fifo);
    EXPECT_EQ(cutShort.bytes, "[Application]\n");
    EXPECT_TRUE(cutShort.bad);
    EXPECT_FALSE(cutShort.eof);
    EXPECT_EQ(fifo.failure(), InputFile::ReadError);
    EXPECT_EQ(fifo.error(), std::strerror(EAGAIN));
}

// A stream told to throw on its bad state lets the failure through, so a
// reader stops at once, before it looks at a line the failure cut short.
TEST_F(InputFileTest, AStreamThatThrowsOnBadStateLetsTheFailureThrough) {
    std::ofstream("file") << "[Application]\n[Tovel";
    InputFile file("file", 15);
    std::istream input(&file);
    input.exceptions(std::ios::badbit);
    std::string line;
    ASSERT_TRUE(std::getline(input, line));
    EXPECT_EQ(line, "[Application]");
    EXPECT_THROW(std::getline(input, line), InputFile::ReadStopped);
    EXPECT_EQ(file.failure(), InputFile::BeyondLimit);
}

}  // namespace
