// The output path: blocks and diagnostics in order, and its two stops: the budget, and a
// stream that cannot be written.
#include "io/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixture/expected_text.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "io/entry_list.hpp"

namespace {

using fixture::reportCutWarning;

TEST(Output, LongReportsCrossBlocksIntact) {
  // More than one 64 KiB block, and one line longer than a block.
  const std::string longText(100000, 'y');
  std::string expected;
  const auto run = fixture::capture([&](Output& out) {
    for (unsigned i = 0; i < 20000; ++i) {
      out.print<"0x%07x ">(i);
      expected += format<"0x%07x ">(i);
    }
    out.print<"[%s]\n">(longText.c_str());
    expected += "[" + longText + "]\n";
  });
  EXPECT_EQ(run.out.size(), expected.size());
  EXPECT_TRUE(run.out == expected);
}

// Their order against the report is checked on the tool itself, with both streams on one
// file (Driver.DiagnosticStandsWhereTheReportWasCut).
TEST(Output, DiagnosticsTakeTheirForms) {
  const auto run = fixture::capture([](Output& out) {
    out.print<"line %d\n">(1);
    out.warn<"table at 0x%x: %d of %d entries lie past the end">(0x1A4, 12, 40);
    out.located<"%s/%d: error in lseek\n">(SourceLocation::current());
    out.print<"line %d\n">(2);
  });
  EXPECT_EQ(run.out, "line 1\nline 2\n");
  const std::string warning =
      "ifo-report: warning: table at 0x1a4: 12 of 40 entries lie past the end\n";
  ASSERT_TRUE(run.err.starts_with(warning)) << run.err;
  // The source file is named relative to the project root.
  EXPECT_TRUE(run.err.substr(warning.size()).starts_with("tests/io/output_test.cpp/")) << run.err;
  EXPECT_TRUE(run.err.ends_with(": error in lseek\n")) << run.err;
}

// Everything that can be read from `fd` until its writers are gone.
std::string drain(int fd) {
  std::string text;
  char block[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) {
      text.append(block, static_cast<std::size_t>(got));
    }
  }
  return text;
}

// Lines of 7 bytes against a budget of 100 bytes, with a warning of 32 bytes among them:
// 9 lines and the warning make 95 bytes, so the 10th line would pass the budget.
TEST(OutputBudget, TheLineThatWouldPassItIsNotPrinted) {
  int stoppedAt = -1;  // the line whose print stopped the report
  const auto run = fixture::capture([&](Output& out) {
    out.setBudget(100);
    for (int line = 0; line < 5; ++line) {
      out.print<"%06d\n">(line);
    }
    out.warn<"%s">("five lines");
    for (int line = 5; line < 1000; ++line) {
      out.print<"%06d\n">(line);
      if (out.stopped() && stoppedAt < 0) {
        stoppedAt = line;
      }
    }
    EXPECT_FALSE(out.writeFailed());
    // Once stopped, nothing more is written, whatever its kind.
    out.warn<"%s">("after the cut");
    out.error<"error initializing ifo.\n">();
    out.print<"%s">("after the cut");
  });
  EXPECT_EQ(stoppedAt, 9);
  EXPECT_EQ(run.out, "000000\n000001\n000002\n000003\n000004\n000005\n000006\n000007\n000008\n");
  EXPECT_EQ(run.err, "ifo-report: warning: five lines\n" + reportCutWarning(63, 100));
}

TEST(OutputBudget, DiagnosticsCountAndCanPassItThemselves) {
  const auto run = fixture::capture([](Output& out) {
    out.setBudget(40);
    out.print<"%s">("0123456789");               // 10 bytes
    out.warn<"%s">("one");                       // 25 bytes
    out.warn<"%s">("two, which would pass it");  // 46 bytes: cut
    out.print<"%s">("x");
  });
  EXPECT_EQ(run.out, "0123456789");
  EXPECT_EQ(run.err, "ifo-report: warning: one\n" + reportCutWarning(10, 40));
}

