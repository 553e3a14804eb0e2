/*
 * Turns the search's outcome into the plain command's console output and exit status: the result
 * script of the first match, or a message that there is none or too few.
 */
#include "output/report.h"

#include <string>

#include "host/console.h"
#include "output/result_script.h"
#include "search/search_driver.h"
#include "search/search_state.h"

int ReportFirstMatch() {
  if (FindNextMatch()) return EmitResult();
  return ReportNotFound();
}

int ReportNotFound() {
  // A non-empty current drive means a drive progress line is open; ending it first puts the
  // message on a line of its own.
  if (search.currentDrive[0] != '\0') host::ConsoleWrite("\n\r");
  host::ConsoleWrite("Sorry, similar directory names not found.\n\r");
  // An option typed after the fragments was searched for as one.
  if (search.fragmentLikeAnOption)
    host::ConsoleWrite("Options go before the fragments; vtrail --help lists them.\n\r");
  return 1;
}

int ReportTooFewMatches(uint64_t found, uint64_t wanted) {
  if (found == 0) return ReportNotFound();
  if (search.currentDrive[0] != '\0') host::ConsoleWrite("\n\r");
  // With found 1 and wanted 3: "Only 1 directory matches; there is no match 3."
  const std::string text = "Only " + std::to_string(found) +
                           (found == 1 ? " directory matches" : " directories match") +
                           "; there is no match " + std::to_string(wanted) + ".\n\r";
  host::ConsoleWrite(text.c_str());
  return 1;
}
