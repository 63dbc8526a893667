// The read-fault library, preloaded into read_probe: each case states the reads and what
// a scratched disc would answer to each.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fixture/temp_file.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t SECTORS = 12;  // the test file: sectors 0 to 11, 24576 bytes

struct Outcome {
  int status = 0;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
};

// The library ahead of whatever the process would preload; under a sanitizer built with
// a shared runtime, that runtime must come first of all.
std::string preload() {
  std::string list;
#ifdef READ_FAULTS_ASAN_RUNTIME
  list = READ_FAULTS_ASAN_RUNTIME ":";
#endif
  return list + READ_FAULTS_LIBRARY;
}

class ReadFaults : public testing::Test {
 protected:
  void SetUp() override {
    // Every sector's bytes differ from every other's, so a read from the wrong place shows.
    std::vector<std::uint8_t> bytes(SECTORS * 2048);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>((i / 2048) * 16 + i % 13);
    }
    dir_.write("disc.bin", bytes);
    dir_.write("other.bin", bytes);
    fs::create_symlink(disc(), link());
  }

  fs::path disc() const { return dir_.file("disc.bin"); }
  fs::path other() const { return dir_.file("other.bin"); }
  fs::path link() const { return dir_.file("link.bin"); }
  fs::path missing() const { return dir_.file("missing.bin"); }

  // read_probe over `file`, with the library preloaded and `settings` (NAME=value) in
  // place of any earlier ones, and of any earlier fault settings.
  Outcome probe(const std::vector<std::string>& settings, const fs::path& file,
                const std::vector<std::string>& ops, const std::string& libraries = preload()) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      const std::string_view name = text.substr(0, text.find('=') + 1);
      const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const auto& s) {
        return std::string_view(s).starts_with(name);
      });
      if (!replaced && name != "LD_PRELOAD=" && !name.starts_with("READ_FAULTS_")) {
        env.emplace_back(text);
      }
    }
    env.push_back("LD_PRELOAD=" + libraries);
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<std::string> args = {READ_PROBE, "--calls=" + calls_, file.string()};
    args.insert(args.end(), ops.begin(), ops.end());

    const std::string outPath = dir_.file("out");
    const std::string errPath = dir_.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, READ_PROBE, &actions, nullptr, pointers(args).data(),
                                      pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome run;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << READ_PROBE;
      return run;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = fixture::readFile(outPath).value_or("");
    run.err = fixture::readFile(errPath).value_or("");
    return run;
  }

  // The probe's lines for `ops`, which must all run.
  std::string lines(const std::vector<std::string>& settings, const std::vector<std::string>& ops,
                    const fs::path& file) {
    const Outcome run = probe(settings, file, ops);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    return run.out;
  }
  std::string lines(const std::vector<std::string>& settings, const std::vector<std::string>& ops) {
    return lines(settings, ops, disc());
  }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& text : strings) {
      list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
  }

  fixture::TempDirectory dir_;

 protected:
  std::string calls_ = "plain";  // which read calls the probe makes
};

std::string fileSetting(const fs::path& path) {
  return "READ_FAULTS_FILE=" + path.string();
}

// Sector n spans bytes n * 2048 to n * 2048 + 2047.
TEST_F(ReadFaults, AReadStartingInABadSectorFailsAndOneReachingItStopsAtItsFirstByte) {
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=5"},
                  {"10240:2048", "12287:1", "4096:20000", "+2048", "10239:2", "0:10240",
                   "12288:20000", "+100"}),
            "10240:2048 -> -1 EIO @ 10240\n"  // the bad sector's first byte
            "12287:1 -> -1 EIO @ 12287\n"     // its last
            "4096:20000 -> 6144 @ 10240\n"    // short, ending where sector 5 begins
            "+2048 -> -1 EIO @ 10240\n"       // going on from there fails; the offset stays
            "10239:2 -> 1 @ 10240\n"
            "0:10240 -> 10240 @ 10240\n"      // ends just before it: whole
            "12288:20000 -> 12288 @ 24576\n"  // after it, up to the end of the file
            "+100 -> 0 @ 24576\n");
}

