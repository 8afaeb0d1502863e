/*
 * Tests Dll against the system loader: loading on construction, lookups through getFunction and
 * DllFunction, and unloading once its last owner is destroyed. isLoaded asks dlopen with
 * RTLD_NOLOAD, so the checks see the loader's own state rather than what Dll reports. Every
 * fixture test first asserts the fixture is not loaded, so a test that leaves a load behind shows
 * up in the next one. Failures are caught with raisedError and their texts compared with the form
 * Dll builds around the loader's message.
 */
#include "platform/Dll.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "testing/RaisedError.h"
#include "testing/TempDir.h"

namespace {

const std::string fixturePath = ZELT_DLL_FIXTURE;
const std::string unresolvedFixturePath = ZELT_DLL_UNRESOLVED_FIXTURE;

typedef int (*AnswerFunc)();

// Asks the loader without loading anything.
bool isLoaded(const std::string& path) {
    // RTLD_NOLOAD returns a handle only for a library already loaded, and that handle counts as a
    // reference, so it must be closed or the check itself would keep the library loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

void expectLoaderMessage(const RaisedError& error, const std::string& start,
                         const std::string& function) {
    // A failed ASSERT here returns from this helper only, skipping its two other checks.
    ASSERT_EQ(error.raw.substr(0, start.size()), start) << error.raw;
    EXPECT_GT(error.raw.size(), start.size()) << "the loader's own text is missing";
    // The full text must name the Dll method, as in ") at getFunction(): dlsym(...) failed. Error:
    // ...".
    EXPECT_NE(error.full.find(") at " + function + "(): " + error.raw), std::string::npos)
        << error.full;
}

class DllTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(isLoaded(fixturePath)) << "left loaded by another test"; }
};

TEST_F(DllTest, LoadsUntilDestroyed) {
    {
        const Dll library(tstrings::any() << fixturePath);
        EXPECT_EQ(library.path(), fixturePath);
        EXPECT_TRUE(isLoaded(fixturePath));
        // With the flag set a missing symbol raises an error; without it the lookup gives null.
        void* address = library.getFunction("zeltFixtureAnswer", true);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(reinterpret_cast<AnswerFunc>(address)(), 42);

        AnswerFunc typed = nullptr;
        // The typed overload fills the given pointer, which must equal the untyped lookup of the
        // same name.
        library.getFunction(tstrings::any() << "zeltFixtureAnswer", typed);
        EXPECT_EQ(typed, address);
    }
    EXPECT_FALSE(isLoaded(fixturePath));
}

TEST_F(DllTest, CopyOwnsItsOwnLoad) {
    auto original = std::make_unique<Dll>(tstrings::any() << fixturePath);
    {
        // The copy is taken before the original goes and keeps the library loaded on its own until
        // it too is destroyed.
        const Dll copy(*original);
        original.reset();
        ASSERT_TRUE(isLoaded(fixturePath));
        EXPECT_EQ(copy.path(), fixturePath);
        EXPECT_EQ(reinterpret_cast<AnswerFunc>(copy.getFunction("zeltFixtureAnswer", true))(), 42);
    }
    EXPECT_FALSE(isLoaded(fixturePath));
}

TEST_F(DllTest, BindsLazilyAndKeepsSymbolsLocal) {
    // Immediate binding fails for this fixture; a null return leaves nothing to close.
    ASSERT_EQ(::dlopen(unresolvedFixturePath.c_str(), RTLD_NOW), nullptr)
        << "the fixture must need lazy binding";
    const Dll library(tstrings::any() << unresolvedFixturePath);
    // Dll still loads it, so it binds lazily; the symbol is not found through RTLD_DEFAULT, so it
    // is loaded locally.
    EXPECT_NE(library.getFunction("zeltFixtureCallNowhere", false), nullptr);
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "zeltFixtureCallNowhere"), nullptr);
}

TEST_F(DllTest, MissingSymbolWithoutFlagIsNull) {
    const Dll library(tstrings::any() << fixturePath);
    EXPECT_EQ(library.getFunction("zeltFixtureMissing", false), nullptr);
}

TEST_F(DllTest, MissingSymbolFailsEveryThrowingLookup) {
    const struct {
        const char* name;
        std::function<void(const Dll&)> lookUp;
    } cases[] = {
        {"flagged lookup", [](const Dll& dll) { dll.getFunction("zeltFixtureMissing", true); }},
        {"typed lookup",
         [](const Dll& dll) {
             AnswerFunc f = nullptr;
             dll.getFunction(tstrings::any() << "zeltFixtureMissing", f);
         }},
        {"function object",
         [](const Dll& dll) {
             const DllFunction<void*> f(dll, tstrings::any() << "zeltFixtureMissing");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const Dll library(tstrings::any() << fixturePath);
            const RaisedError error = raisedError([&] { c.lookUp(library); });
            expectLoaderMessage(
                error,
                "dlsym(" + fixturePath + ", zeltFixtureMissing) failed. Error: ", "getFunction");
            // The symbol is searched for after "Error: ", so the part Dll writes itself, which
            // already names it, does not count.
            EXPECT_NE(error.raw.find("zeltFixtureMissing", error.raw.find("Error: ")),
                      std::string::npos)
                << "the loader's text should name the symbol: " << error.raw;
        }
        // A failed lookup leaves no load of its own behind.
        EXPECT_FALSE(isLoaded(fixturePath));
    }
}

TEST_F(DllTest, FailsToLoadWhatIsNotALibrary) {
    const TempDir dir("zelt-dll");
    std::ofstream(dir.path("notes.txt")) << "not a library\n";
    // A missing file, a text file and a directory each fail with the same form of message from
    // loadLibrary.
    for (const std::string& path : {dir.path("missing.so"), dir.path("notes.txt"), dir.path()}) {
        SCOPED_TRACE(path);
        expectLoaderMessage(raisedError([&] { Dll library(tstrings::any() << path); }),
                            "dlopen(" + path + ") failed. Error: ", "loadLibrary");
    }
}

// Through the loader, the path would end at the NUL and load that file.
TEST_F(DllTest, RefusesAPathHoldingANul) {
    const std::string path = fixturePath + std::string(1, '\0') + "/rest";
    EXPECT_EQ(raisedError([&] { Dll library(tstrings::any() << path); }).raw,
              "dlopen(" + fixturePath + "\\0/rest) failed. Error: the path holds a NUL byte");
    EXPECT_FALSE(isLoaded(fixturePath));
}

// In a child process: handing null to the loader may crash it.
TEST(DllDeathTest, FreeingNullDoesNotReachTheLoader) {
    // The child clears any pending loader error first and exits 0 only if freeing null leaves no
    // new one; a crash fails the test too.
    EXPECT_EXIT(
        {
            ::dlerror();
            Dll::freeLibrary(nullptr);
            std::exit(::dlerror() == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(DllTest, FunctionObjectKeepsItsLibraryLoaded) {
    {
        auto library = std::make_unique<Dll>(tstrings::any() << fixturePath);
        const DllFunction<void*> answer(*library, tstrings::any() << "zeltFixtureAnswer");
        // The function object holds the library itself, which stays loaded until the object goes.
        library.reset();
        ASSERT_TRUE(isLoaded(fixturePath));
        EXPECT_EQ(reinterpret_cast<AnswerFunc>(static_cast<void*>(answer))(), 42);
    }
    EXPECT_FALSE(isLoaded(fixturePath));
}

}  // namespace
