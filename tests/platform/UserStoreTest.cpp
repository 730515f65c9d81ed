/*
 * Checks the per-user settings store against real files in temporary folders: how its folders are
 * chosen from the environment, what a value survives on its way through the file, and how damaged
 * files are read. Scoped environment variables steer the lookup and are restored in reverse order,
 * so nested overrides of one variable unwind correctly. Values are often read back through a
 * second store object, which shows that a write reached the file and not just the writer's memory.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "platform/TempFolder.h"

using namespace platform;

TEST(UserStore, FoldersFollowXdgAndHome) {
    TTempFolder t;
    {
        TScopedEnv cfg("XDG_CONFIG_HOME", t / "cfg");
        TScopedEnv data("XDG_DATA_HOME", t / "data");
        TScopedEnv cache("XDG_CACHE_HOME", t / "cache");
        EXPECT_EQ(UserCacheFolder(), t / "cache/VargantsArena/");
        EXPECT_EQ(UserConfigFolder(), t / "cfg/VargantsArena/");
        EXPECT_EQ(UserDataFolder(), t / "data/VargantsArena/");
        // Nothing in the test makes this folder, so asking for its path must have created it.
        EXPECT_TRUE(FolderExists(t / "data/VargantsArena"));
    }
    TScopedEnv home("HOME", t.Path);
    // An empty XDG_CONFIG_HOME counts as unset, which sends the lookup to .config under HOME.
    TScopedEnv cfg("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserStoreFile(), t / ".config/VargantsArena/settings.ini");
}

// Folders that follow the current folder or a shared one would scatter or expose settings.
TEST(UserStore, RelativeOrMissingHomeFallsBackToThePasswordDatabase) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const std::string home = pw->pw_dir;
    TTempFolder t;
    TScopedEnv cfg("XDG_CONFIG_HOME", "relative/cfg");
    TScopedEnv data("XDG_DATA_HOME", "relative/data");
    TScopedEnv dir("HOME", "somewhere");
    EXPECT_EQ(UserConfigFolder(), home + "/.config/VargantsArena/");
    {
        // This object only puts the outer HOME back when the block ends. The next line removes the
        // variable, so a missing HOME is tested apart from a relative one.
        TScopedEnv unset("HOME", "");
        ::unsetenv("HOME");
        EXPECT_EQ(UserStoreFile(), home + "/.config/VargantsArena/settings.ini");
    }
    // An absolute HOME still wins over the database, a relative XDG folder is skipped.
    TScopedEnv absolute("HOME", t.Path);
    TScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(UserCacheFolder(), t / ".cache/VargantsArena/");
    EXPECT_EQ(UserConfigFolder(), t / ".config/VargantsArena/");
    EXPECT_EQ(UserDataFolder(), t / ".local/share/VargantsArena/");
}

TEST(UserStore, RoundTripUnderATempHome) {
    TTempFolder t;
    TScopedEnv cfg("XDG_CONFIG_HOME", t / "cfg");
    const std::string key = "Software\\Xalvor Systems\\Kardun";
    ASSERT_TRUE(WriteUserValue(key, "ExeLocation", "C:\\Jeux\\Vargants\\"));
    // Outer blanks, a line break, quotes and a backslash would not survive a bare name=value line,
    // so this value needs the store's quoting.
    ASSERT_TRUE(WriteUserValue(key, "Multi", " two\nlines \"quoted\" \\ end "));
    ASSERT_TRUE(WriteUserValue("Software\\Other", "Empty", ""));

    std::string v;
    // Keys and names match whatever their letter case.
    ASSERT_TRUE(ReadUserValue("SOFTWARE\\xalvor systems\\kardun", "exelocation", v));
    EXPECT_EQ(v, "C:\\Jeux\\Vargants\\");
    ASSERT_TRUE(ReadUserValue(key, "Multi", v));
    EXPECT_EQ(v, " two\nlines \"quoted\" \\ end ");
    // An empty value still counts as present: the read succeeds, while an absent name below
    // returns false.
    ASSERT_TRUE(ReadUserValue("Software\\Other", "Empty", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(ReadUserValue(key, "Absent", v));
    EXPECT_FALSE(ReadUserValue("Software\\None", "ExeLocation", v));

    // A later write replaces, a delete removes, and the file stays readable by hand.
    TUserStore store;
    // The name differs in case from the stored one. The line is replaced rather than added, and
    // keeps its first spelling, as the text searched for below shows.
    ASSERT_TRUE(store.Write(key, "exelocation", "/opt/vargants/"));
    ASSERT_TRUE(store.Delete(key, "Multi"));
    TUserStore again;
    ASSERT_TRUE(again.Read(key, "ExeLocation", v));
    EXPECT_EQ(v, "/opt/vargants/");
    EXPECT_FALSE(again.Read(key, "Multi", v));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(UserStoreFile(), text));
    EXPECT_NE(text.find("[Software\\Xalvor Systems\\Kardun]\nExeLocation=/opt/vargants/\n"), std::string::npos);

    // Names that could not be read back are refused, and the file keeps what it had; names
    // that only hold those characters further in read back.
    ASSERT_TRUE(ReadWholeFile(UserStoreFile(), text));
    // In the file an equals sign ends the name, a leading bracket, semicolon or hash gives the
    // line another meaning, a line break splits it, and a closing bracket ends the key's header
    // early.
    const std::pair<const char*, const char*> refused[] = {
        {"Software\\K", "a=b"},  {"Software\\K", ";comment"}, {"Software\\K", "#comment"},
        {"Software\\K", "[Key"}, {"Software\\K", "two\nlines"}, {"Software\\K", "cr\r"},
        {"bad]key", "a"},          {"", "a"},                     {"Software\\K", ""},
    };
    for (const auto& [k, n] : refused) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(store.Write(k, n, "x]"));
    }
    std::string after;
    ASSERT_TRUE(ReadWholeFile(UserStoreFile(), after));
    EXPECT_EQ(after, text);
    for (const char* n : {"a;b", "a#b", "a[b]", "x"}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(store.Write("Software\\K", n, n));
        ASSERT_TRUE(TUserStore().Read("Software\\K", n, v));
        EXPECT_EQ(v, n);
    }
}

TEST(UserStore, DamagedFilesReadWithoutHarm) {
    TTempFolder t;
    const std::string file = t / "settings.ini";
    // The explicit length 10 keeps the NUL bytes, which would otherwise end the literal at once.
    // The third text stops inside a quoted value, right after a backslash.
    const std::string damaged[] = {
        std::string("[Unclosed\nname=1\n[K]\nno equals here\n=novalue\nv=\"unterminated\n"),
        std::string("\0\0[K]\0x=1\n", 10),
        std::string("[K]\nv=\"a\\"),
        std::string("[]\n]\n[[K]]\n v = spaced \r\n"),
    };
    for (const std::string& bytes : damaged) {
        ASSERT_TRUE(WriteWholeFile(file, bytes));
        TUserStore s(file);
        std::string v;
        // What these two reads find is left open; they only have to return. The write after them
        // must succeed and be found by a new store.
        s.Read("K", "v", v);
        s.Read("[K]", "v", v);
        EXPECT_TRUE(s.Write("K", "after", "ok"));
        TUserStore again(file);
        ASSERT_TRUE(again.Read("k", "AFTER", v));
        EXPECT_EQ(v, "ok");
    }
    TUserStore s(file);
    ASSERT_TRUE(WriteWholeFile(file, "[K]\n v = spaced \r\n"));
    // The file was replaced behind this store's back, so it has to load it again. The blanks
    // around name and value and the carriage return are dropped.
    s.Reload();
    std::string v;
    ASSERT_TRUE(s.Read("K", "v", v));
    EXPECT_EQ(v, "spaced");
}