TEST_F(ReadFaults, TwoRunsOfBadSectorsInAnyOrder) {
  const std::vector<std::string> ops = {"0:24576", "+24576",      "8192:24576",
                                        "16383:1", "16384:24576", "18432:24576"};
  const std::string expected =
      "0:24576 -> 6144 @ 6144\n"  // up to sector 3
      "+24576 -> -1 EIO @ 6144\n"
      "8192:24576 -> 6144 @ 14336\n"  // sectors 4 to 6, up to sector 7
      "16383:1 -> -1 EIO @ 16383\n"   // the last byte of sector 7
      "16384:24576 -> -1 EIO @ 16384\n"
      "18432:24576 -> 6144 @ 24576\n";  // sectors 9 to 11
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=3,7-8"}, ops), expected);
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=7-8,3"}, ops), expected);
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=0x3,0x7-0x8"}, ops), expected);
}

TEST_F(ReadFaults, TheLastSectorOfTheFile) {
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=11"}, {"0:30000", "+30000"}),
            "0:30000 -> 22528 @ 22528\n"
            "+30000 -> -1 EIO @ 22528\n");
}

TEST_F(ReadFaults, PositionedReadsFaultTheSameAndLeaveTheOffset) {
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=5"},
                  {"100:1", "@4096:20000", "@10240:1", "@12288:100"}),
            "100:1 -> 1 @ 101\n"
            "@4096:20000 -> 6144 @ 101\n"
            "@10240:1 -> -1 EIO @ 101\n"
            "@12288:100 -> 100 @ 101\n");
}

// The large-file and fortified forms of the calls, the same reads.
class EveryFormOfRead : public ReadFaults, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ReadFaults::SetUp();
    calls_ = GetParam();
  }
};

TEST_P(EveryFormOfRead, IsFaulted) {
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=5", "READ_FAULTS_EINTR=1"},
                  {"0:10", "4096:20000", "+1", "@4096:20000", "@10240:1", "@0:1"}),
            "0:10 -> -1 EINTR @ 0\n"
            "4096:20000 -> 6144 @ 10240\n"
            "+1 -> -1 EIO @ 10240\n"
            "@4096:20000 -> 6144 @ 10240\n"
            "@10240:1 -> -1 EIO @ 10240\n"
            "@0:1 -> 1 @ 10240\n");
}

INSTANTIATE_TEST_SUITE_P(ReadFaults, EveryFormOfRead,
                         testing::Values("plain", "large", "fortified", "fortified-large"));

TEST_F(ReadFaults, ReadsInPiecesAreShortWithoutAnError) {
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_CHUNK=1000"},
                  {"0:5000", "+5000", "@0:5000", "0:100", "24000:5000"}),
            "0:5000 -> 1000 @ 1000\n"
            "+5000 -> 1000 @ 2000\n"
            "@0:5000 -> 1000 @ 2000\n"
            "0:100 -> 100 @ 100\n"  // a smaller read is not cut
            "24000:5000 -> 576 @ 24576\n");
  // The pieces and the bad sectors together: whichever ends first.
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_CHUNK=3000", "READ_FAULTS_SECTORS=2"},
                  {"0:8192", "+8192", "+8192"}),
            "0:8192 -> 3000 @ 3000\n"
            "+8192 -> 1096 @ 4096\n"
            "+8192 -> -1 EIO @ 4096\n");
}

TEST_F(ReadFaults, TheFirstReadsAreInterrupted) {
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_EINTR=2", "READ_FAULTS_SECTORS=1"},
                  {"0:100", "0:0", "@0:100", "0:4096", "+100", "0:100"}),
            "0:100 -> -1 EINTR @ 0\n"
            "0:0 -> 0 @ 0\n"  // a read of nothing is not counted
            "@0:100 -> -1 EINTR @ 0\n"
            "0:4096 -> 2048 @ 2048\n"  // then the sectors apply
            "+100 -> -1 EIO @ 2048\n"
            "0:100 -> 100 @ 100\n");
}

