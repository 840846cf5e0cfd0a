/*
 * Reads the update service's JSON into UpdateResponse and SignedUpdate values, stopping at the
 * first error. parse_body limits the size and depth and yields a node tree, which the read_
 * functions walk with a FieldSet per object. A signed update is one flat object:
 * read_signed_update takes the signature and passes the other members to read_release, which takes
 * its own and leaves the remainder to read_file. Signatures are carried along here, not checked;
 * that is done by SignedUpdate::verify.
 */
#include "quillstone/update/update_response.h"

#include <fmt/format.h>

#include "json_node.h"
#include "record_reader.h"

namespace quillstone::update {
namespace {

using detail::FieldSet;
using detail::invalid_type;
using detail::JsonNode;
using Members = std::vector<detail::JsonMember>;

kestrine::Result<quillstone::Version> read_version(const JsonNode &node) {
  QS_UPDATE_TRY(text, detail::read_string(node));
  auto v = quillstone::Version::parse(text);
  // Version errors have a type of their own, so they are turned into text before they can be
  // returned as a kestrine error.
  if (!v)
    return kestrine::fail("{}", quillstone::message(v.error()));
  return *v;
}

kestrine::Result<datetime::CalendarDate> read_date(const JsonNode &node) {
  QS_UPDATE_TRY(text, detail::read_string(node));
  auto date = datetime::CalendarDate::parse(text);
  // The date reader quotes the text whole; quote a safe cut of it instead.
  if (!date)
    return kestrine::fail("invalid date `{}`, expected YYYY-MM-DD", detail::quoted_cut(text));
  return *date;
}

kestrine::Result<whatwg_url::Url> read_url(const JsonNode &node) {
  QS_UPDATE_TRY(text, detail::read_string(node));
  auto url = whatwg_url::Url::parse(text);
  if (!url)
    return kestrine::fail("{}", whatwg_url::message(url.error()));
  return std::move(*url);
}

kestrine::Result<Sha256Hash> read_checksum(const JsonNode &node) {
  QS_UPDATE_TRY(text, detail::read_string(node));
  return Sha256Hash::parse(text);
}

kestrine::Result<Compatibility> read_compatibility(const JsonNode &node) {
  // read_release filters out null before calling this, so a null `compatibility` means no value
  // and does not end up as a type error.
  if (node.kind != JsonNode::Kind::Object)
    return invalid_type(node, "struct Compatibility");
  Compatibility out;
  FieldSet fields{"delphi"};
  for (const auto &[name, value] : node.members) {
    QS_UPDATE_TRY(index, fields.take(name));
    // Unknown members are skipped, and a null `delphi` counts as missing. An empty array is
    // different: it sets an empty list, which signed_text then writes out.
    if (index != 0 || value.kind == JsonNode::Kind::Null)
      continue;
    if (value.kind != JsonNode::Kind::Array)
      return invalid_type(value, "a sequence");
    std::vector<std::string> list;
    // One item that is not a string fails the whole list; nothing is dropped silently, since the
    // list is part of the signed text.
    for (const JsonNode &item : value.items) {
      QS_UPDATE_TRY(text, detail::read_string(item));
      list.push_back(text);
    }
    out.delphi = std::move(list);
  }
  return out;
}

kestrine::Result<UpdateFile> read_file(const Members &members) {
  // These enumerators are positions in the FieldSet below, so the two lists must stay in the same
  // order.
  enum { kPlatform, kDownloadUrl, kFileName, kFileSize, kChecksum };
  FieldSet fields{"platform", "download_url", "file_name", "file_size", "checksum"};
  UpdateFile out;
  for (const auto &[name, value] : members) {
    QS_UPDATE_TRY(index, fields.take(name));
    switch (index) {
    case kPlatform: {
      // read_variant gives the position of the matching text, which is cast straight to the enum.
      // The order of the texts must therefore follow the numeric values of UpdatePlatform.
      QS_UPDATE_TRY(v, detail::read_variant(value, {"win-x64", "win-arm64"}));
      out.platform = static_cast<UpdatePlatform>(v);
      break;
    }
    case kDownloadUrl: {
      QS_UPDATE_TRY(v, read_url(value));
      out.download_url = std::move(v);
      break;
    }
    case kFileName: {
      QS_UPDATE_TRY(v, detail::read_string(value));
      out.file_name = std::move(v);
      break;
    }
    case kFileSize: {
      QS_UPDATE_TRY(v, detail::read_u64(value));
      out.file_size = v;
      break;
    }
    case kChecksum: {
      QS_UPDATE_TRY(v, read_checksum(value));
      out.checksum = v;
      break;
    }
    // Last reader in the chain: a name that neither the signature, the release nor the file claims
    // ends here and is ignored.
    default: break;
    }
  }
  // UpdateFile starts with default values, so without this test a missing member would pass as an
  // empty name or a default size.
  if (auto ok = fields.require({kPlatform, kDownloadUrl, kFileName, kFileSize, kChecksum}); !ok)
    return std::unexpected(ok.error());
  return out;
}

kestrine::Result<UpdateRelease> read_release(const Members &members) {
  enum { kAppId, kVersion, kReleaseDate, kNotes, kNotesUrl, kCompatibility, kMandatory };
  FieldSet fields{"app_id",        "version",  "release_date", "release_notes", "release_notes_url",
                  "compatibility", "mandatory"};
  UpdateRelease out;
  // Collects the members that are not release fields, for read_file. They cannot be rejected as
  // unknown here, because the file's fields sit in the same object.
  Members rest;
  for (const auto &member : members) {
    const auto &[name, value] = member;
    QS_UPDATE_TRY(index, fields.take(name));
    // A negative index means that the name is not in the FieldSet.
    if (index < 0) {
      rest.push_back(member);
      continue;
    }
    // Only the optional fields look at this: for them null is the same as leaving the member out.
    // For the required ones null goes on to the reader like any other value.
    bool null = value.kind == JsonNode::Kind::Null;
    switch (index) {
    case kAppId: {
      QS_UPDATE_TRY(v, detail::read_string(value));
      out.app_id = compact_text::CompactText(v);
      break;
    }
    case kVersion: {
      QS_UPDATE_TRY(v, read_version(value));
      out.version = v;
      break;
    }
    case kReleaseDate: {
      QS_UPDATE_TRY(v, read_date(value));
      out.release_date = v;
      break;
    }
    case kNotes:
      if (!null) {
        QS_UPDATE_TRY(v, detail::read_string(value));
        out.release_notes = std::move(v);
      }
      break;
    case kNotesUrl:
      if (!null) {
        QS_UPDATE_TRY(v, read_url(value));
        out.release_notes_url = std::move(v);
      }
      break;
    case kCompatibility:
      if (!null) {
        QS_UPDATE_TRY(v, read_compatibility(value));
        out.compatibility = std::move(v);
      }
      break;
    case kMandatory:
      if (!null) {
        QS_UPDATE_TRY(v, detail::read_bool(value));
        out.mandatory = v;
      }
      break;
    default: break;
    }
  }
  // `mandatory`, the notes, their URL and `compatibility` may be missing. This test runs before
  // read_file, so a missing release field is reported ahead of a missing file field.
  if (auto ok = fields.require({kAppId, kVersion, kReleaseDate}); !ok)
    return std::unexpected(ok.error());
  QS_UPDATE_TRY(file, read_file(rest));
  out.file = std::move(file);
  return out;
}

kestrine::Result<SignedUpdate> read_signed_update(const JsonNode &node) {
  if (node.kind != JsonNode::Kind::Object)
    return invalid_type(node, "struct SignedUpdate");
  FieldSet fields{"signature"};
  SignedUpdate out;
  Members rest;
  for (const auto &member : node.members) {
    QS_UPDATE_TRY(index, fields.take(member.name));
    // The signature is the only listed field, so index 0 is the signature and all other members
    // move on to the release.
    if (index == 0) {
      QS_UPDATE_TRY(v, detail::read_string(member.value));
      out.signature = std::move(v);
    } else {
      rest.push_back(member);
    }
  }
  if (auto ok = fields.require({0}); !ok)
    return std::unexpected(ok.error());
  QS_UPDATE_TRY(release, read_release(rest));
  out.release = std::move(release);
  return out;
}

kestrine::Result<JsonNode> parse_body(std::string_view body) {
  // The size is tested before parsing, so an oversized body costs no parsing work. The depth limit
  // handed to the parser bounds the nesting.
  if (body.size() > kMaxUpdateResponseBytes)
    return kestrine::fail("update response of {} bytes is larger than {} bytes", body.size(),
                          kMaxUpdateResponseBytes);
  return detail::parse_json_nodes(body, kMaxUpdateJsonDepth);
}

} // namespace

kestrine::Result<SignedUpdate> SignedUpdate::from_json(std::string_view text) {
  QS_UPDATE_TRY(root, parse_body(text));
  return read_signed_update(root);
}

kestrine::Result<UpdateResponse> UpdateResponse::from_json(std::string_view body) {
  QS_UPDATE_TRY(root, parse_body(body));
  if (root.kind != JsonNode::Kind::Object)
    return invalid_type(root, "struct UpdateResponse");
  // As in the readers above, the enumerators must match the order of the FieldSet names.
  enum { kAppId, kChannel, kCurrentVersion, kStatus, kMinor, kMajor };
  FieldSet fields{"app_id", "channel", "current_version", "status", "minor_update", "major_update"};
  UpdateResponse out;
  for (const auto &[name, value] : root.members) {
    QS_UPDATE_TRY(index, fields.take(name));
    switch (index) {
    case kAppId: {
      QS_UPDATE_TRY(v, detail::read_string(value));
      out.app_id = compact_text::CompactText(v);
      break;
    }
    case kChannel: {
      // The position becomes the UpdateChannel value, and `status` below works the same way;
      // reordering either list would silently swap the meanings.
      QS_UPDATE_TRY(v, detail::read_variant(value, {"stable", "tessaly"}));
      out.channel = static_cast<UpdateChannel>(v);
      break;
    }
    case kCurrentVersion: {
      QS_UPDATE_TRY(v, read_version(value));
      out.current_version = v;
      break;
    }
    case kStatus: {
      QS_UPDATE_TRY(v, detail::read_variant(value, {"up-to-date", "available"}));
      out.status = static_cast<UpdateStatus>(v);
      break;
    }
    case kMinor:
    case kMajor:
      // Null leaves the update unset, just as a missing member does. Both kinds share one reader,
      // and the index then chooses which of the two is filled.
      if (value.kind != JsonNode::Kind::Null) {
        QS_UPDATE_TRY(v, read_signed_update(value));
        (index == kMinor ? out.minor_update : out.major_update) = std::move(v);
      }
      break;
    default: break;
    }
  }
  // Neither update is required, so a response that offers nothing is still valid.
  if (auto ok = fields.require({kAppId, kChannel, kCurrentVersion, kStatus}); !ok)
    return std::unexpected(ok.error());
  return out;
}

} // namespace quillstone::update
