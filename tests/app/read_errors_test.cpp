// A damaged disc: the tool run with the read-fault library preloaded, so that chosen
// sectors of its file fail as a scratched disc's do, or every read comes back in small
// pieces. A table read past unreadable sectors reports as the same file with those
// sectors zeroed, with one warning per run of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixture/bytes.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "report/ifo_main.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;

// ifo-report FILE with the fault library preloaded and its settings (READ_FAULTS_...).
// `file` is named on the command line, or with `viaStandardInput` given as standard
// input to "-".
fixture::Run runFaulted(const std::string& file,
                        std::vector<std::pair<std::string, std::string>> settings,
                        bool viaStandardInput = false) {
  settings.emplace_back("LD_PRELOAD", READ_FAULTS_LIBRARY);
  settings.emplace_back("READ_FAULTS_FILE", file);
  // A sanitizer runtime of its own (GCC's) wants to be loaded first; the library only
  // passes reads on, so the order does not matter here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.emplace_back("ASAN_OPTIONS",
                        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
  if (viaStandardInput) {
    return fixture::runToolWith({"-"}, {.inputFile = file, .environment = settings});
  }
  return fixture::runToolWith({file}, {.environment = settings});
}

// A title set whose tables span several sectors:
//   sector 1      time map (one sector)
//   sectors 2-10  title VOBU map, 4607 entries
//   sectors 11-12 menu VOBU map, 1023 entries
//   sectors 13-14 title cell address table, 340 entries; the file ends 2040 bytes into 14
std::vector<std::uint8_t> damagedDisc() {
  Bytes timeMap = fixture::sector(Bytes().be16(0, 1).be32(4, 0x1B).be32(8, 0x0C).u8(0x0C, 1));
  timeMap.be32(0x10, 0x80000010).be32(0x14, 0x20).be32(0x18, 0x30);
  Bytes titleMap = Bytes().be32(0, 9 * SECTOR_SIZE - 1);
  for (std::uint32_t i = 0; i < 4607; ++i) {
    titleMap.be32(4 + 4 * std::size_t{i}, 0x100000 + i);
  }
  Bytes menuMap = Bytes().be32(0, 2 * SECTOR_SIZE - 1);
  for (std::uint32_t i = 0; i < 1023; ++i) {
    menuMap.be32(4 + 4 * std::size_t{i}, 0x200000 + i);
  }
  Bytes cells = Bytes().be16(0, 1).be32(4, 12 * 340 + 7);
  for (std::uint32_t i = 0; i < 340; ++i) {
    const std::size_t at = 8 + 12 * std::size_t{i};
    cells.be16(at, 1).u8(at + 2, static_cast<std::uint8_t>(i + 1));
    cells.be32(at + 4, 0x1000 * i).be32(at + 8, 0x1000 * i + 0xFFF);
  }
  return IfoBuilder::titleSet()
      .slot(SLOT_TIME_MAP, 1, timeMap)
      .slot(SLOT_TITLE_VOBU_MAP, 2, titleMap)
      .slot(SLOT_MENU_VOBU_MAP, 11, menuMap)
      .slot(SLOT_TITLE_CELL_ADDR, 13, cells)
      .image();
}

std::vector<std::uint8_t> withSectorsZeroed(std::vector<std::uint8_t> image,
                                            const std::vector<std::size_t>& sectors) {
  for (const std::size_t sector : sectors) {
    for (std::size_t i = sector * SECTOR_SIZE; i < (sector + 1) * SECTOR_SIZE && i < image.size();
         ++i) {
      image[i] = 0;
    }
  }
  return image;
}

// The report of `image`, run plainly.
fixture::Run plainReport(const std::vector<std::uint8_t>& image) {
  const fixture::TempFile file(image);
  return fixture::runTool({file.path()});
}

// The damaged disc's tables by their first sector, as diagnostics name them.
const char* tableAt(unsigned sector) {
  switch (sector) {
    case 1:
      return "time map table";
    case 2:
      return "title VOBU address map";
    case 11:
      return "menu VOBU address map";
    case 13:
      return "title cell address table";
    default:
      return "(no table)";
  }
}

std::string unreadable(unsigned table, unsigned first, unsigned last,
                       const std::string& error = "Input/output error") {
  char line[200];
  std::snprintf(line, sizeof line,
                "ifo-report: warning: %s at sector 0x%x: sectors 0x%x to 0x%x unreadable "
                "(%s); read as zero\n",
                tableAt(table), table, first, last, error.c_str());
  return line;
}