// printEach and printParts stand for a print per item or per part: the same text and the
// same cut, with its warning, at every budget, past the end of a block and at it.
TEST(OutputBudget, RunsOfPrintsCutWhereTheirPrintsWould) {
  constexpr unsigned ITEMS = 9000;  // "0x%07x " of them: 90 KB, past one 64 KiB block
  // 7 digits or 8, and a text of three lengths.
  const auto value = [](unsigned i) { return i * 2654435761U; };
  const auto word = [](unsigned i) { return std::string_view("abcd").substr(0, i % 3 * 2); };
  const auto report = [&](bool runs, std::uint64_t budget) {
    return fixture::capture([&](Output& out) {
      out.setBudget(budget);
      if (runs) {
        out.printEach<"0x%07x ">(
            ITEMS, [&](std::size_t i) { return std::tuple(value(static_cast<unsigned>(i))); });
      } else {
        for (unsigned i = 0; i < ITEMS; ++i) {
          out.print<"0x%07x ">(value(i));
        }
      }
      for (unsigned i = 0; i < ITEMS / 4; ++i) {
        if (runs) {
          out.printParts<"\t%02x:", "%s", " %08x\n">(std::tuple(i & 0xFFU), std::tuple(word(i)),
                                                     std::tuple(value(i)));
        } else {
          out.print<"\t%02x:">(i & 0xFFU);
          out.print<"%s">(word(i));
          out.print<" %08x\n">(value(i));
        }
      }
      out.warn<"%s">("the end");
    });
  };
  const fixture::Run whole = report(false, UINT64_MAX);
  ASSERT_GT(whole.out.size(), std::size_t{1} << 17);
  EXPECT_EQ(report(true, UINT64_MAX).out, whole.out);
  std::vector<std::uint64_t> budgets{0,
                                     1,
                                     9,
                                     10,
                                     11,
                                     65535,
                                     65536,
                                     65537,
                                     whole.out.size() - 1,
                                     whole.out.size(),
                                     whole.out.size() + 40};
  for (std::uint64_t budget = 3; budget < whole.out.size(); budget += 4999) {
    budgets.push_back(budget);
  }
  for (const std::uint64_t budget : budgets) {
    const fixture::Run byPrints = report(false, budget);
    const fixture::Run byRuns = report(true, budget);
    EXPECT_EQ(byRuns.out, byPrints.out) << "budget " << budget;
    EXPECT_EQ(byRuns.err, byPrints.err) << "budget " << budget;
  }
}

// A view that reads more of the disc as it goes widens its budget; it never wraps.
TEST(OutputBudget, AWidenedBudgetHoldsMore) {
  const auto run = fixture::capture([](Output& out) {
    out.setBudget(10);
    out.print<"%s">("0123456789");
    out.extendBudget(5);
    out.print<"%s">("abcde");
    out.extendBudget(UINT64_MAX);  // saturates
    out.print<"%s">("fgh");
  });
  EXPECT_EQ(run.out, "0123456789abcdefgh");
  EXPECT_EQ(run.err, "");
}

// A line longer than the block is written on its own, and is held to the budget too.
TEST(OutputBudget, LongLinesAreHeldToItToo) {
  const std::string longText(100000, 'y');
  const auto run = fixture::capture([&](Output& out) {
    out.setBudget(150000);
    out.print<"%s\n">(longText.c_str());
    out.print<"%s\n">(longText.c_str());
  });
  EXPECT_EQ(run.out, longText + "\n");
  EXPECT_EQ(run.err, reportCutWarning(100001, 150000));
}

// Text printed as it stands takes the same path as a formatted line: into the block, or
// alone when longer than the block, and held to the budget either way.
TEST(OutputBudget, TextAsItStandsIsHeldToItToo) {
  const std::string longText(100000, 'z');
  const auto run = fixture::capture([&](Output& out) {
    out.setBudget(100010);
    out.printText("short ");
    out.printText(longText);
    out.printText("0123");
    out.printText("past the budget");
    out.printText("x");
  });
  EXPECT_EQ(run.out, "short " + longText + "0123");
  EXPECT_EQ(run.err, reportCutWarning(100010, 100010));
}

