// The mesh cache's files: a header with the key, the mesh's grid, its tiles, and a
// checksum over all of it.
#include "platform/navigation/nav_cache.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace engine::nav_detail {

namespace fs = std::filesystem;

namespace {

// Bumped whenever the file layout changes.
constexpr uint32_t kFormatVersion = 1;
// Opens every cache file and is hashed into the key as well. It has no terminating zero, so sizeof
// gives exactly the eight bytes.
constexpr char kMagic[8] = {'T', 'N', 'K', 'N', 'A', 'V', 'M', '1'};
// A mission's mesh is a few hundred kilobytes; anything far beyond is not one of ours.
constexpr uint64_t kLargestFile = uint64_t{1} << 30;
// Every build of the game writes its own files: the folder keeps the newest this many.
constexpr size_t kFilesKept = 128;
// nav_cache_file names files with it and prune deletes only files that start with it, so anything
// else in the folder is left alone.
constexpr std::string_view kFilePrefix = "navmesh-";

// One word is added in each of the 64 rounds. Both block routines read this table, the SHA
// instructions four words at a time, so the order matters.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#if defined(__x86_64__)
// The processor's SHA instructions: several times the speed of the plain rounds below, over
// a mission's megabyte of ground.
bool has_sha_instructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // The SSE4.1 and SSSE3 bits are checked too, because the routine below blends, aligns and
  // shuffles with them. An unsupported leaf makes the call return 0, so an older processor answers
  // no.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}

// The attribute lets this one function use the instructions without building the whole file for
// them. Call it only after has_sha_instructions has said yes; elsewhere it would stop on an
// illegal instruction.
__attribute__((target("sha,sse4.1,ssse3"))) void sha_instruction_blocks(uint32_t h[8], const uint8_t* p,
                                                                        size_t blocks) {
  // Reverses the bytes inside each 32-bit word, since SHA-256 reads its message big-endian and x86
  // loads little-endian.
  const __m128i big_endian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // The instructions keep the state as ABEF and CDGH.
  __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
  __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
  __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
  s1 = _mm_blend_epi16(s1, tmp, 0xF0);
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i save0 = s0, save1 = s1;
    __m128i w[4];
    for (int g = 0; g < 16; ++g) {  // four rounds a step, the message schedule four words ahead
      __m128i m;
      if (g < 4) {
        m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), big_endian);
      } else {
        // w is a ring of four vectors. At g = 4, w[0] still holds words 0 to 3 and is replaced by
        // words 16 to 19; the alignr picks words 9 to 12, the ones seven back that the schedule
        // asks for.
        m = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
        m = _mm_add_epi32(m, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
        m = _mm_sha256msg2_epu32(m, w[(g + 3) & 3]);
      }
      w[g & 3] = m;
      __m128i k = _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      // Each instruction does two rounds with the low two words of k, so the shuffle brings the
      // upper two down for the second. The halves of the state swap roles in between.
      s1 = _mm_sha256rnds2_epu32(s1, s0, k);
      k = _mm_shuffle_epi32(k, 0x0E);
      s0 = _mm_sha256rnds2_epu32(s0, s1, k);
    }
    s0 = _mm_add_epi32(s0, save0);
    s1 = _mm_add_epi32(s1, save1);
  }
  // Undoes the regrouping from the start, so h is back in plain A to H order, as plain_block and
  // finish expect it.
  tmp = _mm_shuffle_epi32(s0, 0x1B);
  s1 = _mm_shuffle_epi32(s1, 0xB1);
  s0 = _mm_blend_epi16(tmp, s1, 0xF0);
  s1 = _mm_alignr_epi8(s1, tmp, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), s0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), s1);
}
#endif

