/*
 * Builds a whole CHM file in memory from a list of named files. The files are sorted and checked
 * first; those marked compressed are joined into one stream and packed by LZX, the others stay as
 * they are, followed by the tables a reader needs to unpack the stream. Each file and folder
 * becomes a directory entry with its section, offset and length, and the sorted entries fill
 * fixed-size listing chunks with index chunks above them. The headers come last, once the size of
 * the directory is known, and are written in front of it.
 */
#include "support/ascii.h"
#include "quillstone/render/chm/itsf_archive.h"

#include "byte_order.h"
#include <algorithm>
#include <cstdint>
#include <set>

#include "quillstone/render/chm/lzx_encoder.h"

namespace quillstone::render::chm {
namespace {

using namespace bytes;

constexpr uint32_t kChunkSize = 0x1000;
constexpr uint32_t kListingHeader = 0x14;
constexpr uint32_t kIndexHeader = 0x08;
constexpr uint32_t kQuickrefDensity = 2;
// 1 + (1 << 2) = 5: every fifth entry of a chunk gets an offset in the quickref area.
constexpr uint32_t kQuickrefEvery = 1 + (1u << kQuickrefDensity);
constexpr uint32_t kLanguage = 0x409;
// These sizes must equal what the put calls for each header write, because the offsets stored in
// the file are computed from them.
constexpr uint32_t kItsfHeaderSize = 0x60;
constexpr uint32_t kSection0HeaderSize = 0x18;
constexpr uint32_t kItspHeaderSize = 0x54;
// Every directory entry must fit in a chunk with room to spare.
constexpr size_t kLongestName = 1024;

constexpr std::string_view kDataSpace = "::DataSpace/";
constexpr std::string_view kStorage = "::DataSpace/Storage/MSCompressed/";
constexpr std::string_view kLzxGuid = "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}";

// A GUID in its stored byte order: the first three fields little-endian.
void put_guid(std::string &out, uint32_t a, uint16_t b, uint16_t c, uint64_t d) {
  put_u32(out, a);
  put_u16(out, b);
  put_u16(out, c);
  // The last field goes out highest byte first, so its hexadecimal literal reads in stored order.
  for (int i = 7; i >= 0; --i)
    out.push_back(static_cast<char>((d >> (8 * i)) & 0xFF));
}
std::string utf16(std::string_view ascii) {
  std::string out;
  // Each byte becomes one 16-bit unit, which is right for ASCII only.
  for (char c : ascii)
    put_u16(out, static_cast<unsigned char>(c));
  return out;
}

struct Entry {
  std::string name;
  uint32_t section = 0;
  uint64_t offset = 0, length = 0;
};

// Chunks of one kind filled in order; every chunk ends with its quickref area.
class ChunkFiller {
public:
  ChunkFiller(uint32_t header) : header_(header) {}
  // Whether an entry of `size` bytes still fits in the current chunk.
  bool fits(size_t size) const {
    size_t entries = offsets_.size() + 1;
    // Room for the entry count and the offsets, counted with the new entry. It may reserve one
    // offset more than finish() writes: five entries reserve 4 bytes but need 2, six need all 4.
    size_t quickref = 2 + 2 * (entries / kQuickrefEvery);
    return header_ + used_ + size + quickref <= kChunkSize;
  }
  bool empty() const { return offsets_.empty(); }
  void add(const std::string &entry) {
    offsets_.push_back(static_cast<uint32_t>(used_));
    body_ += entry;
    used_ += entry.size();
  }
  // The chunk's bytes after its header, and its free-space field; the filler is empty after.
  std::pair<std::string, uint32_t> finish() {
    // Zero filling brings the header, the entries and this tail to exactly kChunkSize.
    std::string tail(kChunkSize - header_ - used_, '\0');
    size_t at = tail.size() - 2;
    set_u16(tail, at, static_cast<uint32_t>(offsets_.size()));
    // The offsets grow backwards from the count in the last two bytes, each measured from the
    // first entry.
    for (size_t i = kQuickrefEvery; i < offsets_.size(); i += kQuickrefEvery) {
      at -= 2;
      set_u16(tail, at, offsets_[i]);
    }
    // The free-space field covers the quickref area too, not only the unused bytes.
    uint32_t free = static_cast<uint32_t>(tail.size());
    std::string bytes = std::move(body_) + tail;
    body_.clear(), used_ = 0, offsets_.clear();
    return {std::move(bytes), free};
  }

private:
  uint32_t header_;
  std::string body_;
  size_t used_ = 0;
  std::vector<uint32_t> offsets_;
};

struct Directory {
  std::string bytes; // the ITSP header and the chunks
};

std::string listing_entry(const Entry &e) {
  std::string out;
  put_encint(out, e.name.size());
  out += e.name;
  put_encint(out, e.section);
  put_encint(out, e.offset);
  put_encint(out, e.length);
  return out;
}

// The listing chunks come first and are numbered from 0, so their neighbours are simply number - 1
// and number + 1. The entries must already be in directory_less order, since the index holds only
// the first name of each chunk.
std::string build_directory(const std::vector<Entry> &entries) {
  std::vector<std::string> chunks;
  std::vector<std::pair<std::string, uint32_t>> firsts; // first name, chunk number
  ChunkFiller filler(kListingHeader);
  std::string first_name;
  auto close_listing = [&](bool last) {
    auto [body, free] = filler.finish();
    uint32_t number = static_cast<uint32_t>(chunks.size());
    std::string chunk = "PMGL";
    put_u32(chunk, free);
    put_u32(chunk, 0);
    put_u32(chunk, number == 0 ? 0xFFFFFFFFu : number - 1);
    put_u32(chunk, last ? 0xFFFFFFFFu : number + 1);
    chunks.push_back(chunk + body);
    firsts.emplace_back(first_name, number);
  };
  for (const Entry &e : entries) {
    std::string bytes = listing_entry(e);
    // An empty chunk has room for the longest permitted name, so this never closes a chunk without
    // entries, and the entry fits in the fresh one.
    if (!filler.fits(bytes.size()))
      close_listing(false);
    if (filler.empty())
      first_name = e.name;
    filler.add(bytes);
  }
  close_listing(true);
  uint32_t last_listing = static_cast<uint32_t>(chunks.size() - 1);

  int32_t root = -1;
  uint32_t depth = 1;
  std::vector<std::pair<std::string, uint32_t>> level = firsts;
  // Each round indexes the chunks of the level below. Several of the longest names fit in one
  // chunk, so a level is shorter than the one under it and the loop ends at a single root.
  while (level.size() > 1) {
    ++depth;
    ChunkFiller index(kIndexHeader);
    std::vector<std::pair<std::string, uint32_t>> up;
    std::string first;
    auto close_index = [&] {
      auto [body, free] = index.finish();
      std::string chunk = "PMGI";
      put_u32(chunk, free);
      // The number is taken before the chunk is appended, so it is the chunk's own position.
      up.emplace_back(first, static_cast<uint32_t>(chunks.size()));
      chunks.push_back(chunk + body);
    };
    for (const auto &[name, number] : level) {
      std::string bytes;
      put_encint(bytes, name.size());
      bytes += name;
      put_encint(bytes, number);
      if (!index.fits(bytes.size()))
        close_index();
      if (index.empty())
        first = name;
      index.add(bytes);
    }
    close_index();
    level = std::move(up);
  }
  // With a single listing chunk there is no index: the depth stays 1 and the root is stored as
  // 0xFFFFFFFF. Three listing chunks 0 to 2 under one index chunk give depth 2 and root 3.
  if (depth > 1)
    root = static_cast<int32_t>(level.front().second);

  std::string out = "ITSP";
  put_u32(out, 1);
  put_u32(out, kItspHeaderSize);
  put_u32(out, 0x0A);
  put_u32(out, kChunkSize);
  put_u32(out, kQuickrefDensity);
  put_u32(out, depth);
  put_u32(out, static_cast<uint32_t>(root));
  put_u32(out, 0);
  put_u32(out, last_listing);
  put_u32(out, 0xFFFFFFFFu);
  put_u32(out, static_cast<uint32_t>(chunks.size()));
  put_u32(out, kLanguage);
  put_guid(out, 0x5D02926A, 0x212E, 0x11D0, 0x9DF900A0C922E6ECull);
  put_u32(out, kItspHeaderSize);
  put_u32(out, 0xFFFFFFFFu);
  put_u32(out, 0xFFFFFFFFu);
  put_u32(out, 0xFFFFFFFFu);
  for (const std::string &c : chunks)
    out += c;
  return out;
}

std::string name_list() {
  std::string out;
  put_u16(out, 0); // its length in 16-bit words, set below
  put_u16(out, 2);
  for (std::string_view name :
       {std::string_view("Uncompressed"), std::string_view("MSCompressed")}) {
    // The length counts 16-bit units without the closing zero.
    put_u16(out, static_cast<uint32_t>(name.size()));
    out += utf16(name);
    put_u16(out, 0);
  }
  set_u16(out, 0, static_cast<uint32_t>(out.size() / 2));
  return out;
}

std::string control_data() {
  std::string out;
  put_u32(out, 6);
  out += "LZXC";
  put_u32(out, 2);                              // version: sizes in 32 KiB units
  put_u32(out, kLzxFramesPerReset);             // reset interval
  put_u32(out, kLzxWindowSize / kLzxFrameSize); // window size
  put_u32(out, 1);                              // windows per reset
  put_u32(out, 0);
  return out;
}

// Lets a reader start at any frame: the compressed offset of each one, then the end of the data.
// The count in the header includes that extra entry.
std::string reset_table(const LzxStream &s) {
  std::string out;
  put_u32(out, 2);
  put_u32(out, static_cast<uint32_t>(s.frame_offsets.size() + 1));
  put_u32(out, 8);
  put_u32(out, 0x28);
  put_u64(out, s.uncompressed);
  put_u64(out, s.data.size());
  put_u64(out, kLzxFrameSize);
  for (uint64_t o : s.frame_offsets)
    put_u64(out, o);
  put_u64(out, s.data.size()); // and where the frame after the last would start
  return out;
}

} // namespace

// Folds ASCII letters only; other bytes compare by their unsigned value. Sorting, the folder set
// and the duplicate check share this one order.
bool directory_less(const std::string &a, const std::string &b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(kestrine::ascii_lower(x)) <
           static_cast<unsigned char>(kestrine::ascii_lower(y));
  });
}