// A reading made quietly: nothing of it is kept, nothing stops it, so a walk over it reads
// every whole entry, as it would over an output that prints.
TEST(Output, ADiscardingOutputKeepsNothingAndNeverStops) {
  Output quiet(Output::Discarding::ALL);
  quiet.setBudget(1);
  for (int line = 0; line < 1000; ++line) {
    quiet.print<"%06d\n">(line);
    quiet.printText("text");
    quiet.warn<"%s">("a warning");
    quiet.error<"%s\n">("an error");
  }
  EXPECT_FALSE(quiet.stopped());
  EXPECT_FALSE(quiet.writeFailed());
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
  const EntryList list("table", "entries", ByteView(bytes), 0, 2, 10);  // 3 of 10 inside
  std::size_t visited = 0;
  EXPECT_EQ(forEachEntry(quiet, list, [&](ByteView, std::size_t) { ++visited; }), 3U);
  EXPECT_EQ(visited, 3U);
}

TEST(OutputBudget, AReportWithinItIsWhole) {
  const auto run = fixture::capture([](Output& out) {
    out.setBudget(14);
    out.print<"%06d\n">(1);
    out.print<"%06d\n">(2);
    EXPECT_FALSE(out.stopped());
  });
  EXPECT_EQ(run.out, "000001\n000002\n");
  EXPECT_EQ(run.err, "");
}

// The report stops at the first failed write, and one line says why.
TEST(OutputErrors, AFailedReportWriteStopsTheReport) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int diagnostics[2];
  ASSERT_EQ(::pipe(diagnostics), 0);
  {
    Output out(full, diagnostics[1]);
    out.print<"%s\n">("lost");
    EXPECT_FALSE(out.stopped());
    errno = ENOENT;
    out.warn<"%s">("the block goes out first, and fails");
    EXPECT_EQ(errno, ENOENT) << "a diagnostic keeps the error number that it may report";
    EXPECT_TRUE(out.stopped());
    EXPECT_TRUE(out.writeFailed());
    out.print<"%s\n">("passed over");
    out.flush();
  }
  ::close(full);
  ::close(diagnostics[1]);
  EXPECT_EQ(drain(diagnostics[0]), "ifo-report: write error: No space left on device\n");
  ::close(diagnostics[0]);
}

// Nowhere to say it: the report goes on, and the failure shows in writeFailed().
TEST(OutputErrors, AFailedDiagnosticWriteLeavesTheReport) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    Output out(report[1], full);
    out.print<"%s\n">("before");
    out.warn<"%s">("lost");
    out.print<"%s\n">("after");
    EXPECT_FALSE(out.stopped());
    EXPECT_TRUE(out.writeFailed());
    out.flush();
  }
  ::close(full);
  ::close(report[1]);
  EXPECT_EQ(drain(report[0]), "before\nafter\n");
  ::close(report[0]);
}

void onAlarm(int) {}

// Writes into a pipe that a slow reader keeps full, under a timer signal that interrupts
// them: they return short, or fail with EINTR, and the report must still arrive whole.
TEST(OutputErrors, InterruptedAndShortWritesAreContinued) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  struct sigaction action {};
  action.sa_handler = onAlarm;  // without SA_RESTART, so that blocked writes return
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);

  std::string received;
  std::thread reader([&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);  // the writer takes every signal
    char block[512];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], block, sizeof block)) != 0) {
      if (got > 0) {
        received.append(block, static_cast<std::size_t>(got));
        ::usleep(20);
      }
    }
  });
  const itimerval every100us{{0, 100}, {0, 100}};
  ::setitimer(ITIMER_REAL, &every100us, nullptr);
  std::string expected;
  bool failed = false;
  {
    int diagnostics[2];
    ASSERT_EQ(::pipe(diagnostics), 0);
    Output out(pipeFds[1], diagnostics[1]);
    for (unsigned i = 0; i < 200000; ++i) {
      out.print<"0x%07x\n">(i);
      expected += format<"0x%07x\n">(i);
    }
    out.flush();
    failed = out.writeFailed();
    ::close(diagnostics[0]);
    ::close(diagnostics[1]);
  }
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::close(pipeFds[1]);
  reader.join();
  ::close(pipeFds[0]);
  ::sigaction(SIGALRM, &previous, nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

}  // namespace

