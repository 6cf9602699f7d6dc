// The browser's print dialog as the printer: always ready, and each job, its
// printer codes and all, handed to the page to lay out as the pages a
// printer would have printed.

#include <string>
#include <string_view>

#include "platform/printer_port.h"
#include "platform/web/page.h"

namespace quire {
namespace {

std::string Job;

}  // namespace

void OpenPrinterPort(const char* /*setting*/) {}

void ClosePrinterPort() {
  Job.clear();
}

uint8_t PrinterPortStatus() {
  return PrinterStatusReady;
}

bool BeginPrinterJob() {
  Job.clear();
  return true;
}

bool PrintBytes(std::string_view bytes) {
  Job.append(bytes);
  return true;
}

bool FlushPrinter() {
  return true;
}

// The print dialog never keeps the reader waiting: nothing to cancel.
bool PrinterJobCancelled() {
  return false;
}

bool EndPrinterJob() {
  PagePrint(Job);
  Job.clear();
  return true;
}

}  // namespace quire
