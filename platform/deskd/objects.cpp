// Kernel objects: handles, sections backed by shared memory, mutexes, waits.
#include <sys/mman.h>
#include <unistd.h>

#include "server.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_NOT_OWNER = 288;
constexpr uint32_t ERROR_NO_SYSTEM_RESOURCES = 1450;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED_0 = 0x80;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t kMaxHandles = 16384;
constexpr uint64_t kMaxSection = 256u << 20;
constexpr uint64_t kGranularity = 65536;
constexpr size_t kMaxObjectName = 260;
constexpr size_t kMaxWaitObjects = 64;  // MAXIMUM_WAIT_OBJECTS
constexpr uint32_t kInputAvailable = 0x0004;  // MWMO_INPUTAVAILABLE
}  // namespace

// Hands out handle values in steps of four, skipping zero and any value still held. It returns 0
// once the process holds kMaxHandles handles, and every caller here turns that into
// ERROR_NO_SYSTEM_RESOURCES before touching the object's refs, so a failed add leaves the count
// unchanged.
uint32_t Server::add_handle(Process& p, Object o) {
  if (p.handles.size() >= kMaxHandles) return 0;
  while (p.handles.count(p.next_handle) || p.next_handle == 0) p.next_handle += 4;
  uint32_t h = p.next_handle;
  p.next_handle += 4;
  // After the wrap, the while loop above steps over values still in use: if 4 and 8 are still
  // open, the next handle is 12.
  if (p.next_handle >= 0x3FFFFFF0u) p.next_handle = 4;  // above: handles of files, kept in the process
  p.handles.emplace(h, std::move(o));
  return h;
}

// The pointer aims into the process's handle map and is only good until that map changes, so
// callers copy the shared_ptr out before adding or removing handles.
Object* Server::find_handle(Process& p, uint32_t h) {
  auto it = p.handles.find(h);
  return it == p.handles.end() ? nullptr : &it->second;
}

// Drops the reference one handle held. When a section or mutex reaches zero and has a name, its
// name entry is erased, so a later create with that name makes a new object. Thread objects are
// not counted here.
void Server::release_object(Object& o) {
  if (auto* s = std::get_if<std::shared_ptr<Section>>(&o)) {
    // The copy keeps the section alive while its name entry is erased.
    auto sec = *s;
    if (--sec->refs == 0 && !sec->name.empty()) named_sections_.erase(sec->name);
  } else if (auto* m = std::get_if<std::shared_ptr<Mutex>>(&o)) {
    auto mx = *m;
    if (--mx->refs == 0 && !mx->name.empty()) named_mutexes_.erase(mx->name);
  }
}

// Moving the map out empties p.handles before any release runs. Each mapped view holds its own
// section reference, dropped the same way as a closed handle.
void Server::release_process_objects(Process& p) {
  auto handles = std::move(p.handles);
  p.handles.clear();
  for (auto& [h, o] : handles) release_object(o);
  for (auto& [id, v] : p.views)
    if (--v.section->refs == 0 && !v.section->name.empty()) named_sections_.erase(v.section->name);
  p.views.clear();
}

uint32_t Server::handle(Ctx& ctx, const proto::close_handle_req& q, proto::close_handle_rep&) {
  Process& p = *ctx.conn.process;
  auto it = p.handles.find(q.handle);
  if (it == p.handles.end()) return ERROR_INVALID_HANDLE;
  // The object is moved out and its entry erased before releasing, so the handle value can be
  // given out again at once.
  Object o = std::move(it->second);
  p.handles.erase(it);
  release_object(o);
  return 0;
}

// ---- sections ---------------------------------------------------------------

