// The device tree's requests: enumeration for setupapi and the device
// enumerator, device handles and device controls for the kernel-streaming
// proxy, and the inspection and faults that desk offers.
#include "devices/devices.h"
#include "server.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_NO_SYSTEM_RESOURCES = 1450;
constexpr size_t kMaxControlBuffer = 64 * 1024;
constexpr size_t kMaxLogReply = 4u << 20;  // well inside one frame

void fill(const devices::Device& d, proto::DeviceInfo& i, bool settings = true) {
  const devices::Config& c = d.config;
  i.name = c.name;
  i.present = c.present;
  i.driver = c.driver;
  i.video = c.video;
  i.friendly_name = c.friendly_name;
  i.clsid = c.clsid;
  i.faults = (c.bag_unreadable ? 1u : 0u) | (c.bind_fails ? 2u : 0u);
  i.open_handles = d.open_handles;
  i.hardware_ids = c.hardware_ids;
  i.missing = c.missing;
  i.nodes.clear();
  for (const auto& g : c.nodes) i.nodes.push_back(g.text());
  i.pages.clear();
  for (const auto& g : c.pages) i.pages.push_back(g.text());
  i.settings.clear();
  if (!settings) return;
  for (auto& [k, v] : devices::describe(c)) i.settings.push_back(k + "=" + v);
}

}  // namespace

devices::Tree& Server::device_tree() {
  if (!devices_) {
    devices_ = std::make_shared<devices::Tree>(machine_.path("devices.json"),
                                               machine_.settings.drives[2] + "/WINDOWS");
    std::string problem;
    if (!devices_->load(problem)) {
      log("%s", problem.c_str());
      problems_.push_back(problem);
    }
  }
  return *devices_;
}

uint32_t Server::handle(Ctx&, const proto::device_list_req& q, proto::device_list_rep& p) {
  for (const auto& d : device_tree().list()) {
    if ((q.flags & 1) && !d->config.present) continue;
    fill(*d, p.devices.emplace_back(), (q.flags & 2) == 0);
  }
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::device_add_req& q, proto::device_add_rep&) {
  if (q.kind > 1) return ERROR_INVALID_PARAMETER;
  std::string why;
  uint32_t st = device_tree().add(q.kind == 0 ? devices::Config::camera(q.name) : devices::Config::usb(q.name),
                                  q.position, why);
  if (st) log("device add: %s", why.c_str());
  return st;
}

uint32_t Server::handle(Ctx&, const proto::device_remove_req& q, proto::device_remove_rep&) {
  std::string why;
  uint32_t st = device_tree().remove(q.name, why);
  if (st) log("device remove: %s", why.c_str());
  return st;
}

uint32_t Server::handle(Ctx&, const proto::device_plug_req& q, proto::device_plug_rep&) {
  std::string why;
  uint32_t st = device_tree().plug(q.name, q.present != 0, why);
  if (st) log("device plug: %s", why.c_str());
  return st;
}

uint32_t Server::handle(Ctx&, const proto::device_set_req& q, proto::device_set_rep&) {
  std::string why;
  uint32_t st = device_tree().set(q.name, q.key, q.values, why);
  if (st) log("device set: %s", why.c_str());
  return st;
}

uint32_t Server::handle(Ctx& ctx, const proto::device_open_req& q, proto::device_open_rep& p) {
  Process& proc = *ctx.conn.process;
  std::shared_ptr<devices::Handle> h;
  if (uint32_t st = device_tree().open(q.name, proc.pid, h)) return st;
  fill(*device_tree().find(q.name), p.info);
  p.handle = add_handle(proc, std::move(h));
  return p.handle ? 0 : ERROR_NO_SYSTEM_RESOURCES;
}

uint32_t Server::handle(Ctx& ctx, const proto::device_control_req& q, proto::device_control_rep& p) {
  Object* o = find_handle(*ctx.conn.process, q.handle);
  auto* h = o ? std::get_if<std::shared_ptr<devices::Handle>>(o) : nullptr;
  if (!h) return ERROR_INVALID_HANDLE;
  if (q.input.size() > kMaxControlBuffer || q.data.size() > kMaxControlBuffer) return ERROR_INVALID_PARAMETER;
  auto r = device_tree().control(**h, q.code, q.input, q.data);
  if (r.status) return r.status;
  p.returned = r.returned;
  p.data = std::move(r.output);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::camera_state_req& q, proto::camera_state_rep& p) {
  auto d = device_tree().find(q.name);
  if (!d) return devices::err::kFileNotFound;
  const devices::CameraState& s = d->state;
  for (const auto& [id, rec] : s.records)
    p.records.push_back({id, std::vector<uint32_t>(rec.words.begin(), rec.words.end())});
  p.powerline = s.powerline;
  p.powerline_flags = s.powerline_flags;
  p.chip_id = d->config.chip_id;
  p.address = s.address;
  p.burst = s.regs[devices::kRegBurstMode] == 2;
  p.captures = s.captures;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::camera_regs_req& q, proto::camera_regs_rep& p) {
  auto d = device_tree().find(q.name);
  if (!d) return devices::err::kFileNotFound;
  if (q.address > 0xFFFF || q.count > 0x10000 - q.address) return ERROR_INVALID_PARAMETER;
  p.values.reserve(q.count);
  for (uint32_t i = 0; i < q.count; ++i)
    p.values.push_back(d->state.read_reg(d->config, static_cast<uint16_t>(q.address + i)));
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::camera_log_req& q, proto::camera_log_rep& p) {
  auto d = device_tree().find(q.name);
  if (!d) return devices::err::kFileNotFound;
  while (!d->log.empty() && d->log.front().seq <= q.clear_through) d->log.pop_front();
  p.dropped = d->dropped;
  size_t bytes = 0;
  for (const auto& e : d->log) {
    if (e.seq <= q.after) continue;
    bytes += 64 + e.input.size() + e.data.size() + e.reply.size();
    if (bytes > kMaxLogReply && !p.entries.empty()) break;
    p.entries.push_back({e.seq, e.pid, static_cast<uint32_t>(e.kind), e.code, e.status, e.returned, e.input,
                         e.data, e.reply});
  }
  return 0;
}

}  // namespace deskd
