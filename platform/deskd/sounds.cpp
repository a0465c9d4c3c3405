// Sounds: nothing is heard, but every sound a program plays is recorded.
#include "server.h"

namespace deskd {

namespace {
constexpr size_t kMaxSounds = 10000;
}

uint32_t Server::handle(Ctx& ctx, const proto::sound_played_req& q, proto::sound_played_rep&) {
  if (sounds_.size() >= kMaxSounds) sounds_.erase(sounds_.begin());
  sounds_.push_back({now(), ctx.conn.pid, q.name, q.how, q.path});
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::sounds_read_req&, proto::sounds_read_rep& p) {
  p.entries = sounds_;
  return 0;
}

}  // namespace deskd
