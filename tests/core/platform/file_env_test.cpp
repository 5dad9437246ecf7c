// The POSIX file-access layer: open modes, exclusive use, Windows error
// codes, Windows-1252 names and names that differ only in letter case.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/platform/file_env.h"
#include "temp_folder_fixture.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

class FileEnvTest : public TempFolderTest {
 protected:
  static void Touch(const std::string& path, const std::string& text = "") {
    std::ofstream(path, std::ios::binary) << text;
  }

  Env* env_ = Env::Default();
};

TEST_F(FileEnvTest, ReadsAndWritesAtOffsets) {
  std::unique_ptr<File> f;
  ASSERT_EQ(env_->OpenFile(Path("a.dat"), OpenMode::kCreate, &f), 0u);
  size_t n = 0;
  ASSERT_EQ(f->Write(4, "abcd", 4, &n), 0u);
  EXPECT_EQ(n, 4u);
  uint64_t length = 0;
  ASSERT_EQ(f->Length(&length), 0u);
  EXPECT_EQ(length, 8u);
  char buf[16] = {};
  ASSERT_EQ(f->Read(2, buf, 16, &n), 0u);  // fewer bytes at the end, no error
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(buf, n), std::string("\0\0abcd", 6));
  ASSERT_EQ(f->Truncate(5), 0u);
  ASSERT_EQ(f->Flush(), 0u);
  ASSERT_EQ(f->Close(), 0u);
  EXPECT_EQ(Contents(Path("a.dat")), std::string("\0\0\0\0a", 5));
  // A closed file answers every call with an invalid handle.
  EXPECT_EQ(f->Read(0, buf, 1, &n), winerr::kInvalidHandle);
  EXPECT_EQ(f->Write(0, buf, 1, &n), winerr::kInvalidHandle);
  EXPECT_EQ(f->Flush(), winerr::kInvalidHandle);
  EXPECT_EQ(f->Close(), winerr::kInvalidHandle);

  // Creating over an existing file truncates it.
  ASSERT_EQ(env_->OpenFile(Path("a.dat"), OpenMode::kCreate, &f), 0u);
  f->Close();
  EXPECT_EQ(Contents(Path("a.dat")), "");
}

TEST_F(FileEnvTest, MapsFailuresToWindowsCodes) {
  std::unique_ptr<File> f;
  fs::create_directory(Path("sub"));
  Touch(Path("sub/full"), "x");
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t want;
  } cases[] = {
      {"open missing file", env_->OpenFile(Path("none"), OpenMode::kOpenExisting, &f),
       winerr::kFileNotFound},
      {"open in missing folder", env_->OpenFile(Path("no/x"), OpenMode::kOpenExisting, &f),
       winerr::kPathNotFound},
      {"create in missing folder", env_->OpenFile(Path("no/x"), OpenMode::kCreate, &f),
       winerr::kPathNotFound},
      {"file used as folder", env_->OpenFile(Path("sub/full/x"), OpenMode::kCreate, &f),
       winerr::kPathNotFound},
      {"open a folder", env_->OpenFile(Path("sub"), OpenMode::kOpenExisting, &f),
       winerr::kAccessDenied},
      {"read-only open of missing file", env_->OpenFile(Path("none"), OpenMode::kReadOnly, &f),
       winerr::kFileNotFound},
      {"delete missing file", env_->DeleteFile(Path("none")), winerr::kFileNotFound},
      {"delete in missing folder", env_->DeleteFile(Path("no/x")), winerr::kPathNotFound},
      {"delete a folder", env_->DeleteFile(Path("sub")), winerr::kAccessDenied},
      {"rename missing file", env_->RenameFile(Path("none"), Path("y")), winerr::kFileNotFound},
      {"rename onto a file", env_->RenameFile(Path("sub/full"), Path("sub/full2")), 0},
      {"rename onto an existing file",
       (Touch(Path("sub/full")), env_->RenameFile(Path("sub/full"), Path("sub/full2"))),
       winerr::kAlreadyExists},
      {"rename into missing folder", env_->RenameFile(Path("sub/full"), Path("no/x")),
       winerr::kPathNotFound},
      {"make existing folder", env_->CreateDirectory(Path("sub")), winerr::kAlreadyExists},
      {"make folder in missing folder", env_->CreateDirectory(Path("no/sub")),
       winerr::kPathNotFound},
      {"list missing folder",
       [&] {
         std::vector<std::string> names;
         return env_->ListDirectory(Path("no"), &names);
       }(),
       winerr::kPathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, c.want) << c.what;

  if (::geteuid() != 0) {  // permissions do not hold back root
    Touch(Path("locked"), "x");
    fs::permissions(Path("locked"), fs::perms::owner_read);
    EXPECT_EQ(env_->OpenFile(Path("locked"), OpenMode::kOpenExisting, &f), winerr::kAccessDenied);
    EXPECT_EQ(env_->OpenFile(Path("locked"), OpenMode::kReadOnly, &f), 0u);
  }
}

