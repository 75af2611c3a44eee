/*
 * Checks TRegistry lookups against two sources: programs registered with the test desktop and a
 * values file named by SORBANE_REGISTRY. Where both hold a key the file wins, and keys it lacks
 * still come from the desktop.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/registry/Registry.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"

namespace {

struct RegistryFixture : ::testing::Test {
    testsupport::TestDesktop desktop;
    // The environment belongs to the whole process, so a value inherited or left by another test
    // would change the answers here.
    void SetUp() override { unsetenv("SORBANE_REGISTRY"); }
    void TearDown() override { unsetenv("SORBANE_REGISTRY"); }
    // Takes the command first, the reverse of Register; both are strings, so a swap would still
    // compile.
    void Desktop(const std::string &exec, const std::string &type) { desktop.Register(type, exec); }
    // A fresh TRegistry per call means no open key carries over. The "<no key>" text keeps a
    // missing key apart from a missing value, which reads as "".
    std::string Read(HKEY root, const std::string &key, const std::string &name) {
        TRegistry r;
        r.RootKey = root;
        if (!r.OpenKey(key, false))
            return "<no key>";
        return r.ReadString(name);
    }
};

} // namespace

TEST_F(RegistryFixture, TheDesktopAnswersTheWebAndMailKeys) {
    EXPECT_EQ("<no key>", Read(HKEY_CLASSES_ROOT, "\\.htm", ""));
    EXPECT_EQ("<no key>", Read(HKEY_CLASSES_ROOT, "\\mailto\\shell\\open\\command", ""));
    Desktop("/opt/web/browser --new-window %u", "text/html");
    Desktop("\"/opt/my mail/mail\" -compose %u", "x-scheme-handler/mailto");
    EXPECT_EQ("htmlfile", Read(HKEY_CLASSES_ROOT, "\\.htm", ""));
    // The program path gains quotes if it had none, and %u becomes %1.
    EXPECT_EQ("\"/opt/web/browser\" --new-window %1", Read(HKEY_CLASSES_ROOT, "\\htmlfile\\shell\\open\\command", ""));
    EXPECT_EQ("\"/opt/my mail/mail\" -compose %1", Read(HKEY_CLASSES_ROOT, "\\MAILTO\\Shell\\Open\\Command", ""));
    // Keys open step by step, relative to the open one; missing values read empty.
    TRegistry r;
    r.RootKey = HKEY_CLASSES_ROOT;
    ASSERT_TRUE(r.OpenKey("\\htmlfile", false));
    // Without a leading backslash the path continues from \htmlfile; the intermediate key opens
    // but has no default value, which is the one named "".
    ASSERT_TRUE(r.OpenKey("shell\\open", false));
    EXPECT_FALSE(r.ValueExists(""));
    ASSERT_TRUE(r.OpenKey("command", false));
    EXPECT_TRUE(r.ValueExists(""));
    EXPECT_EQ("", r.ReadString("Other"));
    // Nothing is ever created.
    EXPECT_FALSE(r.OpenKey("\\Software\\New", true));
    EXPECT_EQ("<no key>", Read(HKEY_CURRENT_USER, "\\mailto\\shell\\open\\command", ""));
}

TEST_F(RegistryFixture, TheValuesFileAnswersFirst) {
    Desktop("/opt/web/browser %u", "text/html");
    // Section headings carry the root and full key, and @ sets the default value.
    testsupport::WriteFileBytes(desktop.dir().file("reg.txt"),
                                "; test values\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSInfo]\r\n"
                                "Path=/opt/tools/sysinfo\r\n"
                                "\r\n"
                                "[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\r\n"
                                "@=\"/opt/other\" %1\r\n");
    setenv("SORBANE_REGISTRY", desktop.dir().file("reg.txt").c_str(), 1);
    EXPECT_EQ("/opt/tools/sysinfo", Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSInfo", "Path"));
    EXPECT_EQ("/opt/tools/sysinfo", Read(HKEY_LOCAL_MACHINE, "\\software\\microsoft\\shared tools\\msinfo", "path"));
    EXPECT_EQ("<no key>", Read(HKEY_CURRENT_USER, "Software\\Microsoft\\MSInfo", "Path"));
    EXPECT_EQ("\"/opt/other\" %1", Read(HKEY_CLASSES_ROOT, "\\htmlfile\\shell\\open\\command", ""));
    // The file has no .htm key, so the desktop registration answers.
    EXPECT_EQ("htmlfile", Read(HKEY_CLASSES_ROOT, "\\.htm", ""));
    // A key above a key of the file exists, without values.
    EXPECT_EQ("", Read(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Microsoft", "Path"));
    // Parent keys match by whole path parts: "Micro" begins "Microsoft" as text but is no key.
    EXPECT_EQ("<no key>", Read(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Micro", "Path"));
}