// SHA-256 fed piece by piece: add compresses whole blocks straight from the caller's memory and
// keeps the rest in block_, finish pads and returns the digest. How the input is cut into pieces
// does not change the result. finish uses up the state, so one object serves one digest.
class Sha256 {
 public:
  explicit Sha256(bool plain_rounds = false) {
#if defined(__x86_64__)
    // The processor is asked once per run; every later object reuses the answer.
    static const bool instructions = has_sha_instructions();
    instructions_ = instructions && !plain_rounds;
#else
    (void)plain_rounds;
#endif
  }
  void add(const void* data, size_t n) {
    if (n == 0) return;  // an empty vector's data may be null, which memcpy may not see
    const auto* p = static_cast<const uint8_t*>(data);
    total_ += n;
    // A waiting part block is topped up first. With 60 bytes waiting and 100 added, 4 complete the
    // block, 64 are compressed in place and 32 wait for the next call.
    if (fill_ > 0) {
      const size_t take = std::min(n, sizeof block_ - fill_);
      std::memcpy(block_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      if (fill_ < sizeof block_) return;
      compress(block_, 1);
      fill_ = 0;
    }
    const size_t whole = n / sizeof block_;
    if (whole > 0) compress(p, whole);
    p += whole * sizeof block_;
    n -= whole * sizeof block_;
    std::memcpy(block_, p, n);
    fill_ = n;
  }
  template <class T>
  void add_value(const T& v) {
    // Hashes the object's bytes as they lie in memory, so T should have no padding, whose content
    // would make equal values hash differently.
    add(&v, sizeof v);
  }
  CacheKey finish() {
    // Taken before the padding, because add counts the padding bytes into total_ as well.
    const uint64_t bits = total_ * 8;
    const uint8_t one = 0x80, zero = 0;
    // A 0x80 byte, then zeros until 8 bytes of a block are left for the length. A 3-byte message
    // gets 52 zeros; with 60 bytes waiting, the padding fills that block and runs on to byte 56 of
    // the next.
    add(&one, 1);
    while (fill_ != 56) add(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the last block, so add compresses it and h_ is final when read below.
    add(len, 8);
    CacheKey out{};
    for (size_t i = 0; i < 8; ++i)
      for (size_t b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(h_[i] >> (24 - 8 * b));
    return out;
  }

 private:
  void compress(const uint8_t* p, size_t blocks) {
#if defined(__x86_64__)
    if (instructions_) return sha_instruction_blocks(h_, p, blocks);
#endif
    for (; blocks > 0; --blocks, p += 64) plain_block(p);
  }

  // The portable form of the same compression. It has to give exactly what the instructions give,
  // or one mesh would have different keys on different machines.
  void plain_block(const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t{p[i * 4]} << 24 | uint32_t{p[i * 4 + 1]} << 16 | uint32_t{p[i * 4 + 2]} << 8 |
             uint32_t{p[i * 4 + 3]};
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      // Unsigned addition wraps modulo 2^32, as the algorithm requires.
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                          kRound[i] + w[i];
      const uint32_t t2 =
          (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The state before the block is added back in, which chains each block to those before it.
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
  }

  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64]{};
  // Bytes waiting in block_; below 64 whenever add returns.
  size_t fill_ = 0;
  uint64_t total_ = 0;
  bool instructions_ = false;
};

// A file's checksum: catches a damaged byte anywhere (the key already says whose it is).
uint64_t checksum(const unsigned char* p, size_t n) {
  // The length goes into the start value, so inputs that differ only in length begin apart.
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // Copied out because p + i need not be aligned for a 64-bit read.
    std::memcpy(&w, p + i, 8);
    // The xor, the multiplication by an odd number and the shift-xor can each be undone, so two
    // different states never merge. One changed byte therefore gives a different sum.
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 29);
}

// The GNU build ids of the program and of the Recast and Detour libraries it loaded: the
// code that decides what the mesh is. Nothing when the program carries none: a new build
// could not be told from an old one, so there is no cache.
std::optional<std::string> code_identity() {
  struct Found {
    std::string ids;
    bool program_id = false;
  } found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        // The loader lists the main program under an empty name; libraries carry their path.
        const bool program = name.empty();
        if (!program && name.find("libRecast") == name.npos && name.find("libDetour") == name.npos) return 0;
        auto& f = *static_cast<Found*>(out);
        // Only the file name is kept, so a library moved to another folder has the same identity:
        // "/usr/lib/libDetour.so" gives "libDetour.so". Without a slash, npos + 1 is 0 and the
        // whole name stays.
        f.ids += program ? "program" : std::string(name.substr(name.rfind('/') + 1));
        f.ids += ':';
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
          const unsigned char* end = at + ph.p_memsz;
          while (static_cast<size_t>(end - at) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            // Name and description are each padded to 4 bytes: a length of 5 takes 8, a length of
            // 4 takes 4.
            const size_t name_len = (note.n_namesz + 3u) & ~3u, desc_len = (note.n_descsz + 3u) & ~3u;
            // A note that claims to reach past its segment ends the walk before anything beyond it
            // is read.
            if (static_cast<size_t>(end - at) < sizeof note + name_len + desc_len) break;
            const unsigned char* desc = at + sizeof note + name_len;
            // The name length of 4 counts the terminating zero of "GNU".
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(at + sizeof note, "GNU", 4) == 0) {
              f.ids.append(reinterpret_cast<const char*>(desc), note.n_descsz);
              // A library's id does not count here: without the program's own, the whole identity
              // is given up.
              f.program_id = f.program_id || program;
            }
            at = desc + desc_len;
          }
        }
        f.ids += ';';
        return 0;
      },
      &found);
  if (!found.program_id) return std::nullopt;
  return found.ids;
}