// The path and line of a "path/line: " diagnostic, with the line as N.
std::string withoutLineNumbers(const std::string& text) {
  constexpr std::string_view MARK = ".cpp/";
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(MARK); at != std::string::npos; at = text.find(MARK, from)) {
    std::size_t end = at + MARK.size();
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
      ++end;
    }
    result.append(text, from, at + MARK.size() - from).append("N");
    from = end;
  }
  return result.append(text, from);
}

TEST(DamagedDisc, TheIntactFileReportsWithoutDiagnostics) {
  const fixture::Run intact = plainReport(damagedDisc());
  EXPECT_EQ(intact.status, 0);
  EXPECT_EQ(intact.err, "");
  EXPECT_GT(intact.out.size(), 60000U);
}

// Bad sectors after a table's first one: the report of the file with them zeroed.
TEST(DamagedDisc, UnreadableSectorsReadAsZero) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::size_t> zeroed;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a bad sector inside a table", {{"READ_FAULTS_SECTORS", "5"}}, {5}, unreadable(2, 5, 5)},
      {"two runs of bad sectors",
       {{"READ_FAULTS_SECTORS", "4-5,8"}},
       {4, 5, 8},
       unreadable(2, 4, 5) + unreadable(2, 8, 8)},
      {"the last sector of a table", {{"READ_FAULTS_SECTORS", "10"}}, {10}, unreadable(2, 10, 10)},
      {"the last sector of the file, which it holds in part",
       {{"READ_FAULTS_SECTORS", "14"}},
       {14},
       unreadable(13, 14, 14)},
      // In the order the tables load: menu VOBU map, cell address table, title VOBU map.
      {"bad sectors in three tables",
       {{"READ_FAULTS_SECTORS", "3,12,14"}},
       {3, 12, 14},
       unreadable(11, 12, 12) + unreadable(13, 14, 14) + unreadable(2, 3, 3)},
      {"the read's own error",
       {{"READ_FAULTS_SECTORS", "6-7"}, {"READ_FAULTS_ERRNO", "ENXIO"}},
       {6, 7},
       unreadable(2, 6, 7, "No such device or address")},
      // Reads that come back in pieces go on, and stop at the bad sector all the same.
      {"a bad sector, the reads in pieces of 100 bytes",
       {{"READ_FAULTS_SECTORS", "5"}, {"READ_FAULTS_CHUNK", "100"}},
       {5},
       unreadable(2, 5, 5)},
      {"a bad sector, after interrupted reads",
       {{"READ_FAULTS_SECTORS", "5,9"}, {"READ_FAULTS_EINTR", "4"}},
       {5, 9},
       unreadable(2, 5, 5) + unreadable(2, 9, 9)},
      // Short reads that are not errors, and interrupted ones: the whole file.
      {"reads in pieces of 7 bytes", {{"READ_FAULTS_CHUNK", "7"}}, {}, ""},
      {"reads in pieces of 3000 bytes", {{"READ_FAULTS_CHUNK", "3000"}}, {}, ""},
      {"the first six reads interrupted", {{"READ_FAULTS_EINTR", "6"}}, {}, ""},
  };
  const std::vector<std::uint8_t> image = damagedDisc();
  const fixture::TempFile file(image);
  const fixture::Run intact = plainReport(image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::Run expected = plainReport(withSectorsZeroed(image, c.zeroed));
    ASSERT_EQ(expected.err, "");
    if (!c.zeroed.empty()) {
      ASSERT_NE(expected.out, intact.out);  // the zeroed sectors show in the report
    }
    const fixture::Run run = runFaulted(file.path(), c.settings);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == expected.out)
        << "report of " << run.out.size() << " bytes, expected " << expected.out.size();
    EXPECT_EQ(run.err, c.err);
  }
}

// Standard input redirected from a damaged file is read in place, past its bad sectors,
// as the file named is.
TEST(DamagedDisc, StandardInputIsReadAsTheFileNamed) {
  const std::vector<std::uint8_t> image = damagedDisc();
  const fixture::TempFile file(image);
  const fixture::Run expected = plainReport(withSectorsZeroed(image, {5}));
  const fixture::Run run = runFaulted(file.path(), {{"READ_FAULTS_SECTORS", "5"}}, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == expected.out)
      << "report of " << run.out.size() << " bytes, expected " << expected.out.size();
  EXPECT_EQ(run.err, unreadable(2, 5, 5));
}

