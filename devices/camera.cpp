// The camera driver stand-in: the private property set, the extension unit
// with its chip register file, the proc-amp power-line control and still
// capture with its raw frame file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "devices/devices.h"

namespace devices {

namespace {

enum class Set { Camera, Unit, ProcAmp };

// The final return is reached only for a value outside the three enumerators.
Selector::Kind kind_of(Set s) {
  switch (s) {
    case Set::Camera: return Selector::Kind::Camera;
    case Set::Unit: return Selector::Kind::Unit;
    case Set::ProcAmp: return Selector::Kind::ProcAmp;
  }
  return Selector::Kind::All;
}

// Does a selector list name this request? `regs` are the registers a unit data
// transfer touches (none for other requests).
bool matches(const std::vector<Selector>& list, Set set, uint32_t id, std::span<const uint16_t> regs) {
  for (const auto& s : list) {
    // An all selector matches any request; a register selector matches only when its address is
    // among regs, so it never matches an empty list.
    if (s.kind == Selector::Kind::All) return true;
    if (s.kind == Selector::Kind::Register) {
      if (std::find(regs.begin(), regs.end(), s.address) != regs.end()) return true;
      continue;
    }
    // A kind selector needs the same set and then matches every id when it has none: unit:5
    // matches a unit request with id 5 but not 6.
    if (s.kind == kind_of(set) && (!s.id || *s.id == id)) return true;
  }
  return false;
}

void write_reg(const Config&, CameraState& s, uint16_t a, uint8_t v) {
  if (a == kRegChipId) return;  // the identification register is read-only
  s.regs[a] = v;
}

// The listed ids get fixed power-on words that replace the whole record; any other id gets its id
// in word 0 and zeros elsewhere.
Record default_record(uint32_t id) {
  Record r;
  r.words[0] = id;
  switch (id) {
    case 7: r.words = {7, 0, 640, 480, 30, 0, 0, 1}; break;
    case 11: r.words = {11, 1, 0, 0, 0x100, 0, 0, 0x20}; break;
    case 12: r.words = {12, 1, 0, 511, 0, 0, 0, 0}; break;  // zoom off, level 0
    case 13: r.words = {13, 0, 0, 0, 320, 240, 0, 0}; break;  // pan 0, 0
    default: break;
  }
  return r;
}

// Writes the frame over the previous one, in place, as a driver does (a new
// file per frame would cost the file system more than the program's whole
// conversion). The program reads it only after the flag clears, that is
// after this returns; a write that fails removes the file, so no half frame
// stays behind.
uint32_t write_file(const std::string& path, std::span<const uint8_t> bytes) {
  // No O_TRUNC: the old frame is overwritten in place and cut to length only after every byte is
  // written.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return err::kWriteFault;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    // EINTR retries; another error, or a zero-byte write, ends the loop with done short.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // ftruncate drops the tail of a longer previous frame: a 921603-byte file overwritten by a
  // 460803-byte frame keeps only 460803 bytes.
  bool ok = done == bytes.size() && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  // close runs even after a failure, and its own result counts as well.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return err::kWriteFault;
  }
  return 0;
}

// Clamps before rounding, so 255.6 gives 255 and -3.2 gives 0.
uint8_t clamp8(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

struct Yuv {
  uint8_t y, u, v;
};
// The inverse of the reader's conversion, so a frame survives the round trip.
Yuv to_yuv(Rgb p) {
  // The luma weights sum to one, so grey stays grey: r=g=b=100 gives y=100 and both chroma values
  // 128.
  double y = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
  return {clamp8(y), clamp8((p.b - y) / 1.779 + 128), clamp8((p.r - y) / 1.4075 + 128)};
}

ControlResult fail(uint32_t status) { return {status, 0, {}}; }

}  // namespace

// Restores the power-on registers, records and power-line setting; the cached frame and capture
// count are left as they are.
void CameraState::reset(const Config& c) {
  records.clear();
  for (uint32_t id : kCameraProperties) records[id] = default_record(id);
  std::fill(regs.begin(), regs.end(), 0);
  // Only the value 2 selects burst transfers in camera_control, so the device starts in
  // single-byte mode.
  regs[kRegBurstMode] = 1;
  address = 0;
  powerline = static_cast<int32_t>(c.powerline);
  powerline_flags = kProcAmpFlagsManual;
  still_polls_left = 0;
}

// Both sizes are the header bytes times 8, except that these heights force the width: bytes 80 and
// 60 give 640x480, while byte2 96 gives 1024x768 whatever byte1 is.
std::pair<uint32_t, uint32_t> raw_size(uint8_t byte1, uint8_t byte2) {
  uint32_t w = byte1 * 8u, h = byte2 * 8u;
  switch (h) {
    case 768: w = 1024; break;
    case 800:
    case 960:
    case 1024: w = 1280; break;
    default: break;
  }
  return {w, h};
}

Rgb test_pattern(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  static constexpr Rgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  // The top three quarters show eight bars, index x*8/w capped at 7 (w=640, x=639 gives bar 7);
  // 64-bit products avoid overflow and max(w,1) a zero divisor.
  if (uint64_t(y) * 4 < uint64_t(h) * 3) return kBars[std::min<uint64_t>(7, uint64_t(x) * 8 / std::max(w, 1u))];
  // The bottom quarter is a grey ramp from 0 at x=0 to 255 at x=w-1; a one-pixel width gives 0.
  uint8_t g = w > 1 ? static_cast<uint8_t>(uint64_t(x) * 255 / (w - 1)) : 0;
  return {g, g, g};
}

namespace {

// The colour bars as a camera would see them: fine texture and sensor noise,
// which a JPEG encoder has to work for.
Rgb scene_pixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  Rgb p = test_pattern(x, y, w, h);
  uint32_t n = (x * 73856093u) ^ (y * 19349663u);
  n = (n ^ (n >> 13)) * 0x5bd1e995u;
  // The noise depends only on x and y, so equal settings always draw the same frame; the hash adds
  // -20..20 and a checkerboard of 3x5 cells ±12, at most 32 before clamping.
  const int noise = static_cast<int>((n >> 16) % 41) - 20 + ((x / 3 + y / 5) % 2 ? 12 : -12);
  auto add = [noise](uint8_t v) { return static_cast<uint8_t>(std::clamp(int(v) + noise, 0, 255)); };
  return {add(p.r), add(p.g), add(p.b)};
}

}  // namespace

