// The run-time error numbers and their texts, in the style of the PC BASIC runtime: the one list
// that the file services, the printer ports and the retry dialog all use. Owns numbers and texts
// only; it shows nothing (the dialog is reports/runtime_error.h) and knows no file or device.
#pragma once

#include <string>

namespace shiplog::sys {

// The numbers the program names. 0 means no error. Every other number of the PC BASIC runtime
// still has its text in RuntimeErrorText.
enum RuntimeError : int {
  kErrNone = 0,
  kErrDeviceTimeout = 24,      // the printer did not answer in time (off line, no paper feed)
  kErrDeviceFault = 25,        // the printer reported a fault
  kErrOutOfPaper = 27,         // the printer is out of paper
  kErrBadFileNumber = 52,      // the file or port is not open
  kErrFileNotFound = 53,       // no file of that name
  kErrFileAlreadyOpen = 55,    // the port already has a job open
  kErrDeviceIo = 57,           // the read or write itself failed
  kErrDiskFull = 61,           // no room for the write
  kErrBadRecordNumber = 63,    // record 0 or below
  kErrBadFileName = 64,        // empty, a path, wild cards where none belong, a malformed port
  kErrTooManyFiles = 67,       // the process is out of file handles
  kErrDeviceUnavailable = 68,  // a well-formed port name that leads to no device
  kErrPermissionDenied = 70,   // the system refused the access
  kErrAdvancedFeature = 73,    // the service is not offered by this implementation
  kErrPathFileAccess = 75,     // a read-only file, a directory where a file was meant ...
  kErrPathNotFound = 76,       // no folder of that name
};

// The standard text of a run-time error number ("Device timeout", "File not found", ...);
// "Unprintable error" for a number that has none.
std::string RuntimeErrorText(int error);

}  // namespace shiplog::sys