TEST_F(ReadFaults, TheErrorCanBeChosen) {
  EXPECT_EQ(
      lines({fileSetting(disc()), "READ_FAULTS_SECTORS=0", "READ_FAULTS_ERRNO=ENXIO"}, {"0:10"}),
      "0:10 -> -1 ENXIO @ 0\n");
  EXPECT_EQ(lines({fileSetting(disc()), "READ_FAULTS_SECTORS=0", "READ_FAULTS_ERRNO=61"}, {"0:10"}),
            "0:10 -> -1 ENODATA @ 0\n");
}

TEST_F(ReadFaults, OnlyTheChosenFileIsFaultedThroughAnyNameOfIt) {
  const std::vector<std::string> faults = {"READ_FAULTS_SECTORS=0-11", "READ_FAULTS_CHUNK=10",
                                           "READ_FAULTS_EINTR=1"};
  std::vector<std::string> settings = faults;
  settings.push_back(fileSetting(disc()));
  EXPECT_EQ(lines(settings, {"0:24576", "@0:24576"}, other()),
            "0:24576 -> 24576 @ 24576\n"
            "@0:24576 -> 24576 @ 24576\n");
  EXPECT_EQ(lines(settings, {"0:10", "0:10"}, link()),
            "0:10 -> -1 EINTR @ 0\n"
            "0:10 -> -1 EIO @ 0\n");
  settings.back() = fileSetting(link());
  EXPECT_EQ(lines(settings, {"0:10"}, disc()), "0:10 -> -1 EINTR @ 0\n");
  // Without a file named, nothing is faulted.
  EXPECT_EQ(lines(faults, {"0:24576"}), "0:24576 -> 24576 @ 24576\n");
}

TEST_F(ReadFaults, ASettingItCannotUseStopsTheProcessWithItsReason) {
  struct Case {
    std::string setting;
    std::string_view reason;
  };
  const std::vector<Case> cases = {
      {"READ_FAULTS_SECTORS=5-3", "a range ends before it starts, or past any file\n"},
      {"READ_FAULTS_SECTORS=5,", "expected a sector number or a range such as 7-9\n"},
      {"READ_FAULTS_SECTORS=5;6", "ranges are separated by commas\n"},
      {"READ_FAULTS_SECTORS=-5", "expected a sector number or a range such as 7-9\n"},
      {"READ_FAULTS_SECTORS=5-", "expected the last sector of a range\n"},
      {"READ_FAULTS_SECTORS=4503599627370496", "a range ends before it starts, or past any file\n"},
      {"READ_FAULTS_CHUNK=ten", "not a number\n"},
      {"READ_FAULTS_ERRNO=EWHAT", "not a number\n"},
      {"READ_FAULTS_ERRNO=0", "an error number is at least 1\n"},
      {"READ_FAULTS_EINTR= 1", "not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const Outcome run = probe({fileSetting(disc()), c.setting}, disc(), {"0:10"});
    EXPECT_EQ(run.status, 128 + SIGABRT);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "read_faults: " + c.setting + ": " + std::string(c.reason));
  }
  const Outcome run = probe({fileSetting(missing())}, disc(), {"0:10"});
  EXPECT_EQ(run.status, 128 + SIGABRT);
  EXPECT_EQ(run.err, "read_faults: " + fileSetting(missing()) + ": No such file or directory\n");
}

#ifdef READ_FAULTS_ASAN_RUNTIME
// The other way under a sanitizer: the library first, with the runtime's order check off.
TEST_F(ReadFaults, UnderTheSanitizerTheOrderCheckCanBeTurnedOffInstead) {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string asan = std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") +
                           ":verify_asan_link_order=0";
  const Outcome run = probe({fileSetting(disc()), "READ_FAULTS_SECTORS=5", asan}, disc(),
                            {"4096:20000", "+1"}, READ_FAULTS_LIBRARY);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "4096:20000 -> 6144 @ 10240\n"
            "+1 -> -1 EIO @ 10240\n");
}
#endif

}  // namespace