// A table whose first sector, which holds its end address, cannot be read is left out
// with the read's own error; the rest of the report stands.
TEST(DamagedDisc, UnreadableFirstSectorLeavesTheTableOut) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::size_t> absentPointers;  // the header words of the tables left out
    std::vector<std::size_t> zeroed;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a long table",
       {{"READ_FAULTS_SECTORS", "2"}},
       {0xE4},
       {},
       "ifoReadLB: Input/output error\n"},
      {"a one-sector table",
       {{"READ_FAULTS_SECTORS", "1"}, {"READ_FAULTS_ERRNO", "ENXIO"}},
       {0xD4},
       {},
       "ifoReadLB: No such device or address\n"},
      {"two tables, and a bad sector in a third",
       {{"READ_FAULTS_SECTORS", "1,5,11"}},
       {0xD4, 0xDC},
       {5},
       // In the order the tables load: time map, menu VOBU map, title VOBU map.
       "ifoReadLB: Input/output error\nifoReadLB: Input/output error\n" + unreadable(2, 5, 5)},
  };
  const std::vector<std::uint8_t> image = damagedDisc();
  const fixture::TempFile file(image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> without = withSectorsZeroed(image, c.zeroed);
    for (const std::size_t pointer : c.absentPointers) {
      std::fill_n(without.begin() + static_cast<std::ptrdiff_t>(pointer), 4, std::uint8_t{0});
    }
    const fixture::Run expected = plainReport(without);
    ASSERT_EQ(expected.err, "");
    const fixture::Run run = runFaulted(file.path(), c.settings);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == expected.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(DamagedDisc, UnreadableHeaderEndsTheRun) {
  const fixture::TempFile file(damagedDisc());
  const fixture::Run run = runFaulted(file.path(), {{"READ_FAULTS_SECTORS", "0"}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(withoutLineNumbers(run.err),
            "src/report/ifo_main.cpp/N: something went wrong when reading file.\n"
            "error initializing ifo.\n"
            "ifo-report: " +
                file.path() + ": Input/output error\n");
}

std::string backupNote(const std::string& path) {
  return "ifo-report: note: the backup " + path + " holds the same tables; try it\n";
}

// After the first read error of a run, one line names the backup copy beside the file.
TEST(DamagedDisc, BackupNoteAfterTheFirstReadError) {
  struct Case {
    const char* name;
    std::string file;
    std::string sibling;  // none when empty
    std::string sectors;
    std::string err;  // with BACKUP where the note goes
    int status = 0;
  };
  const std::string note = "BACKUP";
  const std::string named = "PATH";  // the file's own path
  const std::vector<Case> cases = {
      {"a title set and its backup, two runs of bad sectors", "VTS_01_0.IFO", "VTS_01_0.BUP",
       "4-5,8", unreadable(2, 4, 5) + note + unreadable(2, 8, 8)},
      {"no backup beside it", "VTS_01_0.IFO", "", "4-5,8",
       unreadable(2, 4, 5) + unreadable(2, 8, 8)},
      {"names in lower case", "vts_01_0.ifo", "vts_01_0.bup", "5", unreadable(2, 5, 5) + note},
      {"an extension in the other case", "VTS_01_0.IFO", "VTS_01_0.bup", "5",
       unreadable(2, 5, 5) + note},
      {"reporting the backup names the information file", "VTS_01_0.BUP", "VTS_01_0.IFO", "5",
       unreadable(2, 5, 5) + note},
      {"only a backup in a name of another case", "VTS_01_0.IFO", "vts_01_0.bup", "5",
       unreadable(2, 5, 5)},
      {"a first sector unreadable, then a bad sector", "VTS_01_0.IFO", "VTS_01_0.BUP", "1,5",
       "ifoReadLB: Input/output error\n" + note + unreadable(2, 5, 5)},
      {"the header unreadable", "VIDEO_TS.IFO", "VIDEO_TS.BUP", "0",
       "src/report/ifo_main.cpp/N: something went wrong when reading file.\n"
       "error initializing ifo.\nifo-report: " +
           named + ": Input/output error\n" + note,
       255},
      {"no read error: no note", "VTS_01_0.IFO", "VTS_01_0.BUP", "", ""},
  };
  const std::vector<std::uint8_t> image = damagedDisc();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::TempDirectory directory;
    const std::string path = directory.write(c.file, image);
    if (!c.sibling.empty()) {
      directory.write(c.sibling, image);
    }
    std::string expected = c.err;
    if (const std::size_t at = expected.find(note); at != std::string::npos) {
      expected.replace(at, note.size(), backupNote(directory.file(c.sibling)));
    }
    if (const std::size_t at = expected.find(named); at != std::string::npos) {
      expected.replace(at, named.size(), path);
    }
    const fixture::Run run = runFaulted(path, {{"READ_FAULTS_SECTORS", c.sectors}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(withoutLineNumbers(run.err), expected);
  }
}

}  // namespace
