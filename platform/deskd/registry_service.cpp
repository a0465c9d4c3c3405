// The registry's requests, with Win32 key handles, and its hive files.
#include "locales.h"
#include "regfile.h"
#include "server.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NO_SYSTEM_RESOURCES = 1450;
constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

const char* hive_file(reg::Root r) {
  switch (r) {
    case reg::Root::LocalMachine: return "registry/HKEY_LOCAL_MACHINE.reg";
    case reg::Root::Users: return "registry/HKEY_USERS.reg";
    case reg::Root::CurrentUser: return "registry/HKEY_CURRENT_USER.reg";
    default: return nullptr;
  }
}

constexpr const char* kJournalFile = "registry/journal";
constexpr uint64_t kCompactionDelayMs = 1000;
}  // namespace

void Server::load_hives() {
  for (reg::Root r : reg::kHives) {
    auto res = reg::load_hive(machine_.path(hive_file(r)), registry_, r);
    if (res.status == reg::LoadResult::Status::Damaged) {
      std::string msg = std::string("registry hive ") + std::string(reg::root_name(r)) +
                        " was damaged; kept aside as " + res.moved_to.string() + " (" +
                        std::to_string(res.errors.size()) + " errors";
      if (!res.errors.empty())
        msg += ", first at line " + std::to_string(res.errors[0].line) + ": " + res.errors[0].message;
      msg += ")";
      problems_.push_back(msg);
      registry_.set_dirty(r, true);  // write back what could be read
    }
  }
}

bool Server::save_hives() {
  bool all = true;
  for (reg::Root r : reg::kHives) {
    if (!registry_.dirty(r)) continue;
    std::string err;
    if (!reg::save_hive(machine_.path(hive_file(r)), registry_, r, err)) {
      log("cannot save registry hive %s: %s", std::string(reg::root_name(r)).c_str(), err.c_str());
      all = false;
    }
  }
  return all;
}

// Replaying the journal onto the freshly loaded hives and then saving them folds every logged
// change into the hive files. If every save succeeds, keep becomes 0 and the journal is reopened
// empty. If any save fails, replay.kept_bytes stays, so the same changes are replayed again at the
// next start.
void Server::open_registry() {
  load_hives();
  const std::string path = machine_.path(kJournalFile);
  reg::ReplayResult replay = reg::replay_journal(path, registry_);
  if (!replay.error.empty()) problems_.push_back("registry journal: " + replay.error);
  if (replay.applied)
    log("registry: %zu changes replayed from the journal", replay.applied);
  if (replay.ignored_bytes)
    log("registry: the journal's last %zu bytes were an interrupted write and are ignored",
        replay.ignored_bytes);
  // Whatever was replayed goes into the hives now; the journal then starts empty.
  size_t keep = replay.kept_bytes;
  if (save_hives()) keep = 0;
  std::string err;
  if (!journal_.open(path, keep, err)) problems_.push_back("registry journal: " + err);
}

// The pending compaction is cancelled so it cannot fire after shutdown. The journal is removed
// only when every dirty hive was written; otherwise it stays on disk and is replayed at the next
// start.
void Server::close_registry() {
  if (compaction_timer_) cancel(compaction_timer_);
  compaction_timer_ = 0;
  if (save_hives()) journal_.remove();
}

// The hives are written at most once a second while changes come in: each
// save rewrites a whole hive and syncs it, which a burst of writes must not
// pay per request. Until then the journal holds the changes.
void Server::compact_registry() {
  // The id is cleared first, so a change arriving after this point arms a new timer instead of
  // relying on this finished one.
  compaction_timer_ = 0;
  // The journal is left untouched on failure because it still holds the changes the hives lack.
  if (!save_hives()) return;  // the journal keeps everything; the next change tries again
  std::string err;
  // The journal can be closed here if opening it failed at start. It is retried with nothing kept,
  // since the hives now hold every change.
  if (!journal_.is_open()) {
    if (!journal_.open(machine_.path(kJournalFile), 0, err)) log("registry journal: %s", err.c_str());
  } else if (!journal_.reset(err)) {
    log("registry journal: %s", err.c_str());
  }
}

uint32_t Server::registry_changed(const reg::Change& change) {
  // The timer is armed only by the first change after a compaction. Every later change within
  // kCompactionDelayMs rides on the same save.
  if (!compaction_timer_)
    compaction_timer_ = schedule_real(real_ms() + kCompactionDelayMs, [this] { compact_registry(); });
  std::string err;
  // A successful append counts as durable and returns 0 at once, even though the hive files are
  // rewritten only later by the timer.
  if (journal_.append(change, err)) return 0;
  // Without the journal the change is only safe once the hives hold it.
  log("registry journal: %s", err.c_str());
  // If the hives cannot be saved either, the in-memory change stays but the caller gets
  // ERROR_REGISTRY_IO_FAILED.
  if (save_hives()) return 0;
  return reg::ERROR_REGISTRY_IO_FAILED;
}