// Worked out on the first call and kept, as nav_cache_dir and nav_cache_key both ask for it.
const std::optional<std::string>& cached_code_identity() {
  static const std::optional<std::string> ids = code_identity();
  return ids;
}

std::string hex(const CacheKey& key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : key) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Fields as this machine lays them out: a file from a machine of the other byte order
// fails the format check.
void put_bytes(std::vector<unsigned char>& out, const void* p, size_t n) {
  const size_t at = out.size();
  out.resize(at + n);
  if (n > 0) std::memcpy(out.data() + at, p, n);
}
// v is taken by reference, so an array such as kMagic or p.orig is written whole and not as a
// pointer. T must be plain data, since its bytes are copied as they are.
template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
  put_bytes(out, &v, sizeof v);
}

// A cursor over bytes it does not own. `at` must not pass `end`, or the subtraction in get would
// wrap; a failed get leaves both the position and v as they were.
struct Reader {
  const std::vector<unsigned char>& bytes;
  size_t at = 0;
  size_t end;
  template <class T>
  bool get(T& v) {
    if (end - at < sizeof v) return false;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
};

// Oldest first, what is past the count kept: files an older build wrote, and temporary
// files a run that stopped mid-write left behind.
void prune(const fs::path& dir) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    // Temporary files pass this test too, as their names begin with the final file's name.
    if (e.path().filename().string().rfind(kFilePrefix, 0) != 0) continue;
    const fs::file_time_type when = e.last_write_time(ec);
    // A file that vanished meanwhile, perhaps removed by another run, is skipped.
    if (!ec) files.emplace_back(when, e.path());
  }
  if (files.size() <= kFilesKept) return;
  std::sort(files.begin(), files.end());
  // With 130 files, i takes 0 and 1, so the two oldest go. Errors are ignored: a file that stays
  // is tried again after a later write.
  for (size_t i = 0; i + kFilesKept < files.size(); ++i) fs::remove(files[i].second, ec);
}

}  // namespace

std::optional<fs::path> nav_cache_dir() {
  if (!cached_code_identity()) return std::nullopt;
  // "off" disables the cache and another non-empty value names the folder itself, with nothing
  // appended. Set but empty counts as not set.
  if (const char* setting = std::getenv("TANKGAME_NAV_CACHE")) {
    const std::string_view v = setting;
    if (v == "off") return std::nullopt;
    if (!v.empty()) return fs::path(v);
  }
  // A relative XDG_CACHE_HOME is passed over, as the XDG convention asks, and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "tankgame";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "tankgame";
  return std::nullopt;
}

// Everything that decides the mesh must go in here: a setting left out would bring back a mesh
// built with its old value. The raw bits are hashed, so 0 and -0 give different keys, which costs
// a rebuild at worst.
CacheKey nav_cache_key(const NavGeometry& g, const NavMeshSettings& s) {
  static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertices are hashed as packed floats");
  Sha256 h;
  h.add(kMagic, sizeof kMagic);
  h.add_value(kFormatVersion);
  const std::string ids = cached_code_identity().value_or("");
  // Each variable-length part is preceded by its size, so bytes cannot shift from one part to the
  // next and still give the same stream.
  h.add_value(ids.size());
  h.add(ids.data(), ids.size());
  for (const float f :
       {s.cell_size, s.cell_height, s.agent_height, s.agent_radius, s.agent_max_climb, s.agent_max_slope})
    h.add_value(f);
  h.add_value(s.tile_cells);
  h.add_value(g.vertices.size());
  h.add(g.vertices.data(), g.vertices.size() * sizeof(Vec3));
  h.add_value(g.indices.size());
  h.add(g.indices.data(), g.indices.size() * sizeof(uint32_t));
  return h.finish();
}

// One-shot form of the class above; plain_rounds forces the portable routine even where the
// instructions exist, so the two can be compared.
CacheKey sha256(const void* data, size_t size, bool plain_rounds) {
  Sha256 h(plain_rounds);
  h.add(data, size);
  return h.finish();
}

fs::path nav_cache_file(const fs::path& dir, const CacheKey& key) {
  return dir / (std::string(kFilePrefix) + hex(key) + ".bin");
}