std::vector<uint8_t> raw_frame(const Config& c) {
  // Each size is stored as a byte holding size/8; apply_setting caps both at 2040, which is 255*8.
  const uint8_t b1 = static_cast<uint8_t>(c.width / 8), b2 = static_cast<uint8_t>(c.height / 8);
  auto [w, h] = raw_size(b1, b2);
  auto* const pixel = c.scene ? scene_pixel : test_pattern;
  std::vector<uint8_t> f = {static_cast<uint8_t>(c.format), b1, b2};
  const size_t px = size_t(w) * h;
  switch (c.format) {
    case 1: {  // I420: Y plane, then U and V at quarter resolution
      f.resize(3 + px * 3 / 2);
      uint8_t* y = f.data() + 3;
      uint8_t* u = y + px;
      // Each chroma plane holds px/4 bytes, sampled from the even-row, even-column pixel of each
      // 2x2 block rather than averaged.
      uint8_t* v = u + px / 4;
      for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w; ++x) {
          Yuv p = to_yuv(pixel(x, r, w, h));
          y[size_t(r) * w + x] = p.y;
          if (r % 2 == 0 && x % 2 == 0) {
            size_t i = size_t(r / 2) * (w / 2) + x / 2;
            u[i] = p.u;
            v[i] = p.v;
          }
        }
      break;
    }
    case 3: {  // YUY2: Y0 U Y1 V per pixel pair
      f.resize(3 + px * 2);
      uint8_t* d = f.data() + 3;
      for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x + 1 < w; x += 2) {
          Yuv a = to_yuv(pixel(x, r, w, h)), b = to_yuv(pixel(x + 1, r, w, h));
          // Four bytes per pixel pair; U and V come from the pair's first pixel.
          uint8_t* q = d + (size_t(r) * w + x) * 2;
          q[0] = a.y;
          q[1] = a.u;
          q[2] = b.y;
          q[3] = a.v;
        }
      break;
    }
    default: {  // 0 (BGR24, bottom row first) and any code a reader will not know
      f.resize(3 + px * 3);
      uint8_t* d = f.data() + 3;
      for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w; ++x) {
          // File row r holds picture row h-1-r, so with h=480 the first stored row is row 479.
          Rgb p = pixel(x, h - 1 - r, w, h);
          uint8_t* q = d + (size_t(r) * w + x) * 3;
          q[0] = p.b;
          q[1] = p.g;
          q[2] = p.r;
        }
      break;
    }
  }
  return f;
}