TEST_F(FileEnvTest, ExclusiveOpensShutOutWritersAndReaders) {
  Touch(Path("k.dat"), "data");
  std::unique_ptr<File> first, second, reader;
  ASSERT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kOpenExisting, &first), 0u);
  EXPECT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kOpenExisting, &second),
            winerr::kSharingViolation);
  // Creating over a file in use neither succeeds nor truncates it.
  EXPECT_EQ(env_->OpenFile(Path("K.DAT"), OpenMode::kCreate, &second), winerr::kSharingViolation);
  EXPECT_EQ(Contents(Path("k.dat")), "data");
  EXPECT_EQ(env_->DeleteFile(Path("k.dat")), winerr::kSharingViolation);
  EXPECT_EQ(env_->RenameFile(Path("k.dat"), Path("m.dat")), winerr::kSharingViolation);
  // A reader is shut out while a writer holds the file: it would read it
  // mid-write.
  EXPECT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kReadOnly, &reader), winerr::kSharingViolation);

  // Another process is shut out too, as a writer and as a reader.
  for (OpenMode mode : {OpenMode::kOpenExisting, OpenMode::kReadOnly}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::unique_ptr<File> f;
      uint32_t code = Env::Default()->OpenFile(Path("k.dat"), mode, &f);
      ::_exit(int(code));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(uint32_t(WEXITSTATUS(status)), winerr::kSharingViolation);
  }

  first->Close();
  // Readers share the file, and shut out a writer meanwhile.
  std::unique_ptr<File> other_reader;
  ASSERT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kReadOnly, &reader), 0u);
  ASSERT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kReadOnly, &other_reader), 0u);
  EXPECT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kOpenExisting, &second),
            winerr::kSharingViolation);
  reader.reset();
  other_reader.reset();
  EXPECT_EQ(env_->OpenFile(Path("k.dat"), OpenMode::kOpenExisting, &second), 0u);
  second.reset();  // destroying a file closes it
  EXPECT_EQ(env_->DeleteFile(Path("k.dat")), 0u);
}

TEST_F(FileEnvTest, FindsNamesThatDifferOnlyInCase) {
  Touch(Path("Kund01.Dat"), "abc");
  const std::string cp1252_name = "K\xD6P.DIA";  // "KÖP.DIA"
  Touch(Path("k\xC3\xB6p.dia"), "xyz");          // "köp.dia" in UTF-8 on disk

  std::unique_ptr<File> f;
  ASSERT_EQ(env_->OpenFile(Path("KUND01.DAT"), OpenMode::kOpenExisting, &f), 0u);
  f->Close();
  ASSERT_EQ(env_->OpenFile(Path(cp1252_name), OpenMode::kReadOnly, &f), 0u);
  char buf[3];
  size_t n = 0;
  f->Read(0, buf, 3, &n);
  EXPECT_EQ(std::string(buf, n), "xyz");
  f->Close();
  EXPECT_TRUE(env_->FileExists(Path("kund01.dat")));
  EXPECT_FALSE(env_->FileExists(Path("kund02.dat")));

  // Creating over a case variant reuses it instead of adding a second file.
  ASSERT_EQ(env_->OpenFile(Path("kund01.DAT"), OpenMode::kCreate, &f), 0u);
  f->Close();
  EXPECT_EQ(Contents(Path("Kund01.Dat")), "");
  EXPECT_FALSE(fs::exists(Path("kund01.DAT")));

  EXPECT_EQ(env_->RenameFile(Path("KUND01.dat"), Path("filetmp.dat")), 0u);
  EXPECT_TRUE(fs::exists(Path("filetmp.dat")));
  EXPECT_EQ(env_->DeleteFile(Path(cp1252_name)), 0u);
  EXPECT_FALSE(fs::exists(Path("k\xC3\xB6p.dia")));
  // The exact name wins over a case variant.
  Touch(Path("A.txt"), "upper");
  Touch(Path("a.txt"), "lower");
  ASSERT_EQ(env_->OpenFile(Path("a.txt"), OpenMode::kReadOnly, &f), 0u);
  f->Read(0, buf, 3, &n);
  EXPECT_EQ(std::string(buf, n), "low");
}

TEST_F(FileEnvTest, ConvertsNamesAndSeparators) {
  ASSERT_EQ(env_->CreateDirectory(Path("\xC5r 2024")), 0u);  // "År 2024"
  EXPECT_TRUE(fs::is_directory(Path("\xC3\x85r 2024")));
  EXPECT_TRUE(env_->DirectoryExists(Path("\xC5r 2024")));
  EXPECT_FALSE(env_->DirectoryExists(Path("none")));
  std::unique_ptr<File> f;
  ASSERT_EQ(env_->OpenFile(dir_ + "\\\xC5r 2024\\Fakt\xE4.DAT", OpenMode::kCreate, &f), 0u);
  f->Close();
  EXPECT_TRUE(fs::exists(Path("\xC3\x85r 2024/Fakt\xC3\xA4.DAT")));
  Touch(Path("\xC3\x85r 2024/b"));
  std::vector<std::string> names;
  ASSERT_EQ(env_->ListDirectory(Path("\xC5r 2024"), &names), 0u);
  EXPECT_EQ(names, (std::vector<std::string>{"Fakt\xE4.DAT", "b"}));
  EXPECT_FALSE(env_->FileExists(Path("\xC5r 2024")));  // a folder is not a file
}

TEST(CurrentEnv, DefaultsToTheFileSystem) {
  EXPECT_EQ(CurrentEnv(), Env::Default());
  EnvWrapper wrapper(Env::Default());
  SetCurrentEnv(&wrapper);
  EXPECT_EQ(CurrentEnv(), &wrapper);
  SetCurrentEnv(nullptr);
  EXPECT_EQ(CurrentEnv(), Env::Default());
}

}  // namespace
}  // namespace kv::platform
