#pragma once
// A scratch data folder for the phrase-set tests: a fresh temporary
// directory, and the sets the test loaded from it.
// TearDown and SetUp may be called again to start a table case afresh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tables/PhraseLookup.h"
#include "tables/PhraseTables.h"

namespace wenkit {

// A list's entries as strings, to compare and print.
inline std::vector<std::string> EntriesOf(const EntryList& list) {
  std::vector<std::string> entries;
  for (size_t k = 0; k < list.size(); ++k) entries.emplace_back(list[k]);
  return entries;
}

class PhraseDirTest : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = std::make_unique<test::TempDir>();
    dataDir_ = dir_->Path() + "/";
  }
  void TearDown() override {
    big5_ = {};
    gbk_ = {};
    dir_.reset();
  }

  const std::string& DataDir() const { return dataDir_; }
  std::string PathOf(const std::string& name) const { return dataDir_ + name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

  // Writes over read-only files too, as a user's editor would after asking.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    ::chmod(PathOf(name).c_str(), 0644);
    test::WriteFile(PathOf(name), bytes);
  }
  std::string ReadFile(const std::string& name) const { return test::ReadFile(PathOf(name)); }
  // Moves the file's modification time by the given number of seconds.
  void ShiftModificationTime(const std::string& name, int seconds) const {
    timespec time = ModificationTime(name);
    time.tv_sec += seconds;
    SetModificationTime(name, time);
  }
  timespec ModificationTime(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(PathOf(name).c_str(), &st), 0) << name;
    return st.st_mtim;
  }
  void SetModificationTime(const std::string& name, timespec time) const {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, PathOf(name).c_str(), times, 0), 0);
  }

  // Writes a data file with two header lines before the given entry lines.
  void WriteDataFile(PhraseSet set, const std::string& entries) const {
    WriteFile(InfoOf(set).DataFile, "; header one\r\n; header two\r\n" + entries);
  }
  // Loads the set from the folder; Loaded(set) then holds what it gave.
  void Load(PhraseSet set) {
    (set == PhraseSet::Big5 ? big5_ : gbk_) = LoadPhraseTables(set, dataDir_);
  }
  // Loads the set and returns what the loader printed.
  std::string LoadCapturingOutput(PhraseSet set) {
    ::testing::internal::CaptureStderr();
    Load(set);
    return ::testing::internal::GetCapturedStderr();
  }
  // The set as last loaded; empty lists before.
  const PhraseLists& Loaded(PhraseSet set) const { return set == PhraseSet::Big5 ? big5_ : gbk_; }
  PhraseLookup LookupOf(PhraseSet set) const { return PhraseLookup(set, Loaded(set)); }

  std::unique_ptr<test::TempDir> dir_;
  std::string dataDir_;
  PhraseLists big5_;
  PhraseLists gbk_;
};

}  // namespace wenkit
