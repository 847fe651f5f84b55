// Where the library finds the module: an explicit path first, then FLIC_READER_MODULE, then the
// host's own fallback (the installed module unless the host says otherwise); and how loading
// fails.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hostlib/host_error.h"
#include "hostlib/module_loader.h"

using flichost::HostError;
using flichost::LoadedModule;
using flichost::modulePath;

namespace {

// The tests change an environment variable, which the whole process shares, so the value found at
// the start is put back after each test.
class ModulePath : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* value = std::getenv(flichost::ModuleEnvironmentVariable);
        // Copied into a string, because the pointer from getenv may not survive a later setenv.
        // Null is skipped, as a string cannot be made from it.
        if (value != nullptr) saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            setenv(flichost::ModuleEnvironmentVariable, saved_->c_str(), 1);
        else
            unsetenv(flichost::ModuleEnvironmentVariable);
    }
    // Empty means the variable was not set, which differs from set to an empty text; TearDown then
    // removes it.
    std::optional<std::string> saved_;
};

TEST_F(ModulePath, ExplicitThenEnvironmentThenFallback)
{
    setenv(flichost::ModuleEnvironmentVariable, "/from/environment.so", 1);
    // The variable is set here too, so this shows the explicit path winning over it.
    EXPECT_EQ(modulePath("/explicit.so", "/fallback.so"), "/explicit.so");
    EXPECT_EQ(modulePath({}, "/fallback.so"), "/from/environment.so");
    setenv(flichost::ModuleEnvironmentVariable, "", 1);
    EXPECT_EQ(modulePath({}, "/fallback.so"), "/fallback.so") << "an empty variable counts as unset";
    unsetenv(flichost::ModuleEnvironmentVariable);
    EXPECT_EQ(modulePath({}, "/fallback.so"), "/fallback.so");
    // Reaches the default fallback only because the variable was removed just above.
    EXPECT_EQ(modulePath(), flichost::installedModulePath());
    EXPECT_TRUE(flichost::installedModulePath().is_absolute());
    EXPECT_EQ(flichost::installedModulePath().filename(), "libflicreader.so");
}

TEST_F(ModulePath, LoadingFailsAsAModuleProblem)
{
    // Missing, not a library, a library without the entry points.
    for (const char* path : {"/nonexistent/libflicreader.so", "/etc/hostname", "/lib/x86_64-linux-gnu/libm.so.6"}) {
        SCOPED_TRACE(path);
        try {
            LoadedModule module(path);
            ADD_FAILURE() << "loaded";
        } catch (const HostError& error) {
            // The three causes share one kind and one opening text, so a host can treat them
            // alike.
            EXPECT_EQ(error.kind(), HostError::Kind::Module);
            EXPECT_NE(std::string(error.what()).find("cannot load the FLIC module"), std::string::npos) << error.what();
        }
    }
    // The real module loads through the same constructor, so the failures above come from the
    // paths given.
    EXPECT_NO_THROW(LoadedModule{FLIC_MODULE_PATH});
}

}  // namespace
