#include "output/report.h"

#include "host/console.h"
#include "output/result_script.h"
#include "search/search_driver.h"
#include "search/search_state.h"

int ReportFirstMatch() {
  if (FindNextMatch()) return EmitResult();
  return ReportNotFound();
}

int ReportNotFound() {
  if (search.currentDrive[0] != '\0') host::ConsoleWrite("\n\r");
  host::ConsoleWrite("Sorry, similar directory names not found.\n\r");
  return 1;
}
