// Compiled as part of a layer by the layers_* tests: builds only in a layer
// that may use the output layer.
#include "output/report.h"

int main() { return ReportNotFound == nullptr; }