namespace {

TEST(PrintableName, HostileNamesPrintAsText) {
  const struct {
    std::string name;
    std::string printed;
  } cases[] = {
      {"MY DISC", "MY DISC"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                         // UTF-8 letters stay
      {"a\x1B[2Jb", "a\\x1b[2Jb"},                            // an escape sequence does not
      {std::string("a\0b", 3), "a\\x00b"},                    // nor a NUL
      {"\xC0\x80", "\\xc0\\x80"},                             // an overlong NUL
      {"\xC2\x9B", "\\xc2\\x9b"},                             // a C1 control
      {"\xE2\x82", "\\xe2\\x82"},                             // a cut sequence
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                    // a surrogate
      {"\xFF\x7F", "\\xff\\x7f"},                             // never UTF-8; DEL
      {"back\\slash", "back\\\\slash"},                       // so an escape cannot be forged
      {"\xF0\x9F\x93\x80", "\xF0\x9F\x93\x80"},               // a 4-byte letter stays
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},           // past U+10FFFF
      {"\xC3(", "\\xc3("},                                    // a lead byte without its follower
      {"dir/a\x1b\x07\nb.iso", "dir/a\\x1b\\x07\\x0ab.iso"},  // ESC, BEL, newline
      {"/tmp/my disc/VIDEO_TS", "/tmp/my disc/VIDEO_TS"},     // a plain path as it is
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printableName(c.name), c.printed);
  }
}

}  // namespace

namespace {

// A folder whose name holds ESC, BEL and a newline: the banner, the disc line and a
// diagnostic spell it escaped, each on its one line; the JSON names it as it is.
TEST(PrintableName, AHostilePathPrintsEscapedInBannersDiscLinesAndDiagnostics) {
  const fixture::TempDirectory work;
  const std::string name = "a\x1b\x07\nb";
  const std::string folder = work.file(name);
  std::filesystem::create_directory(folder);
  for (const char* file : {"VIDEO_TS.IFO", "VTS_01_0.IFO"}) {
    std::filesystem::copy_file(std::string(IFO_SOURCE_DIR) + "/tests/authored/pal_16x9/" + file,
                               folder + "/" + file);
  }
  const std::string shown = work.path() + "/a\\x1b\\x07\\x0ab";

  const fixture::Run titles = fixture::runTool({"--titles", folder, folder});
  EXPECT_EQ(titles.status, 0);
  EXPECT_EQ(titles.out.substr(0, titles.out.find('\n')), "==> " + shown + " <==");
  EXPECT_NE(titles.out.find("\n" + shown + ": 1 title set, "), std::string::npos);
  EXPECT_EQ(titles.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(titles.out.find('\x07'), std::string::npos);

  const fixture::Run missing = fixture::runTool({folder + "/VTS_02_0.IFO"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.err, "error opening file " + shown +
                             "/VTS_02_0.IFO.\n"
                             "ifo-report: " +
                             shown + "/VTS_02_0.IFO: No such file or directory\n");

  const fixture::Run noTitle = fixture::runTool({"--chapters", "9", folder});
  EXPECT_EQ(noTitle.err.substr(0, noTitle.err.find('\n')),
            "ifo-report: " + shown + ": no title 9 (the disc has 1 to 2)");

  const fixture::Run all = fixture::runTool({"--all", folder});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out.substr(0, all.out.find('\n')), "==> " + shown + ": VIDEO_TS.IFO <==");
  EXPECT_EQ(all.out.find('\x1b'), std::string::npos);

  const fixture::Run noSet = fixture::runTool({"-t", "5", folder});
  EXPECT_EQ(noSet.err, "ifo-report: " + shown + ": no title set 5 (the disc has 1)\n");

  const fixture::Run json = fixture::runTool({"--titles", "--json", folder});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(nlohmann::json::parse(json.out).at("source"), folder);
}

}  // namespace
