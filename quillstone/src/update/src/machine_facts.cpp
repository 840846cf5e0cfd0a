/*
 * Reads the machine id and the raw SMBIOS table that identify a machine. HostMachineFacts takes
 * both from files through read_small_file, which limits the size and refuses anything but a
 * regular file. read_machine_guid takes the id from a registry value instead.
 */
#include "quillstone/update/machine_facts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/unicode.h"

namespace quillstone::update {
namespace {

// Closes the descriptor on every way out of the reading function, errors included.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0)
      ::close(fd);
  }
};

/// Reads a regular file of at most `limit` bytes without blocking on anything else.
kestrine::Result<std::string> read_small_file(const std::string &path, size_t limit) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return kestrine::fail("cannot open `{}`: {}", path, std::strerror(errno));
  FdCloser closer{fd};
  struct stat st {};
  // The check is made on the open descriptor, so the file tested is the file read even if the path
  // is replaced meanwhile.
  if (::fstat(fd, &st) != 0)
    return kestrine::fail("cannot read `{}`: {}", path, std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return kestrine::fail("cannot read `{}`: not a regular file", path);
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR)
        continue;
      return kestrine::fail("cannot read `{}`: {}", path, std::strerror(errno));
    }
    if (n == 0)
      break;
    // The limit is applied to the bytes read, not to st_size, since pseudo files can report a size
    // of 0. A file of exactly `limit` bytes passes.
    if (out.size() + static_cast<size_t>(n) > limit)
      return kestrine::fail("cannot read `{}`: larger than {} bytes", path, limit);
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

constexpr std::string_view kCryptographyKey = "SOFTWARE\\Microsoft\\Cryptography";
constexpr std::string_view kMachineGuidValue = "MachineGuid";

} // namespace

kestrine::Result<std::string> read_machine_id_file(const std::string &path) {
  auto text = read_small_file(path, kMaxMachineIdBytes);
  if (!text)
    return std::unexpected(text.error());
  // Trimming drops the usual final line feed, which would otherwise become part of the id. A file
  // of only white space counts as empty.
  std::string_view id = kestrine::platform::trim_unicode_space(*text);
  if (id.empty())
    return kestrine::fail("machine id `{}` is empty", path);
  return std::string(id);
}

kestrine::Result<std::vector<uint8_t>> read_smbios_table_file(const std::string &path) {
  auto text = read_small_file(path, kMaxSmbiosTableBytes);
  if (!text)
    return std::unexpected(text.error());
  if (text->empty())
    return kestrine::fail("SMBIOS table `{}` is empty", path);
  // The table is binary, so its bytes are copied without trimming.
  return std::vector<uint8_t>(text->begin(), text->end());
}

kestrine::Result<std::string> read_machine_guid(const kestrine::platform::Registry &registry) {
  using namespace kestrine::platform;
  auto key = registry.open_key(RegRoot::LocalMachine, kCryptographyKey);
  if (!key)
    return std::unexpected(key.error());
  auto value = (*key)->query_value(kMachineGuidValue);
  if (!value)
    return std::unexpected(value.error());
  if (value->type != RegType::Sz && value->type != RegType::ExpandSz)
    return kestrine::fail("value `{}` of `{}` is {}, not a string", kMachineGuidValue,
                          (*key)->path(), reg_type_name(value->type));
  auto text = read_string_value(*value);
  if (!text)
    return std::unexpected(text.error());
  return std::string(trim_unicode_space(*text));
}

kestrine::Result<std::string> HostMachineFacts::machine_guid() const {
  return read_machine_id_file(machine_id_path_);
}

kestrine::Result<std::vector<uint8_t>> HostMachineFacts::smbios_table() const {
  return read_smbios_table_file(smbios_path_);
}

} // namespace quillstone::update