kestrine::Result<std::string> build_itsf_archive(std::vector<ArchiveFile> files, unsigned threads) {
  std::sort(files.begin(), files.end(), [](const ArchiveFile &a, const ArchiveFile &b) {
    return directory_less(a.name, b.name);
  });
  for (const ArchiveFile &f : files)
    if (f.name.size() > kLongestName)
      return kestrine::fail("The help file cannot hold a name of more than {} bytes: {}...",
                            kLongestName, f.name.substr(0, 60));
  // After sorting, names that differ only in case are neighbours, so comparing adjacent pairs
  // finds them.
  for (size_t i = 1; i < files.size(); ++i)
    if (!directory_less(files[i - 1].name, files[i].name))
      return kestrine::fail("The help file cannot hold both {} and {}: its names ignore case",
                            files[i - 1].name, files[i].name);

  std::vector<Entry> entries;
  std::set<std::string, decltype(&directory_less)> folders(&directory_less);
  folders.insert("/");
  std::string stream;
  size_t stream_size = 0;
  for (const ArchiveFile &f : files)
    stream_size += f.compressed ? f.bytes.size() : 0;
  stream.reserve(stream_size);
  for (const ArchiveFile &f : files) {
    // "/api/v1/A.html" adds "/api/" and "/api/v1/". The set ignores case, so folders spelled in
    // two ways give one entry, with the spelling met first.
    if (f.name.starts_with("/"))
      for (size_t slash = f.name.find('/', 1); slash != std::string::npos;
           slash = f.name.find('/', slash + 1))
        folders.insert(f.name.substr(0, slash + 1));
    if (!f.compressed)
      continue;
    // In section 1 the offset counts within the uncompressed stream, not within the file.
    entries.push_back(Entry{f.name, 1, stream.size(), f.bytes.size()});
    stream += f.bytes;
  }
  LzxStream lzx = lzx_compress(stream, threads);
  // The uncompressed copy is no longer needed and is dropped before the archive is put together.
  stream.clear();
  stream.shrink_to_fit();

  std::vector<ArchiveFile> plain;
  for (ArchiveFile &f : files)
    if (!f.compressed)
      plain.push_back(std::move(f));
  files.clear();
  plain.push_back({std::string(kDataSpace) + "NameList", name_list(), false});
  plain.push_back({std::string(kStorage) + "ControlData", control_data(), false});
  std::string span;
  put_u64(span, lzx.uncompressed);
  plain.push_back({std::string(kStorage) + "SpanInfo", span, false});
  // The list holds the transform's identifier in UTF-16; its stored length is 0x26 bytes.
  plain.push_back(
      {std::string(kStorage) + "Transform/List", utf16(kLzxGuid).substr(0, 0x26), false});
  // This must precede the move of lzx.data below, because the table stores its size.
  plain.push_back(
      {std::string(kStorage) + "Transform/" + std::string(kLzxGuid) + "/InstanceData/ResetTable",
       reset_table(lzx), false});
  plain.push_back({std::string(kStorage) + "Content", std::move(lzx.data), false});
  uint64_t at = 0;
  for (const ArchiveFile &f : plain) {
    // Section 0 offsets follow the order of `plain`; the last loop of this function must write the
    // bytes in the same order.
    entries.push_back(Entry{f.name, 0, f.bytes.empty() ? 0 : at, f.bytes.size()});
    at += f.bytes.size();
  }
  for (const std::string &folder : folders) // no file's name ends with "/"
    entries.push_back(Entry{folder, 0, 0, 0});
  // The compressed files, plain files and folders were added as separate groups, so the directory
  // order has to be made again.
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return directory_less(a.name, b.name); });

  std::string directory = build_directory(entries);
  uint64_t content_at = kItsfHeaderSize + kSection0HeaderSize + directory.size();
  uint64_t total = content_at + at;

  std::string out;
  out.reserve(total);
  out += "ITSF";
  put_u32(out, 3);
  put_u32(out, kItsfHeaderSize);
  put_u32(out, 1);
  put_u32(out, 0); // time stamp: none, so that equal sites give equal files
  put_u32(out, kLanguage);
  put_guid(out, 0x7C01FD10, 0x7BAA, 0x11D0, 0x9E0C00A0C922E6ECull);
  put_guid(out, 0x7C01FD11, 0x7BAA, 0x11D0, 0x9E0C00A0C922E6ECull);
  put_u64(out, kItsfHeaderSize);
  put_u64(out, kSection0HeaderSize);
  put_u64(out, kItsfHeaderSize + kSection0HeaderSize);
  put_u64(out, directory.size());
  put_u64(out, content_at);
  put_u32(out, 0x01FE);
  put_u32(out, 0);
  put_u64(out, total);
  put_u32(out, 0);
  put_u32(out, 0);
  out += directory;
  for (const ArchiveFile &f : plain)
    out += f.bytes;
  return out;
}

} // namespace quillstone::render::chm
