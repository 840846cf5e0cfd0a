/*
 * Downloads an installer and gives it its final name only once its size and SHA-256 match the
 * UpdateInfo, and checks an installer already on disk against the same two values. download_update
 * writes to a temporary file beside the target through a sink that limits, saves and hashes each
 * block as it arrives; after that come the sync, the checks and the rename, in that order.
 * verify_update_file reads an existing file in chunks instead, and both paths end in check_size
 * and check_digest. Fd and CreatedFile tie the descriptor and the temporary file to scope, so
 * early returns need no clean-up of their own.
 */
#include "quillstone/update/update_download.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "codec/hex.h"
#include "crypto/sha256.h"
#include "https_client/https_client.h"
#include "support/log.h"
#include "support/write_all.h"

namespace quillstone::update {

using kestrine::Error;
using kestrine::Result;

namespace {

/// How many bytes of an installer are read at a time for hashing.
constexpr size_t kReadChunkBytes = 1 << 16;

// Takes the code as an argument so that it serves both errno and the code write_all returns; on
// Linux, 2 gives "No such file or directory (os error 2)".
Error os_error(int code) { return Error::format("{} (os error {})", std::strerror(code), code); }

/// Closes a descriptor when it goes.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

private:
  int fd_;
};

/// Removes the file this download created when it goes, unless `keep` was called.
class CreatedFile {
public:
  explicit CreatedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~CreatedFile() {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }
  CreatedFile(const CreatedFile &) = delete;
  CreatedFile &operator=(const CreatedFile &) = delete;
  void keep() { path_.clear(); }

private:
  std::filesystem::path path_;
};

Result<void> check_size(uint64_t expected, uint64_t got) {
  if (expected != got)
    return kestrine::fail("Download file size mismatch: expected {}, got {}", expected, got);
  return {};
}

// Steps shared by a file on disk and a download hashed on its way: the decoded checksum
// must be 32 bytes equal to the digest.
Result<void> check_digest(const crypto::Sha256Digest &digest, const std::filesystem::path &path,
                          const UpdateInfo &update) {
  auto expected = codec::decode_hex(update.checksum);
  if (!expected)
    return std::unexpected(Error::format("Failed to decode checksum `{}`", update.checksum)
                               .caused_by(expected.error()));
  // The sizes are compared first because std::equal reads as many digest bytes as the checksum
  // has; a 40-byte checksum would run past the end of the 32-byte digest.
  if (expected->size() != digest.size() ||
      !std::equal(expected->begin(), expected->end(), digest.begin()))
    return kestrine::fail("Downloaded file checksum mismatch");
  kestrine::log::event(kestrine::Level::Debug, kUpdateLogTarget, "Verified checksum of the file",
                       {{"path", path.string()}, {"checksum", update.checksum}});
  return {};
}

Result<void> write_bytes(int fd, std::span<const uint8_t> bytes) {
  if (int code =
          kestrine::write_all(fd, {reinterpret_cast<const char *>(bytes.data()), bytes.size()});
      code != 0)
    return std::unexpected(os_error(code));
  return {};
}

} // namespace

std::filesystem::path temporary_download_path(const std::filesystem::path &installer) {
  std::filesystem::path temp = installer;
  // Only the last extension is replaced, so `setup.exe` and `setup.msi` in one directory share a
  // temporary file and must not be downloaded at the same time.
  temp.replace_extension(kTemporaryExtension);
  return temp;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  // The length 4 is spelled out because the set ends in a NUL character, at which a string_view
  // built from the bare literal would stop. `setup.exe` passes, while `a/b`, `a\b` and `C:x` do
  // not.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Result<void> verify_update_file(const std::filesystem::path &path, const UpdateInfo &update) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  // The size and type come from the open descriptor, not from the path, so they describe the same
  // file that is hashed below even if the name is replaced meanwhile.
  if (!fd || ::fstat(fd.get(), &st) != 0)
    return std::unexpected(Error::format("Failed to read metadata of file `{}`", path.string())
                               .caused_by(os_error(errno)));
  if (!S_ISREG(st.st_mode))
    return std::unexpected(Error::format("Failed to read metadata of file `{}`", path.string())
                               .caused_by(Error("not a regular file")));
  // A wrong size is reported here without reading the whole file.
  if (auto r = check_size(update.file_size, static_cast<uint64_t>(st.st_size)); !r)
    return r;

  crypto::Sha256 hash;
  std::vector<uint8_t> buffer(kReadChunkBytes);
  while (true) {
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    // A signal that interrupts the read before it delivers data is no failure; the same read is
    // tried again.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return std::unexpected(
          Error::format("Failed to read file `{}`", path.string()).caused_by(os_error(errno)));
    if (n == 0)
      break;
    hash.update(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
  }
  return check_digest(hash.finish(), path, update);
}

