// What the picker's terminal is on every platform.
#include "host/terminal.h"

#include <cstdlib>
#include <cstring>

namespace host {

bool PickerColours() {
  const char* noColour = std::getenv("NO_COLOR");
  const char* type = std::getenv("TERM");
  if (noColour && noColour[0] != '\0') return false;
  return !type || std::strcmp(type, "dumb") != 0;
}

}  // namespace host
