// How the tools find the plug-in and the shipped banks from their own folder.
#include "QzToolLocations.h"
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// joinPath is checked on text alone, since none of these folders has to exist.
TEST(QzToolLocations, JoinPathStepsUpForEachLeadingParent)
{
    struct Case
    {
        const char* folder;
        const char* relative;
        const char* joined;
    };
    // The later rows hold the edge cases. A step up from "/bin" lands on the root and still gives
    // "/lib/vst" with one slash, three steps up from "/a/b" stop at the root and give "/x", and an
    // empty relative path gives the folder back.
    const Case cases[] = {
        {"/opt/qz/bin", "../lib/vst", "/opt/qz/lib/vst"},
        {"/usr/bin", "../share/qztympora/presets", "/usr/share/qztympora/presets"},
        {"/home/me/build/tools", "../plugin", "/home/me/build/plugin"},
        {"/opt/qz/bin", "QzTympora.so", "/opt/qz/bin/QzTympora.so"},
        {"/opt/qz/bin", "..", "/opt/qz"},
        {"/bin", "../lib/vst", "/lib/vst"},
        {"/", "QzTympora.so", "/QzTympora.so"},
        {"/a/b", "../../../x", "/x"},
        {"/opt/qz/bin", "", "/opt/qz/bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinPath(c.folder, c.relative), c.joined) << c.folder << " + " << c.relative;
}

// mkdir makes one level at a time, so the ancestors are made from the top down. Results are
// ignored because a folder such as /tmp usually exists already. The search starts at 1 to skip the
// leading slash.
void makeFolders(const std::string& path)
{
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    // No slash follows the last folder, so the loop has not made it.
    mkdir(path.c_str(), 0700);
}

void makeFile(const std::string& folder, const std::string& name)
{
    makeFolders(folder);
    writeBytes(folder + "/" + name, {1, 2, 3});
}

// Which layout holds the files decides where they are found; the installed
// layout wins, and its place is named for a file that is nowhere.
TEST(QzToolLocations, FindsEachFileInTheFirstLayoutThatHasIt)
{
    struct Case
    {
        const char* name;
        bool installedPlugin, installedBank, buildPlugin, buildBank;
        bool expectInstalledPlugin, expectInstalledBank;
    };
    // The fourth row shows that the plug-in and the bank are looked up separately: one comes from
    // the installed layout, the other from the build tree.
    const Case cases[] = {
        {"installed", true, true, false, false, true, true},
        {"build tree", false, false, true, true, false, false},
        {"both", true, true, true, true, true, true},
        {"installed plug-in, bank only in the build tree", true, false, false, true, true, false},
        {"nothing", false, false, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own folder, so files left by an earlier layout cannot be found.
        QzTempDir dir;
        const std::string program = dir.file("prefix/bin");
        makeFolders(program);
        // The installed places are relative to the program's folder and come from build settings;
        // the build tree's places are siblings of bin.
        const std::string installedPlugins = joinPath(program, QZ_INSTALLED_PLUGIN_FOLDER);
        const std::string installedBanks = joinPath(program, QZ_INSTALLED_PRESET_FOLDER);
        const std::string buildPlugins = dir.file("prefix/plugin");
        const std::string buildBanks = dir.file("prefix/presets");
        if (c.installedPlugin)
            makeFile(installedPlugins, "QzTympora.so");
        if (c.installedBank)
            makeFile(installedBanks, "QzTympora-drums.fxb");
        if (c.buildPlugin)
            makeFile(buildPlugins, "QzTympora.so");
        if (c.buildBank)
            makeFile(buildBanks, "QzTympora-drums.fxb");

        const QzToolLocations found = findToolLocations(program);
        EXPECT_EQ(found.pluginPath,
                  (c.expectInstalledPlugin ? installedPlugins : buildPlugins) + "/QzTympora.so")
            << c.name;
        EXPECT_EQ(found.drumBankPath,
                  (c.expectInstalledBank ? installedBanks : buildBanks) + "/QzTympora-drums.fxb")
            << c.name;
    }
    // Without a program folder there is nothing to join to, so both paths stay empty.
    const QzToolLocations unknown = findToolLocations("");
    EXPECT_TRUE(unknown.pluginPath.empty());
    EXPECT_TRUE(unknown.drumBankPath.empty());
}

TEST(QzToolLocations, RunningProgramFolderHoldsThisTest)
{
    const std::string folder = runningProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
    // The name must match the test program's file name, so renaming that program means changing it
    // here.
    EXPECT_TRUE(fileExists(folder + "/qz_tools_tests"));
}

} // namespace