Result<void> download_update(const std::filesystem::path &installer, const UpdateInfo &update,
                             const DownloadOptions &options) {
  auto temp = temporary_download_path(installer);
  ::unlink(temp.c_str()); // a left-over of an earlier failure; removes a link, never its target
  // O_EXCL insists on creating the file, so a name that reappears after the unlink is an error and
  // is never written through.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  // This return comes before CreatedFile exists, so a file that somebody else put at that name is
  // not removed.
  if (!fd)
    return std::unexpected(os_error(errno));
  CreatedFile created(temp); // every failure below removes the unverified bytes
  kestrine::log::debug(kUpdateLogTarget, "Download update from `{}` to `{}`", update.download_url,
                       temp.string());

  https_client::ClientOptions client_options;
  client_options.extra_ca_file = options.extra_ca_file;
  auto client = https_client::HttpsClient::create(std::move(client_options));
  if (!client)
    return std::unexpected(Error("Failed to download update").caused_by(client.error()));

  crypto::Sha256 hash;
  uint64_t received = 0;
  // Keeps the operating system's cause of a failed write. The sink returns only a general message
  // to the client, and the code after the request picks this up for the final error.
  std::optional<Error> save_error;
  https_client::BodySink sink = [&](std::span<const uint8_t> bytes) -> Result<void> {
    // `received` never exceeds file_size, so the subtraction cannot wrap. With file_size 10 and 8
    // bytes received, a block of 2 is accepted and a block of 3 is refused before any of it is
    // written.
    if (bytes.size() > update.file_size - received)
      return kestrine::fail("Download file size mismatch: expected {}, got more than {}",
                            update.file_size, update.file_size);
    if (auto w = write_bytes(fd.get(), bytes); !w) {
      save_error = std::move(w.error());
      return kestrine::fail("Failed to save update file");
    }
    hash.update(bytes);
    received += bytes.size();
    return {};
  };
  https_client::RequestOptions request;
  request.timeout = kDownloadTimeout;
  request.stop_requested = options.stop_requested;
  // The status is not looked at: an error page fails the size or checksum test below.
  auto status = client->get(update.download_url, sink, request);
  // Failures other than Body are reported as download errors. For Body, a stored write error takes
  // precedence, and anything else is passed on without a further wrapper.
  if (!status) {
    const auto &e = status.error();
    if (e.kind != https_client::FailureKind::Body)
      return std::unexpected(Error("Failed to download update").caused_by(e.to_error()));
    if (save_error)
      return std::unexpected(Error("Failed to save update file").caused_by(std::move(*save_error)));
    return std::unexpected(e.to_error());
  }
  // Syncing before the rename keeps the final name from being given to data that the disk has not
  // accepted yet.
  if (::fdatasync(fd.get()) != 0)
    return std::unexpected(Error("Failed to save update file").caused_by(os_error(errno)));
  // The sink has already refused a body that is too long, so this catches one that ended early,
  // such as 7 bytes of 10.
  if (auto r = check_size(update.file_size, received); !r)
    return r;
  if (auto r = check_digest(hash.finish(), temp, update); !r)
    return r;
  // Both names are in the same directory, so this is a plain rename, which on POSIX replaces an
  // existing installer in one step.
  if (std::rename(temp.c_str(), installer.c_str()) != 0)
    return std::unexpected(
        Error::format("Failed to rename update file to `{}`.", installer.string())
            .caused_by(os_error(errno)));
  // Without this the destructor would unlink the temporary name, which no longer belongs to this
  // file and may already be that of a later download.
  created.keep(); // it is the installer now
  return {};
}

Result<void> create_updates_dir(const std::filesystem::path &dir) {
  std::error_code ec;
  // A directory that already exists is not an error here, and the error_code overload reports
  // system failures through `ec` instead of throwing.
  std::filesystem::create_directories(dir, ec);
  if (ec)
    return std::unexpected(Error(ec.message()));
  return {};
}

Result<void> with_create_updates_dir_context(Result<void> created,
                                             const std::filesystem::path &dir) {
  if (created)
    return created;
  return std::unexpected(Error::format("Failed to create updates directory `{}`", dir.string())
                             .caused_by(created.error()));
}

} // namespace quillstone::update
