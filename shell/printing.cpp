// Printing the report of the page in front.
#include "Mainform.h"

void TApp::PrintText(QString) {}
