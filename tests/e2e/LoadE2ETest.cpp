// The program under load and on hostile input: many runs at once on one
// program folder whose phrase index is stale, binary and tiny files on every
// conversion path, awkward names, and inputs that are no files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/FileSnapshot.h"
#include "e2e/Harness.h"
#include "e2e/RunSamples.h"
#include "support/TempDir.h"

namespace wenkit::test {
namespace {

namespace fs = std::filesystem;

const char kDone[] = "**** DONE! ****\n";

// Text that needs the phrase sets to come out right: 头发 (GBK) gives
// 頭髮 (Big5) only through the Big5 set, 答覆 (Big5) gives 答复 (GBK)
// only through the GBK set; the rest is a plain sentence.
const std::string kGbkHair = "\xCD\xB7\xB7\xA2";
const std::string kBig5Hair = "\xC0\x59\xBE\x76";
const std::string kBig5Reply = "\xB5\xAA\xC2\xD0";
const std::string kGbkReply = "\xB4\xF0\xB8\xB4";
const std::string kGbkSentence =
    "\xB8\xC9\xC1\xCB\xD2\xD4\xBA\xF3\xA3\xAC\xCB\xFB\xD4\xDA\xC0\xEF\xC3\xE6\xB3\xD4\xC3\xE6"
    "\xCC\xF5\xA1\xA3";
const std::string kBig5Sentence =
    "\xB0\xAE\xA4\x46\xA5\x48\xAB\xE1\xA1\x41\xA5\x4C\xA6\x62\xB8\xCC\xAD\xB1\xA6\x59\xC4\xD1"
    "\xB1\xF8\xA1\x43";
const char* const kIndexFiles[] = {"b5_1.ndx", "b5_2.ndx", "key1.ndx",
                                   "gb_1.ndx", "gb_2.ndx", "key2.ndx"};
constexpr std::time_t kYear2020 = 1577836800;
constexpr std::time_t kYear2021 = 1609459200;

std::string BuiltData(const char* name) {
  return ReadFile(fs::path(WENKIT_EXE).parent_path() / name);
}

// The header and the first half of the entries of a phrase data file.
std::string FirstHalf(const std::string& data) {
  size_t cut = 0;
  for (size_t lines = 0, wanted = 2 + TextLines(data).size() / 2; lines < wanted; ++lines) {
    cut = data.find('\n', cut) + 1;
  }
  return data.substr(0, cut);
}

// A rewritten file is a new file: it comes with a new inode.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void WriteData(const Sandbox& box, const char* name, const std::string& bytes, std::time_t when) {
  WriteFile(box.ProgramDir() + name, bytes);
  SetModTime(box.ProgramDir() + name, when);
}

// Run i converts f<i>.txt to o<i>.txt: even runs GBK to Big5 with the Big5
// phrase set, odd runs Big5 to GBK with the GBK set.
struct Job {
  std::vector<std::string> args;
  std::string input;
};
Job JobOf(int i) {
  const bool toBig5 = i % 2 == 0;
  std::string text = toBig5 ? kGbkHair : kBig5Reply;
  for (int n = 0; n <= i; ++n) text += (toBig5 ? kGbkSentence : kBig5Sentence) + std::to_string(n);
  const std::string number = std::to_string(i);
  const std::string in = "f" + number + ".txt";
  const std::string out = "o" + number + ".txt";
  if (toBig5) return {{"/i:GBK", "/o:BIG5", "/f:T", in, out}, text};
  return {{"/i:BIG5", "/o:GBK", "/f:S", in, out}, text};
}

TEST(LoadE2E, ConcurrentRunsOnAStaleIndexAllSucceedAndLeaveItCurrent) {
  constexpr int kRuns = 16;
  const std::string b5 = BuiltData("b5fix.dat");
  const std::string gb = BuiltData("gbfix.dat");

  // The reference: the same runs one after the other.
  Sandbox reference;
  WriteData(reference, "b5fix.dat", b5, kYear2021);
  WriteData(reference, "gbfix.dat", gb, kYear2021);
  std::vector<std::string> expected;
  for (int i = 0; i < kRuns; ++i) {
    const Job job = JobOf(i);
    WriteFile(reference / job.args[3], job.input);
    ASSERT_EQ(reference.Run(job.args).exitCode, 0);
    expected.push_back(ReadFile(reference / job.args[4]));
  }
  // The phrase sets did their part: the sentence needs them.
  ASSERT_EQ(expected[0].substr(0, kBig5Hair.size()), kBig5Hair);
  ASSERT_EQ(expected[1].substr(0, kGbkReply.size()), kGbkReply);

  // Index files built from older, shorter data files, then the data changes.
  Sandbox box;
  WriteData(box, "b5fix.dat", FirstHalf(b5), kYear2020);
  WriteData(box, "gbfix.dat", FirstHalf(gb), kYear2020);
  for (int i = 0; i < 2; ++i) {
    const Job job = JobOf(i);
    WriteFile(box / job.args[3], job.input);
    ASSERT_EQ(box.Run(job.args).exitCode, 0);
  }
  ASSERT_NE(ReadFile(box.ProgramDir() + "b5_1.ndx"), ReadFile(reference.ProgramDir() + "b5_1.ndx"));
  WriteData(box, "b5fix.dat", b5, kYear2021);
  WriteData(box, "gbfix.dat", gb, kYear2021);

  std::vector<Job> jobs;
  for (int i = 0; i < kRuns; ++i) {
    jobs.push_back(JobOf(i));
    WriteFile(box / jobs.back().args[3], jobs.back().input);
  }
  std::vector<RunResult> results(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] { results[i] = box.Run(jobs[i].args); });
  }
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    EXPECT_EQ(results[i].out, jobs[i].args[3] + " >> " + jobs[i].args[4] + "\n" + kDone);
    EXPECT_EQ(results[i].err, "");
    EXPECT_EQ(results[i].exitCode, 0);
    EXPECT_TRUE(ReadFile(box / jobs[i].args[4]) == expected[i]) << "wrong output";
  }
  // The index ends whole, the same as one built alone, with both age keys.
  for (const char* name : kIndexFiles) {
    EXPECT_TRUE(ReadFile(box.ProgramDir() + name) == ReadFile(reference.ProgramDir() + name))
        << name;
  }
  const std::vector<std::string> iniLines = TextLines(ReadFile(box.ProgramDir() + "Wenkit.ini"));
  const std::vector<std::string> referenceLines =
      TextLines(ReadFile(reference.ProgramDir() + "Wenkit.ini"));
  EXPECT_EQ(std::set<std::string>(iniLines.begin(), iniLines.end()),
            std::set<std::string>(referenceLines.begin(), referenceLines.end()));
  EXPECT_EQ(iniLines.size(), referenceLines.size());
  std::set<std::string> names = {"wenkit", "Wenkit.ini", "b5fix.dat", "gbfix.dat"};
  names.insert(std::begin(kIndexFiles), std::end(kIndexFiles));
  EXPECT_EQ(DirectoryNames(box.ProgramDir()), names) << "no temporary file is left";

  // And current: further runs load it without rewriting a file.
  std::vector<ino_t> inodes;
  for (const char* name : kIndexFiles) inodes.push_back(InodeOf(box.ProgramDir() + name));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(box.Run(jobs[i].args).out, jobs[i].args[3] + " >> " + jobs[i].args[4] + "\n" + kDone);
  }
  for (size_t k = 0; k < std::size(kIndexFiles); ++k) {
    EXPECT_EQ(InodeOf(box.ProgramDir() + kIndexFiles[k]), inodes[k])
        << kIndexFiles[k] << " was rebuilt";
  }
}

