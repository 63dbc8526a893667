#include "main.hpp"

#include <fcntl.h>

#include "attributes.hpp"
#include "ifo_main.hpp"
#include "ifo_ptt.hpp"
#include "tables.hpp"

constexpr int FAILURE_STATUS = 255;  // exit(-1) as the shell sees it

void ifoReport(Output& out, const ifo_t& ifo) {
  const ByteView header = ifoHeader(ifo);
  ifoPrintVideo(out, header.sub(0x100));
  if (ifoIsVTS(ifo) == 0) {
    ifoPrintAudio(out, ifoDecodeAudio(out, header.sub(0x200)));
    ifoPrintSubpicture(out, ifoDecodeSubpicture(out, header.sub(0x250)));
    ifoPrintTimeMap(out, ifo);
    ifoPrintPTT(out, ifoReadPTT(out, &ifo));
  }
  if (ifoIsVMG(ifo) == 0) {
    ifoPrintTitleSearch(out, ifoSlot(ifo, SLOT_TITLE_INDEX));
  }
  ifoPrintPGCI(out, ifo);
  ifoPrintMenuPGCI(out, ifo);
  ifoPrintMenuCellAddr(out, ifo);
  ifoPrintMenuVobuMap(out, ifo);
  ifoPrintTitleCellAddr(out, ifo);
  ifoPrintTitleVobuMap(out, ifo);
}

int ifoDump(Output& out, int argc, const char* const argv[]) {
  if (argc < 2 || argv[1] == nullptr) {
    out.error<"usage: ifo-report FILE\n">();
    return FAILURE_STATUS;
  }
  const char* path = argv[1];
  // Read-only, never created; POSIX does no text translation. The descriptor stays
  // open until the process ends.
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    out.error<"error opening file %s.\n">(path);
    return FAILURE_STATUS;
  }
  std::unique_ptr<ifo_t> ifo = ifoInit(out, fd, 0, path);
  if (!ifo) {
    out.error<"error initializing ifo.\n">();
    return FAILURE_STATUS;
  }
  ifoReport(out, *ifo);
  ifoFree(std::move(ifo));
  out.flush();
  return 0;
}
