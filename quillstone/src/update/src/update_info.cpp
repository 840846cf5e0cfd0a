/*
 * Writes an UpdateInfo as a JSON object whose keys keep the order of assignment; optional values
 * that are missing appear as null instead of being left out.
 */
#include "quillstone/update/update_info.h"

#include <nlohmann/json.hpp>

namespace quillstone::update {

nlohmann::ordered_json UpdateInfo::to_json() const {
  using json = nlohmann::ordered_json;
  json j = json::object();
  j["version"] = version;
  j["releaseDate"] = release_date;
  // Notes are wrapped in an object that names their format, not written as a bare string.
  if (release_notes) {
    json notes = json::object();
    notes["kind"] = "markdown";
    notes["value"] = *release_notes;
    j["releaseNotes"] = std::move(notes);
  } else {
    j["releaseNotes"] = nullptr;
  }
  j["releaseNotesUrl"] = release_notes_url ? json(*release_notes_url) : json(nullptr);
  j["downloadUrl"] = download_url;
  j["fileName"] = file_name;
  j["fileSize"] = file_size;
  j["checksum"] = checksum;
  return j;
}

} // namespace quillstone::update