// The four predefined Win32 values are answered from the registry roots without any process. For
// example, 0x80000002 gives the LocalMachine root with err 0. Any other value must be a RegHandle
// in the caller's process handle table.
reg::KeyPtr Server::key_for(Connection& c, uint32_t hkey, uint32_t& err) {
  err = 0;
  switch (hkey) {
    case 0x80000000u: return registry_.root(reg::Root::ClassesRoot);
    case 0x80000001u: return registry_.root(reg::Root::CurrentUser);
    case 0x80000002u: return registry_.root(reg::Root::LocalMachine);
    case 0x80000003u: return registry_.root(reg::Root::Users);
    default: break;
  }
  // A connection with no process has no handle table, so every non-predefined value gets
  // ERROR_INVALID_HANDLE.
  Object* o = c.process ? find_handle(*c.process, hkey) : nullptr;
  auto* h = o ? std::get_if<RegHandle>(o) : nullptr;
  if (!h) {
    err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return h->key;
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_open_req& q, proto::reg_open_rep& p) {
  uint32_t err;
  auto base = key_for(ctx.conn, q.hkey, err);
  if (!base) return err;
  reg::KeyPtr key;
  // Opening changes nothing, so nothing is journaled.
  if (uint32_t e = registry_.open(base, q.subkey, key)) return e;
  // add_handle returning 0 is reported as ERROR_NO_SYSTEM_RESOURCES, after the key was already
  // resolved.
  p.hkey = add_handle(*ctx.conn.process, RegHandle{key});
  return p.hkey ? 0 : ERROR_NO_SYSTEM_RESOURCES;
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_create_req& q, proto::reg_create_rep& p) {
  uint32_t err;
  auto base = key_for(ctx.conn, q.hkey, err);
  if (!base) return err;
  reg::KeyPtr key;
  bool created = false;
  if (uint32_t e = registry_.create(base, q.subkey, key, &created)) return e;
  // Only a key that did not exist before is journaled. If journaling fails, no handle is returned,
  // but the key stays in memory.
  if (created) {
    if (uint32_t e = registry_changed(reg::Change::create_key(registry_.path_of(key)))) return e;
  }
  p.hkey = add_handle(*ctx.conn.process, RegHandle{key});
  p.disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return p.hkey ? 0 : ERROR_NO_SYSTEM_RESOURCES;
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_close_req& q, proto::reg_close_rep&) {
  // Closing a predefined key is a successful no-op, since those values are never entries in the
  // handle table.
  if (q.hkey >= proto::kFirstPredefinedKey && q.hkey <= proto::kLastPredefinedKey) return 0;
  Process& proc = *ctx.conn.process;
  auto it = proc.handles.find(q.hkey);
  // A handle of another kind is refused here and left open.
  if (it == proc.handles.end() || !std::holds_alternative<RegHandle>(it->second))
    return ERROR_INVALID_HANDLE;
  proc.handles.erase(it);
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_query_value_req& q,
                        proto::reg_query_value_rep& p) {
  uint32_t err;
  auto key = key_for(ctx.conn, q.hkey, err);
  if (!key) return err;
  reg::Value v;
  if (uint32_t e = registry_.query_value(key, q.name, v)) return e;
  p.type = v.type;
  p.data = std::move(v.data);
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_set_value_req& q, proto::reg_set_value_rep&) {
  uint32_t err;
  auto key = key_for(ctx.conn, q.hkey, err);
  if (!key) return err;
  if (uint32_t e = registry_.set_value(key, q.name, q.type, q.data)) return e;
  return registry_changed(reg::Change::set_value(registry_.path_of(key), q.name, q.type, q.data));
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_delete_value_req& q,
                        proto::reg_delete_value_rep&) {
  uint32_t err;
  auto key = key_for(ctx.conn, q.hkey, err);
  if (!key) return err;
  if (uint32_t e = registry_.delete_value(key, q.name)) return e;
  return registry_changed(reg::Change::delete_value(registry_.path_of(key), q.name));
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_delete_key_req& q, proto::reg_delete_key_rep&) {
  uint32_t err;
  auto key = key_for(ctx.conn, q.hkey, err);
  if (!key) return err;
  // An empty subkey names the key the handle refers to.
  reg::KeyPtr target;
  // The target is opened first only to learn its path. A missing subkey fails here, before
  // anything is deleted.
  if (uint32_t e = registry_.open(key, q.subkey, target)) return e;
  std::string path = registry_.path_of(target);  // gone once the key is
  if (uint32_t e = registry_.delete_key(key, q.subkey)) return e;
  // The change records the removal of the whole subtree by path, so replay needs no handle.
  return registry_changed(reg::Change::delete_tree(std::move(path)));
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_enum_key_req& q, proto::reg_enum_key_rep& p) {
  uint32_t err;
  auto key = key_for(ctx.conn, q.hkey, err);
  if (!key) return err;
  return registry_.enum_key(key, q.index, p.name);
}

uint32_t Server::handle(Ctx& ctx, const proto::reg_enum_value_req& q,
                        proto::reg_enum_value_rep& p) {
  uint32_t err;
  auto key = key_for(ctx.conn, q.hkey, err);
  if (!key) return err;
  reg::Value v;
  if (uint32_t e = registry_.enum_value(key, q.index, v)) return e;
  p.name = std::move(v.name);
  p.type = v.type;
  p.data = std::move(v.data);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::reg_export_req& q, proto::reg_export_rep& p) {
  // Export works on a key named in the request, not on a handle, so the connection is not
  // consulted.
  return reg::export_text(registry_, q.key, p.text);
}

uint32_t Server::handle(Ctx&, const proto::reg_import_req& q, proto::reg_import_rep& p) {
  const rtl::LocaleInfo* locale = rtl::find_locale(machine_.settings.locale);
  // The ANSI code page of the machine's locale decodes the text, with 1252 when the locale is not
  // found. The same code page is stored in the change, so a replay decodes the text the same way.
  uint32_t code_page = locale ? locale->ansi_code_page : 1252;
  for (auto& e : reg::import_text(q.text, registry_, std::nullopt, code_page))
    p.errors.push_back(e.line ? "line " + std::to_string(e.line) + ": " + e.message : e.message);
  // Parse errors are returned as data with status 0. Nothing is journaled in that case.
  if (!p.errors.empty()) return 0;  // nothing was changed
  // The whole text is journaled as one change rather than per key or value.
  return registry_changed(reg::Change::import(q.text, code_page));
}

}  // namespace deskd