// One conversion path: the options, and whether the file is taken as HTML.
struct PathCase {
  std::vector<std::string> options;
  bool html = false;
  bool unchanged = false;  // a Unicode file written back as it is
};

const std::vector<PathCase>& EveryPath() {
  static const std::vector<PathCase> paths = {
      {{"/i:GBK", "/o:BIG5"}},
      {{"/i:GBK", "/o:BIG5"}, true},
      {{"/i:BIG5", "/o:GBK", "/f:S"}},
      {{"/i:GBK", "/o:UTF8", "/f:T"}},
      {{"/i:BIG5", "/o:ULE", "/f:S"}},
      {{"/i:UTF8", "/o:UBE", "/f:T"}, true},
      {{"/i:ULE", "/o:GBK", "/f:S"}},
      {{"/i:UBE", "/o:BIG5", "/f:D"}},
      {{"/cu", "/i:UTF8", "/o:BIG5", "/f:T"}, true},
      {{"/i:ULE", "/o:ULE", "/f:D"}, false, true},
      {{"/o:UTF8"}},
  };
  return paths;
}

std::string RandomBytes(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t word = random();
    for (size_t k = 0; k < 8 && i + k < size; ++k)
      bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  return bytes;
}

// Converts content on every path in box; each run must end in order with
// the output written, and nothing else may appear in the working directory.
void ExpectEveryPathConverts(const Sandbox& box, const std::string& content) {
  for (const PathCase& path : EveryPath()) {
    const std::string in = path.html ? "in.htm" : "in.txt";
    const std::string out = path.html ? "out.htm" : "out.txt";
    std::vector<std::string> args = path.options;
    args.push_back(in);
    args.push_back(out);
    SCOPED_TRACE(::testing::PrintToString(args));
    WriteFile(box / in, content);
    RunResult r = box.Run(args);
    EXPECT_EQ(r.out, in + " >> " + out + "\n" + kDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(DirectoryNames(box.WorkDir()), (std::set<std::string>{in, out}));
    if (path.unchanged && fs::exists(box / out)) {
      EXPECT_TRUE(ReadFile(box / out) == content) << "a file without a change was changed";
    }
    fs::remove(box / in);
    fs::remove(box / out);
  }
}

TEST(LoadE2E, BinaryAndTinyFilesPassEveryPath) {
  const std::vector<std::string> contents = {
      "",
      std::string(1, '\0'),
      "\x81",
      "\xFF",
      std::string("\x00\x00", 2),
      "\xFF\xFE",
      "\xFE\xFF",
      "\xEF\xBB",
      "\xA4\x40",
      "\xFF\xFE\x00",
      RandomBytes(65536, 1),
      // Binary with the markup and the references the passes look for. The
      // NUL before the ELF header keeps the file from being passed over as
      // an executable, so that it reaches the passes.
      std::string("\0\x7F"
                  "ELF\x02\x01\x01\0\0\0",
                  11) +
          "<meta charset=gb2312>&#65;&#x4E2D;&#" + RandomBytes(4096, 2) +
          "<META http-equiv=\"content-type\" content=\"text/html; charset=",
  };
  Sandbox box;
  for (size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE("content " + std::to_string(i));
    ExpectEveryPathConverts(box, contents[i]);
  }
}

TEST(LoadE2E, GigabyteOfRandomBytesPassesEveryPath) {
  const char* longTests = std::getenv("WENKIT_LONG_TESTS");
  if (longTests == nullptr || std::string(longTests) != "1") {
    GTEST_SKIP() << "set WENKIT_LONG_TESTS=1 to run";
  }
  Sandbox box;
  ExpectEveryPathConverts(box, RandomBytes(size_t{1} << 30, 3));
}

// Files of several megabytes are mapped rather than read and their output is
// written while they convert: every byte still arrives, also when a file is
// converted in place (the output replaces the file being read) with a backup.
TEST(LoadE2E, LargeFilesConvertWholeAlsoInPlace) {
  auto repeated = [](const std::string& unit) {
    std::string text;
    for (int i = 0; i < 400001; ++i) text += unit;  // 3.2 MB in GBK
    return text;
  };
  const std::string gbk = repeated(kGbkText + "\r\nab");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"/i:GBK", "/o:UTF8", "in.txt", "out.txt"}, kUtf8Bom + repeated(kUtf8Text + "\r\nab")},
      {{"/o:UTF8", "in.txt", "out.txt"}, kUtf8Bom + repeated(kUtf8Text + "\r\nab")},
      {{"/i:GBK", "/o:BIG5", "in.txt", "out.txt"}, repeated(kBig5Text + "\r\nab")},
      {{"/i:GBK", "/o:GBK", "in.txt", "out.txt"}, gbk},
  };
  Sandbox box;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    WriteFile(box / "in.txt", gbk);
    RunResult r = box.Run(c.args);
    EXPECT_EQ(r.out, "in.txt >> out.txt\n" + std::string(kDone));
    EXPECT_TRUE(ReadFile(box / "out.txt") == c.expected);
    EXPECT_TRUE(ReadFile(box / "in.txt") == gbk);
  }
  fs::remove(box / "out.txt");
  RunResult r = box.Run({"/b", "/i:GBK", "/o:UTF8", "in.txt"});
  EXPECT_EQ(r.out, "in.txt >> in.txt\n" + std::string(kDone));
  EXPECT_TRUE(ReadFile(box / "in.txt") == kUtf8Bom + repeated(kUtf8Text + "\r\nab"));
  EXPECT_TRUE(ReadFile(box / "in.bak") == gbk);
  EXPECT_EQ(DirectoryNames(box.WorkDir()), (std::set<std::string>{"in.txt", "in.bak"}));
}

