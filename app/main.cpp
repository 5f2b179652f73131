#include "TwinlistApp.h"
#include "WinMain.h"

// The one application object.
CTwinlistApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
