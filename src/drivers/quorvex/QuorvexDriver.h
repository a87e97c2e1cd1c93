#pragma once

namespace yoklama {
class CommandHost;

// Sequences of "Quorvex" terminals (the enrolment sequences live with the panel).
namespace quorvex {
void CollectRecords(CommandHost& host, int index);
void SetClock(CommandHost& host, int index);
void OpenDoor(CommandHost& host, int index);
void DeleteAdministrators(CommandHost& host, int index);
} // namespace quorvex

} // namespace yoklama