// Each failure gives nothing, and the caller builds the mesh anew. A missing file is the ordinary
// case and passes silently; the rest are logged with a reason.
std::optional<BuiltMesh> read_cached_mesh(const fs::path& dir, const CacheKey& key, Log& log) {
  const fs::path file = nav_cache_file(dir, key);
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;  // not built yet
  const auto reject = [&](const char* why) -> std::optional<BuiltMesh> {
    log.write("navigation: cached mesh " + quoted_path(file) + " " + why + "; building it anew");
    return std::nullopt;
  };
  // Checked before the buffer below is allocated at the file's size.
  if (size > kLargestFile) return reject("is too large to be one");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return reject("cannot be read");

  uint64_t sum = 0;
  // Without this, the subtraction below would wrap for a tiny file. 16 bytes is the least that
  // passes.
  if (bytes.size() < sizeof kMagic + sizeof sum) return reject("is truncated");
  const size_t body = bytes.size() - sizeof sum;
  std::memcpy(&sum, bytes.data() + body, sizeof sum);
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return reject("is not a mesh of this game");
  // Starts behind the magic and ends before the checksum, so no field can be read out of the sum.
  Reader r{bytes, sizeof kMagic, body};
  uint32_t version = 0;
  CacheKey stored{};
  // Judged before the checksum, so a file of another layout is reported as that and not as
  // damaged.
  if (!r.get(version) || version != kFormatVersion) return reject("has another format");
  if (!r.get(stored)) return reject("is truncated");
  if (checksum(bytes.data(), body) != sum) return reject("is damaged");
  // The name already carries the key; this catches a file that was renamed or copied to another
  // key's name.
  if (stored != key) return reject("belongs to other geometry");

  BuiltMesh mesh;
  dtNavMeshParams& p = mesh.params;
  uint32_t tiles = 0;
  // The same fields in the same order as write_cached_mesh puts them; a change to one needs the
  // other and a new kFormatVersion.
  if (!r.get(p.orig) || !r.get(p.tileWidth) || !r.get(p.tileHeight) || !r.get(p.maxTiles) ||
      !r.get(p.maxPolys) || !r.get(tiles))
    return reject("is truncated");
  // The count comes from the file, so it reserves room for 16384 tiles at most.
  mesh.tiles.reserve(std::min<size_t>(tiles, 1 << 14));
  for (uint32_t i = 0; i < tiles; ++i) {
    uint32_t n = 0;
    // Compared with what is left rather than as r.at + n, so a large n cannot overflow. A zero
    // length is refused, as an empty block cannot be a tile.
    if (!r.get(n) || n == 0 || r.end - r.at < n) return reject("is truncated");
    mesh.tiles.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(r.at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(r.at + n));
    r.at += n;
  }
  if (r.at != r.end) return reject("has bytes past its last tile");
  return mesh;
}

// Failing here costs only the next run's time: it is logged and the caller keeps the mesh it
// built.
void write_cached_mesh(const fs::path& dir, const CacheKey& key, const BuiltMesh& mesh, Log& log) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    log.write("navigation: no mesh cache: cannot make " + quoted_path(dir) + " (" + ec.message() + ")");
    return;
  }
  // A rough allowance for the fixed fields; too small a guess would cost a reallocation, nothing
  // more.
  size_t total = 128;
  for (const auto& t : mesh.tiles) total += sizeof(uint32_t) + t.size();
  std::vector<unsigned char> out;
  out.reserve(total);
  put(out, kMagic);
  put(out, kFormatVersion);
  put(out, key);
  const dtNavMeshParams& p = mesh.params;
  put(out, p.orig);
  put(out, p.tileWidth);
  put(out, p.tileHeight);
  put(out, p.maxTiles);
  put(out, p.maxPolys);
  put(out, static_cast<uint32_t>(mesh.tiles.size()));
  for (const auto& t : mesh.tiles) {
    put(out, static_cast<uint32_t>(t.size()));
    put_bytes(out, t.data(), t.size());
  }
  // The argument is worked out before put appends it, so the sum covers every byte ahead of
  // itself.
  put(out, checksum(out.data(), out.size()));

  // Readers see the old file or the whole new one, never a part: write beside it, rename.
  static std::atomic<unsigned> serial{0};
  const fs::path file = nav_cache_file(dir, key);
  fs::path temp = file;
  // The process id keeps two running games apart and the counter two writes within one. The file
  // lies in the same folder, so the rename stays on one file system.
  temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Closed before the check, since buffered bytes may fail to reach the disk only at this point.
    f.close();
    if (!f) {
      fs::remove(temp, ec);
      log.write("navigation: no mesh cache: cannot write in " + quoted_path(dir));
      return;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    log.write("navigation: no mesh cache: cannot write " + quoted_path(file));
    return;
  }
  // Run after the rename, so the new file is counted among those to keep.
  prune(dir);
}

}  // namespace engine::nav_detail
