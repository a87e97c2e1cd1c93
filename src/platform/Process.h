#pragma once

namespace yoklama::platform {

// A write beyond the process's file size limit fails with its error instead of
// ending the process, so the failure is reported and the file cut back.
void reportFileSizeLimitAsError();

// A write to a pipe whose reader has gone fails with its error instead of
// ending the process.
void reportBrokenPipeAsError();

// Calls handler(signal number) when the operator or the system asks the process
// to end (interrupt, terminate, hang-up). The handler may only record the
// request; the work stops at its next safe point.
void onStopRequest(void (*handler)(int));

} // namespace yoklama::platform
