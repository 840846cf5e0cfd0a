// An output layer that keeps the list of the files put in place through it, so that the
// build knows what it wrote below the output folder without looking at the folder (which
// may hold files of earlier builds and of the user).
//
//   DiskFs disk("/work/docs/Output/Html");
//   ListingFs fs(disk);
//   fs.write("api\\A.html", page);   // written by `disk`, listed as "api/A.html"
//   fs.write("../x.html", page);     // fails as `disk` fails it, not listed
//   fs.files() -> {"api/A.html"}
//
// Only a `write` or `copy` that succeeded is listed, under its path relative to the root
// with its components joined by "/" ("." and empty ones dropped). A dry run's layer lists
// what it would have written. Calls may come from several threads at once.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "support/error.h"
#include "quillstone/docgen/output_fs.h"

namespace quillstone::docgen {

class ListingFs final : public OutputFs {
public:
  /// Passes every call on to `inner`, which must outlive it.
  explicit ListingFs(const OutputFs &inner) : inner_(inner) {}
  const std::string &root() const override { return inner_.root(); }
  kestrine::Result<void> create_dir_all(std::string_view path) const override;
  kestrine::Result<void> copy(std::string_view from, std::string_view to) const override;
  kestrine::Result<void> write(std::string_view path, std::string_view bytes) const override;
  std::optional<kestrine::Error> storage_failure() const override {
    return inner_.storage_failure();
  }

  /// The files written or copied so far, each once, in byte order.
  std::vector<std::string> files() const;

private:
  void list(std::string_view path) const;

  const OutputFs &inner_;
  mutable std::mutex mutex_; // guards `files_`
  mutable absl::flat_hash_set<std::string> files_;
};

} // namespace quillstone::docgen
