// The Windows backend of delivery.h: the account and computer names and the
// local time; running a mail program is not offered on Windows.
#include <windows.h>

#include <array>
#include <ctime>

#include "platform/delivery.h"

namespace yestral::platform {

std::optional<std::string> LoginName() {
  std::array<char, 257> name{};
  DWORD size = static_cast<DWORD>(name.size());
  if (GetUserNameA(name.data(), &size) == 0 || name[0] == '\0') return std::nullopt;
  return std::string(name.data());
}

std::optional<std::string> HostName() {
  std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
  DWORD size = static_cast<DWORD>(name.size());
  if (GetComputerNameA(name.data(), &size) == 0 || name[0] == '\0') return std::nullopt;
  return std::string(name.data());
}

std::optional<LocalTime> LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
  if (now == static_cast<std::time_t>(-1) || localtime_s(&local, &now) != 0 || gmtime_s(&utc, &now) != 0) {
    return std::nullopt;
  }
  // The UTC fields read as local time fall behind now by the zone's offset.
  utc.tm_isdst = local.tm_isdst;
  const std::time_t utc_as_local = std::mktime(&utc);
  const int offset = utc_as_local == static_cast<std::time_t>(-1) ? 0 : static_cast<int>((now - utc_as_local) / 60);
  return LocalTime{.day = {.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday},
                   .hour = local.tm_hour,
                   .minute = local.tm_min,
                   .second = local.tm_sec,
                   .utc_offset_minutes = offset};
}

ProgramOutcome RunProgram(const std::string& /*program*/, const std::vector<std::string>& /*arguments*/,
                          std::string_view /*input*/) {
  return {.started = false,
          .exit_status = std::nullopt,
          .signal = std::nullopt,
          .failure = "running a mail or notice program is not supported on Windows"};
}

}  // namespace yestral::platform
