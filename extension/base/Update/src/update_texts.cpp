/*
 * Builds the texts shown for an update check's answer and picks the update that is offered.
 */
#include "corvane/update/update_texts.h"

#include <fmt/format.h>

namespace corvane::update {

std::optional<TUpdateInfo> OfferedUpdate(const TUpdateCheckResponse &response) {
  // A minor update wins when the answer holds both; with neither, the result is empty, which
  // callers take as up to date.
  if (response.MinorUpdate)
    return response.MinorUpdate;
  return response.MajorUpdate;
}

std::string UpdateCaption(std::string_view app_name) { return fmt::format("{} Update", app_name); }

std::string UpdateAvailableMessage(const TUpdateCheckResponse &response) {
  auto update = OfferedUpdate(response);
  return fmt::format("{} {} is available, you have {}", response.AppName,
                     update ? update->Version : std::string(), response.CurrentVersion);
}

std::string UpToDateMessage(const TUpdateCheckResponse &response) {
  return fmt::format("{} (Version {}) is up to date.", response.AppName, response.CurrentVersion);
}

} // namespace corvane::update
