// The credential store keeps secrets sealed under an owner-only key and moves clear ones in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services/FilePrefs.h"
#include "platform/services/SodiumCredentialStore.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;

// Each test gets a temp folder of its own, named from the process id and the running test, and
// opens several stores over it one after another, so a value has to survive on disk to be read
// back. The fixture hands out the raw bytes of a file, which lets a test search for clear text or
// alter what was stored, and removes the folder at the end.
struct Profile : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("quorvana-cred-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void TearDown() override { fs::remove_all(folder); }
  std::string fileText(const char* name) const {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Profile, ASecretIsSealedOnDiskAndReadBackByTheNextStart) {
  {
    SodiumCredentialStore store(folder);
    ASSERT_TRUE(store.set("password", "hunter22-secret"));
  }
  EXPECT_EQ(fileText(SodiumCredentialStore::kSecretsFile).find("hunter22-secret"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((folder / SodiumCredentialStore::kKeyFile).c_str(), &info), 0);
  // st_mode carries the file type as well, so the mask leaves just the permission bits; 0600 is
  // read and write for the owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  SodiumCredentialStore again(folder);
  EXPECT_EQ(again.get("password"), "hunter22-secret");
  again.remove("password");
  // A fresh store has to miss the secret too, which shows that the removal reached the disk.
  EXPECT_EQ(SodiumCredentialStore(folder).get("password"), std::nullopt);
}

TEST_F(Profile, ATamperedSecretReadsAsNone) {
  SodiumCredentialStore(folder).set("password", "abcdef");
  std::string text = fileText(SodiumCredentialStore::kSecretsFile);
  const auto at = text.find(':');
  ASSERT_NE(at, std::string::npos);
  // The replacement must differ from what is there: an 'A' becomes 'B', any other character
  // becomes 'A'. The length stays the same.
  text[at + 6] = text[at + 6] == 'A' ? 'B' : 'A';
  std::ofstream(folder / SodiumCredentialStore::kSecretsFile, std::ios::trunc) << text;
  EXPECT_EQ(SodiumCredentialStore(folder).get("password"), std::nullopt);
}

TEST_F(Profile, AClearPasswordInThePreferencesIsMovedOnceAndRemovedThere) {
  fs::create_directories(folder);
  const fs::path prefsFile = folder / FilePrefs::kFileName;
  {
    FilePrefs prefs(prefsFile);
    prefs.SetString("email_account", "ann@example.org");
    prefs.SetString("password", "old-clear-password");
    prefs.Save();
  }
  FilePrefs prefs(prefsFile);
  SodiumCredentialStore store(folder);
  EXPECT_TRUE(moveClearSecret(prefs, store, "password"));
  EXPECT_FALSE(moveClearSecret(prefs, store, "password"));
  EXPECT_EQ(store.get("password"), "old-clear-password");
  // No Save is called here after the move, so the clear text can be gone from the file only if
  // moveClearSecret had the preferences written.
  EXPECT_EQ(fileText(FilePrefs::kFileName).find("old-clear-password"), std::string::npos);
  EXPECT_EQ(FilePrefs(prefsFile).GetString("email_account"), "ann@example.org");
}

}  // namespace
}  // namespace quorvana