ControlResult camera_control(const Config& c, CameraState& s, const std::string& snapshot_path,
                             uint32_t code, std::span<const uint8_t> input,
                             std::span<const uint8_t> data) {
  if (code != kIoctlKsProperty) return fail(err::kInvalidFunction);
  if (input.size() < kKsPropertySize) return fail(err::kInvalidParameter);
  const Guid set_id = Guid::load(input.data());
  const uint32_t id = get_u32(input, 16), flags = get_u32(input, 20);
  // The topology bit is stripped before the type check; such requests need the longer header with
  // the node index at 24.
  const bool topology = (flags & kTypeTopology) != 0;
  const uint32_t type = flags & ~kTypeTopology;
  if (topology && input.size() < kKsPNodeSize) return fail(err::kInvalidParameter);

  Set set;
  if (set_id == kCameraPropertySet) set = Set::Camera;
  else if (set_id == kUnitPropertySet) set = Set::Unit;
  else if (set_id == kVideoProcAmpSet) set = Set::ProcAmp;
  else return fail(err::kSetNotFound);
  // No register list is passed yet, so only all and set or id selectors can reject here; register
  // selectors are checked for unit transfers below.
  if (matches(c.reject, set, id, {})) return fail(err::kNotFound);
  if (type != kTypeGet && type != kTypeSet) return fail(err::kNotSupported);
  const bool get = type == kTypeGet;

  ControlResult r;
  switch (set) {
    case Set::Camera: {
      if (topology || std::find(kCameraProperties.begin(), kCameraProperties.end(), id) == kCameraProperties.end())
        return fail(err::kNotFound);
      if (data.size() < kCameraRequestSize) return fail(err::kInsufficientBuffer);
      if (matches(c.fail, set, id, {})) return fail(err::kGenFailure);
      Record& rec = s.records[id];
      if (get) {
        // A get echoes the request's property header and then the record's eight 32-bit words.
        r.output.assign(input.begin(), input.begin() + kKsPropertySize);
        r.output.resize(kCameraRequestSize);
        Record out = rec;
        // After a capture, the next still_polls gets report word 7 as 1 while the stored record
        // already holds 0.
        if (id == kStillCaptureProperty && s.still_polls_left > 0) {
          --s.still_polls_left;
          out.words[7] = 1;
        }
        for (size_t i = 0; i < 8; ++i) put_u32(r.output, kKsPropertySize + 4 * i, out.words[i]);
        r.returned = kCameraRequestSize;
        return r;
      }
      Record in;
      for (size_t i = 0; i < 8; ++i) in.words[i] = get_u32(data, kKsPropertySize + 4 * i);
      if (id == kStillCaptureProperty && in.words[7] == 1) {
        auto& f = s.frame;
        // The frame is rebuilt only when a setting it depends on changed, so repeated captures
        // reuse the same bytes.
        if (f.bytes.empty() || f.format != c.format || f.width != c.width || f.height != c.height ||
            f.scene != c.scene) {
          f.bytes = raw_frame(c);
          f.format = c.format, f.width = c.width, f.height = c.height, f.scene = c.scene;
        }
        std::span<const uint8_t> frame(f.bytes);
        // min stops a raw_short larger than the frame from wrapping; the file is then empty.
        frame = frame.first(frame.size() - std::min<size_t>(frame.size(), c.raw_short));
        // A failed write fails the request and leaves the record and capture count unchanged.
        if (uint32_t e = write_file(snapshot_path, frame)) return fail(e);
        ++s.captures;
        // With still_stuck, word 7 stays 1 in the stored record, so every later get reports the
        // capture as pending.
        if (!c.still_stuck) {
          in.words[7] = 0;
          s.still_polls_left = c.still_polls;
        }
      }
      rec = in;
      return r;
    }
    case Set::Unit: {
      uint32_t control;
      // Topology requests use the control ids directly and must name a dev-specific node; plain
      // requests use ids one lower, so kControlAddress-1 means the address control.
      if (topology) {
        const uint32_t node = get_u32(input, 24);
        if (id < kControlAddress || id > kControlBurst || node >= c.nodes.size() ||
            c.nodes[node] != kNodeDevSpecific)
          return fail(err::kNotFound);
        if (data.size() < 2) return fail(err::kInsufficientBuffer);
        control = id;
      } else {
        if (id < kControlAddress - 1 || id > kControlBurst - 1) return fail(err::kNotFound);
        if (data.size() < kUnitRequestSize) return fail(err::kInsufficientBuffer);
        control = id + 1;
      }
      // Only the read control is a get; address, write and burst accept only sets.
      if (get != (control == kControlRead)) return fail(err::kNotSupported);
      uint8_t b0 = 0, b1 = 0;
      if (!get) {
        if (topology) {
          b0 = data[0];
          b1 = data[1];
        } else {
          uint32_t word = get_u32(data, kUnitWordOffset);
          b0 = static_cast<uint8_t>(word);
          b1 = static_cast<uint8_t>(word >> 8);
        }
      }
      const bool burst = s.regs[kRegBurstMode] == 2;
      std::vector<uint16_t> touched;
      // Registers touched: none for an address set, the current address otherwise, plus the next
      // one for a burst write in burst mode.
      if (control != kControlAddress) touched.push_back(s.address);
      if (control == kControlBurst && burst) touched.push_back(static_cast<uint16_t>(s.address + 1));
      if (matches(c.reject, set, id, touched)) return fail(err::kNotFound);
      if (matches(c.fail, set, id, touched)) return fail(err::kGenFailure);
      switch (control) {
        // The address is little-endian: b0 0x50 and b1 0xFF give 0xFF50.
        case kControlAddress: s.address = static_cast<uint16_t>(b0 | b1 << 8); break;
        case kControlRead: b0 = s.read_reg(c, s.address); break;
        case kControlWrite: write_reg(c, s, s.address, b0); break;
        case kControlBurst:
          write_reg(c, s, s.address, b0);
          if (burst) write_reg(c, s, static_cast<uint16_t>(s.address + 1), b1);
          // Advancing by the bytes written makes successive bursts fill successive registers;
          // 16-bit arithmetic wraps 0xFFFF to 0.
          s.address = static_cast<uint16_t>(s.address + (burst ? 2 : 1));
          break;
      }
      if (get) {
        if (topology) {
          r.output = {b0, 0};
        } else {
          r.output.assign(data.begin(), data.begin() + kUnitRequestSize);
          put_u32(r.output, kUnitWordOffset, b0);
        }
        r.returned = static_cast<uint32_t>(r.output.size());
      }
      return r;
    }
    case Set::ProcAmp: {
      if (topology || id != kPowerLineFrequency) return fail(err::kNotFound);
      if (data.size() < kProcAmpSize) return fail(err::kInsufficientBuffer);
      if (matches(c.fail, set, id, {})) return fail(err::kGenFailure);
      if (get) {
        r.output.assign(input.begin(), input.begin() + kKsPropertySize);
        r.output.resize(kProcAmpSize);
        put_u32(r.output, 24, static_cast<uint32_t>(s.powerline));
        put_u32(r.output, 28, s.powerline_flags);
        put_u32(r.output, 32, kProcAmpFlagsManual);  // capabilities
        r.returned = kProcAmpSize;
        return r;
      }
      const auto value = static_cast<int32_t>(get_u32(data, 24));
      const uint32_t vflags = get_u32(data, 28);
      // Only values 0 to 2 with manual or auto flags are taken; anything else fails before the
      // state changes.
      if (value < 0 || value > 2 || (vflags != kProcAmpFlagsManual && vflags != kProcAmpFlagsAuto))
        return fail(err::kInvalidParameter);
      s.powerline = value;
      s.powerline_flags = vflags;
      return r;
    }
  }
  return fail(err::kGenFailure);
}

}  // namespace devices
