#include "launch/BundleLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/tstrings.h"
#include "testing/RaisedError.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;

// {t}/B.app/Contents/MacOS/w2/w3, with {t}/w2 linked to .../MacOS/w2 and
// {t}/Link.app to B.app. "{t}" in a case stands for the tree's path.
class BundleLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(expand("{t}/B.app/Contents/MacOS/w2/w3"));
        fs::create_symlink("B.app/Contents/MacOS/w2", expand("{t}/w2"));
        fs::create_symlink("B.app", expand("{t}/Link.app"));
    }

    std::string expand(const std::string& text) const {
        return tstrings::replace(text, "{t}", tree.path());
    }

    const TempDir tree{"zelt-layout"};
};

TEST_F(BundleLayoutTest, RootIsTheThirdParentOfTheLauncherClampedAtTheTop) {
    const struct {
        const char *executable, *root;
    } cases[] = {
        // Plain names are taken as text: nothing is looked up, and a link
        // keeps the path it gives to the bundle.
        {"/app", "/"},
        {"/x/app", "/"},
        {"/x/y/app", "/"},
        {"/x/y/z/app", "/x"},
        {"/A/B.app/Contents/MacOS/app", "/A/B.app"},
        {"{t}/Link.app/Contents/MacOS/app", "{t}/Link.app"},
        // "." and ".." are resolved by the file system before the parents
        // are taken, also above the bundle, and after a link.
        {"/./app", "/"},
        {"/../app", "/"},
        {"/.././app", "/"},
        {"{t}/B.app/Contents/MacOS/./app", "{t}/B.app"},
        {"{t}/B.app/./Contents/MacOS/app", "{t}/B.app"},
        {"{t}/B.app/Contents/MacOS/w2/../app", "{t}/B.app"},
        {"{t}/B.app/Contents/MacOS/w2/w3/../../app", "{t}/B.app"},
        {"{t}/B.app/Contents/MacOS/w2/w3/.././../app", "{t}/B.app"},
        {"{t}/B.app/Contents/MacOS/w2/w3/../../../MacOS/app", "{t}/B.app"},
        {"{t}/w2/../app", "{t}/B.app"},
        {"{t}/Link.app/Contents/../Contents/MacOS/app", "{t}/B.app"},
    };
    for (const auto& c : cases) {
        const std::string executable = expand(c.executable);
        SCOPED_TRACE(executable);
        const std::string root = expand(c.root);
        const std::string under = root == "/" ? "" : root;
        const BundleLayout layout = bundleLayout(executable);
        EXPECT_EQ(layout.root, root);
        EXPECT_EQ(layout.appDir, under + "/Contents/app");
        EXPECT_EQ(layout.defaultRuntimeDir, under + "/Contents/runtime");
        // The launcher's own path stays as given: it names the same file.
        EXPECT_EQ(bundleAppLauncher(executable).getCfgFilePath(), under + "/Contents/app/app.cfg");
    }
}

TEST_F(BundleLayoutTest, ADirectoryTheFileSystemCannotResolveFails) {
    const std::string dir = expand("{t}/missing/..");
    const std::string expected = "realpath(" + dir + ") failed. Error: No such file or directory";
    EXPECT_EQ(raisedError([&] { bundleLayout(dir + "/app"); }).raw, expected);
    EXPECT_EQ(raisedError([&] { bundleAppLauncher(dir + "/app"); }).raw, expected);
}

}  // namespace