uint32_t Server::handle(Ctx& ctx, const proto::create_section_req& q,
                        proto::create_section_rep& p) {
  Process& proc = *ctx.conn.process;
  // Over-long names are refused before any lookup.
  if (q.name.size() > kMaxObjectName) return ERROR_INVALID_PARAMETER;
  if (!q.name.empty()) {
    if (named_mutexes_.count(q.name)) return ERROR_INVALID_HANDLE;  // another kind has the name
    // An entry whose section has already expired fails lock() and is treated as absent; the new
    // section made below replaces it.
    if (auto it = named_sections_.find(q.name); it != named_sections_.end()) {
      if (auto s = it->second.lock()) {
        uint32_t h = add_handle(proc, s);
        if (!h) return ERROR_NO_SYSTEM_RESOURCES;
        ++s->refs;
        p.handle = h;
        // On this path q.size is not looked at; the existing section keeps its own size.
        p.existed = 1;
        return 0;
      }
    }
  }
  // Size limits apply only to new sections: 0 is an invalid parameter, and anything above
  // kMaxSection (256 << 20 bytes) is reported as not enough memory.
  if (q.size == 0 || q.size > kMaxSection) return q.size == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY;
  auto s = std::make_shared<Section>();
  s->name = q.name;
  s->size = q.size;
  // The memfd is the section's memory, shared by passing duplicates of its fd; MFD_CLOEXEC keeps
  // it out of spawned children.
  s->fd = memfd_create("section", MFD_CLOEXEC);
  if (s->fd < 0 || ftruncate(s->fd, static_cast<off_t>(q.size)) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t h = add_handle(proc, s);
  if (!h) return ERROR_NO_SYSTEM_RESOURCES;
  s->refs = 1;
  // The name is recorded only after every step has succeeded, so a failed create leaves no entry
  // behind.
  if (!q.name.empty()) named_sections_[q.name] = s;
  p.handle = h;
  p.existed = 0;
  return 0;
}

// Needs a live section under that name; an unknown name or an expired entry gives
// ERROR_FILE_NOT_FOUND.
uint32_t Server::handle(Ctx& ctx, const proto::open_section_req& q, proto::open_section_rep& p) {
  auto it = named_sections_.find(q.name);
  std::shared_ptr<Section> s = it == named_sections_.end() ? nullptr : it->second.lock();
  if (!s) return ERROR_FILE_NOT_FOUND;
  uint32_t h = add_handle(*ctx.conn.process, s);
  if (!h) return ERROR_NO_SYSTEM_RESOURCES;
  ++s->refs;
  p.handle = h;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::map_view_req& q, proto::map_view_rep& p) {
  Process& proc = *ctx.conn.process;
  Object* o = find_handle(proc, q.handle);
  auto* sp = o ? std::get_if<std::shared_ptr<Section>>(o) : nullptr;
  if (!sp) return ERROR_INVALID_HANDLE;
  auto s = *sp;
  // The offset must be a multiple of 65536 and lie inside the section. With a size of 0x30000,
  // offset 0x20000 passes and 0x30000 fails.
  if (q.offset % kGranularity != 0 || q.offset >= s->size) return ERROR_INVALID_PARAMETER;
  // A byte count of 0 means through the end. Otherwise the end must fit: offset 0x20000 with
  // 0x10000 bytes fits a 0x30000 section, while 0x10001 bytes is denied.
  if (q.bytes != 0 && q.offset + q.bytes > s->size) return ERROR_ACCESS_DENIED;
  // The whole section is handed out, and p.size is its full size. Sending a duplicate leaves the
  // section's own fd open for later views.
  int fd = dup(s->fd);
  if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
  // View ids count up per process. Each view holds a section reference until it is unmapped or the
  // process goes.
  uint32_t id = proc.next_view++;
  proc.views[id] = View{s};
  ++s->refs;
  p.view = id;
  p.size = s->size;
  p.memory = fd;  // sent with the reply, then closed here
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::unmap_view_req& q, proto::unmap_view_rep&) {
  Process& proc = *ctx.conn.process;
  auto it = proc.views.find(q.view);
  // An unknown view id is an invalid parameter.
  if (it == proc.views.end()) return ERROR_INVALID_PARAMETER;
  auto s = it->second.section;
  proc.views.erase(it);
  if (--s->refs == 0 && !s->name.empty()) named_sections_.erase(s->name);
  return 0;
}

// ---- mutexes ----------------------------------------------------------------

uint32_t Server::handle(Ctx& ctx, const proto::create_mutex_req& q, proto::create_mutex_rep& p) {
  Process& proc = *ctx.conn.process;
  if (q.name.size() > kMaxObjectName) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Mutex> m;
  if (!q.name.empty()) {
    // A name held by a section cannot also name a mutex.
    if (named_sections_.count(q.name)) return ERROR_INVALID_HANDLE;
    // An expired entry leaves m empty, so a new mutex is made and takes over the name.
    if (auto it = named_mutexes_.find(q.name); it != named_mutexes_.end()) m = it->second.lock();
  }
  if (m) {
    p.existed = 1;  // the initial ownership request is ignored, as on Windows
  } else {
    m = std::make_shared<Mutex>();
    m->name = q.name;
    // The creating connection becomes owner at once, with a recursion of one.
    if (q.initial_owner) {
      m->owner = &ctx.conn;
      m->recursion = 1;
    }
    if (!q.name.empty()) named_mutexes_[q.name] = m;
  }
  uint32_t h = add_handle(proc, m);
  if (!h) return ERROR_NO_SYSTEM_RESOURCES;
  // Every handle counts once, whether the mutex was just made or already existed.
  ++m->refs;
  p.handle = h;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::open_mutex_req& q, proto::open_mutex_rep& p) {
  auto it = named_mutexes_.find(q.name);
  // Fails with ERROR_FILE_NOT_FOUND for an unknown name or an expired entry.
  std::shared_ptr<Mutex> m = it == named_mutexes_.end() ? nullptr : it->second.lock();
  if (!m) return ERROR_FILE_NOT_FOUND;
  uint32_t h = add_handle(*ctx.conn.process, m);
  if (!h) return ERROR_NO_SYSTEM_RESOURCES;
  ++m->refs;
  p.handle = h;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::release_mutex_req& q, proto::release_mutex_rep&) {
  Object* o = find_handle(*ctx.conn.process, q.handle);
  auto* mp = o ? std::get_if<std::shared_ptr<Mutex>>(o) : nullptr;
  if (!mp) return ERROR_INVALID_HANDLE;
  auto m = *mp;
  // Only the owning connection may release. Each call undoes one acquire, so a mutex taken twice
  // needs two releases before mutex_released lets waiters in.
  if (m->owner != &ctx.conn) return ERROR_NOT_OWNER;
  if (--m->recursion == 0) {
    m->owner = nullptr;
    mutex_released(m);
  }
  return 0;
}

void Server::object_signaled(const Waitable& o) {
  // Waiters are served in the order they connected, which is stable. Answering
  // a waiter whose peer has died drops its connection (and abandons a mutex
  // again, recursively), so walk a copy of the ids rather than conns_ itself.
  std::vector<uint64_t> waiting;
  for (auto& [id, c] : conns_)
    if (c->wait) waiting.push_back(id);
  for (uint64_t id : waiting) {
    // After a waiter takes the mutex it has an owner again, so the rest keep waiting. A signaled
    // thread object is offered to every waiter.
    if (auto* m = std::get_if<std::shared_ptr<Mutex>>(&o); m && (*m)->owner) return;
    Connection* c = find_conn(id);
    // An earlier answer may have dropped this connection or ended its wait.
    if (!c || !c->wait) continue;
    for (auto& w : c->wait->objects)
      if (w == o) {
        // try_satisfy checks the whole wait again, so a wait_all waiter may still keep waiting.
        try_satisfy(*c);
        break;
      }
  }
}

// ---- threads ------------------------------------------------------------------

void Server::thread_ended(Process& p, uint32_t tid, uint32_t code) {
  auto it = p.thread_objs.find(tid);
  // The entry is erased even when the object has expired, so a second end for the same tid does
  // nothing.
  if (it == p.thread_objs.end()) return;
  std::shared_ptr<ThreadObj> t = it->second.lock();
  p.thread_objs.erase(it);
  // Only the first end counts; its exit code is kept.
  if (!t || t->signaled) return;
  t->signaled = true;
  t->exit_code = code;
  object_signaled(t);
}

uint32_t Server::handle(Ctx& ctx, const proto::create_thread_req& q, proto::create_thread_rep& p) {
  Process& proc = *ctx.conn.process;
  // A tid of 0 is refused.
  if (!q.tid) return ERROR_INVALID_PARAMETER;
  auto t = std::make_shared<ThreadObj>();
  t->pid = proc.pid;
  t->tid = q.tid;
  uint32_t h = add_handle(proc, t);
  if (!h) return ERROR_NO_SYSTEM_RESOURCES;
  // The process keeps only a weak reference keyed by tid. Creating again with the same tid
  // replaces it, and thread_ended then signals the newest object.
  proc.thread_objs[q.tid] = t;
  p.handle = h;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::thread_exit_req& q, proto::thread_exit_rep&) {
  // The connection's own tid is used; a connection without a process is ignored.
  if (ctx.conn.process) thread_ended(*ctx.conn.process, ctx.conn.tid, q.exit_code);
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::thread_info_req& q, proto::thread_info_rep& p) {
  Object* o = find_handle(*ctx.conn.process, q.handle);
  auto* tp = o ? std::get_if<std::shared_ptr<ThreadObj>>(o) : nullptr;
  if (!tp) return ERROR_INVALID_HANDLE;
  p.tid = (*tp)->tid;
  // The exit code is whatever is stored so far; only thread_ended sets it.
  p.exit_code = (*tp)->exit_code;
  return 0;
}

// ---- waits ------------------------------------------------------------------

bool Server::try_satisfy(Connection& c) {
  PendingWait& w = *c.wait;
  auto available = [&](const Waitable& o) {
    // A thread object is available once signaled. A mutex is available when unowned or already
    // owned by this connection, which makes it recursive.
    if (auto* t = std::get_if<std::shared_ptr<ThreadObj>>(&o)) return (*t)->signaled;
    // Waits only ever hold mutexes and thread objects, so the other case is a mutex.
    auto& m = std::get<std::shared_ptr<Mutex>>(o);
    return !m->owner || m->owner == &c;
  };
  // Taking a mutex makes the thread its owner; a thread object is only looked at.
  auto acquire = [&](const Waitable& o) {
    auto* mp = std::get_if<std::shared_ptr<Mutex>>(&o);
    if (!mp) return false;
    auto& m = *mp;
    // The abandoned flag is reported to the first taker only, then cleared.
    bool abandoned = m->abandoned;
    m->abandoned = false;
    if (m->owner == &c) {
      ++m->recursion;
    } else {
      m->owner = &c;
      m->recursion = 1;
    }
    return abandoned;
  };
  // wait_all with no objects falls through to the loop below, where only the queue can end it.
  if (w.wait_all && !w.objects.empty()) {
    // Every object, and with a wake mask the queue's input as well.
    bool all = !w.wake_mask || queue_wakes(c);
    for (auto& o : w.objects) all = all && available(o);
    // Nothing is taken unless everything is available, so a failed check leaves mutex ownership as
    // it was.
    if (!all) return false;
    bool abandoned = false;
    for (auto& o : w.objects) abandoned |= acquire(o);
    finish_wait(c, abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
    return true;
  }
  // The lowest available index wins. If objects[1] is an abandoned mutex, the result is 1 + 0x80 =
  // 0x81.
  for (size_t i = 0; i < w.objects.size(); ++i) {
    if (available(w.objects[i])) {
      bool abandoned = acquire(w.objects[i]);
      finish_wait(c, static_cast<uint32_t>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0));
      return true;
    }
  }
  // The queue comes after the objects, as its result follows theirs.
  if (queue_wakes(c)) {
    // With two objects, queue input gives 2.
    finish_wait(c, WAIT_OBJECT_0 + static_cast<uint32_t>(w.objects.size()));
    return true;
  }
  return false;  // a sleep ends by its time-out only
}

void Server::finish_wait(Connection& c, uint32_t result) {
  // Moving the wait out leaves c.wait empty before the reply goes. Cancelling the timer stops it
  // from finishing a wait that is already over.
  auto w = std::move(c.wait);
  if (w->timer) cancel(w->timer);
  proto::wait_rep rep;
  rep.result = result;
  reply_later(Later{c.id, w->seq}, 0, rep);
}

uint32_t Server::handle(Ctx& ctx, const proto::wait_req& q, proto::wait_rep& p) {
  Connection& c = ctx.conn;
  // A connection gets one wait at a time, a blocked connection none, and at most 64 handles.
  if (c.wait || c.blocked || q.handles.size() > kMaxWaitObjects) return ERROR_INVALID_PARAMETER;
  auto w = std::make_unique<PendingWait>();
  w->seq = ctx.seq;
  w->wait_all = q.wait_all != 0;
  w->wake_mask = q.wake_mask;
  w->input_available = (q.flags & kInputAvailable) != 0;
  // Every handle must name a mutex or a thread object. Anything else fails the whole request
  // before any state is set.
  for (uint32_t h : q.handles) {
    Object* o = find_handle(*c.process, h);
    if (auto* m = o ? std::get_if<std::shared_ptr<Mutex>>(o) : nullptr)
      w->objects.push_back(*m);
    else if (auto* t = o ? std::get_if<std::shared_ptr<ThreadObj>>(o) : nullptr)
      w->objects.push_back(*t);
    else
      return ERROR_INVALID_HANDLE;
  }
  // A thread that waits runs an event-driven life from now on: it counts for idleness.
  c.tracked = true;
  if (c.process) c.process->started = true;
  c.wait = std::move(w);
  // finish_wait has already sent the answer through reply_later.
  if (try_satisfy(c)) return proto::kPending;  // answered already
  // A zero time-out is a poll: the wait is dropped and WAIT_TIMEOUT returned.
  if (q.timeout_ms == 0) {
    c.wait.reset();
    p.result = WAIT_TIMEOUT;
    return 0;
  }
  if (q.timeout_ms != kInfinite) {
    uint64_t id = c.id;
    // The timer looks the connection up by id, since it may be gone. It clears the timer first so
    // finish_wait does not cancel the timer that is running.
    c.wait->timer = schedule(now() + q.timeout_ms, [this, id] {
      if (Connection* cc = find_conn(id); cc && cc->wait) {
        cc->wait->timer = 0;
        finish_wait(*cc, WAIT_TIMEOUT);
      }
    });
  }
  return proto::kPending;
}

}  // namespace deskd