TEST(LoadE2E, AwkwardNamesAreConvertedAndShownAsTheyAre) {
  const std::vector<std::string> names = {
      "a b.txt",
      "  two  blanks .txt",
      "it's.txt",
      "semi;colon&and$dollar.txt",
      "\xE4\xB8\xAD\xE6\x96\x87.txt",  // 中文 in UTF-8
      "\xD6\xD0\xCE\xC4.txt",          // 中文 in GBK, no valid UTF-8
      "\x80\xFF.txt",
      // Windows's reserved characters are ordinary ones here.
      "say\"hi\".txt",
      "report [final].txt",
      "a|b<c>.txt",
  };
  Sandbox box;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    WriteFile(box / name, kGbkText);
    RunResult r = box.Run({"/i:GBK", "/o:UTF8", name});
    EXPECT_EQ(r.out, name + " >> " + name + "\n" + kDone);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(box / name), kUtf8Bom + kUtf8Text);
  }
}

TEST(LoadE2E, DevicesAndPipesAreRefusedWithoutWaiting) {
  Sandbox box;
  ASSERT_EQ(::mkfifo((box / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", box / "zero.txt");
  fs::create_symlink("pipe", box / "pipe.txt");
  WriteFile(box / "a.txt", kGbkText);
  // Endless devices and a pipe nobody writes to: reading any would never end.
  for (const std::string name : {"/dev/zero", "/dev/urandom", "zero.txt", "pipe.txt"}) {
    SCOPED_TRACE(name);
    RunResult r = box.Run({"/o:UTF8", name});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, name + " --- ignored (is System file)\n");
    EXPECT_EQ(r.exitCode, 1);
  }
  // A batch passes over them without a word and converts the plain file.
  RunResult batch = box.Run({"/o:UTF8", "*.txt"});
  EXPECT_EQ(batch.out, std::string("a.txt >> a.txt\n") + kDone);
  EXPECT_EQ(ReadFile(box / "a.txt"), kUtf8Bom + kUtf8Text);
  EXPECT_EQ(fs::read_symlink(box / "zero.txt"), "/dev/zero");
}

}  // namespace
}  // namespace wenkit::test
