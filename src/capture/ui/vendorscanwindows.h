#pragma once

// The AW500 and Epson scan paths over the main window and its review windows.
namespace vendorscanwindows {

// Installs the two paths in the scan run, each with the program's libraries.
void attachToScanRun();

}  // namespace vendorscanwindows
