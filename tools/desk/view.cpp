// view [--port N] [--open]: the machine's desktop, live, in a browser of this
// computer. An HTTP server on the loopback address serves the page (built
// into desk) to whoever has the start's random token; a WebSocket carries the
// screen's changed rectangles to the page as PNG tiles, the side panel's
// state as JSON, and the person's mouse, keys and panel buttons back (with
// what became of a panel's request, or why it was refused).
//
// Three threads, each with its own connection to the session server: the
// network (one Asio loop, which owns the sessions), the screen (it asks for
// the frames since the last one and encodes what changed) and the input (it
// sends mouse and keys the way desk mouse and desk key do, one after the
// other, each once the machine is idle again).
#include <png.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>  // before Asio, whose coroutine header needs it and does not include it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "context.h"
#include "keyboard.h"
#include "view_assets.h"

namespace desk {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// How often the screen is asked for what changed: a frame of a 60 Hz display.
constexpr auto kFramePeriod = std::chrono::milliseconds(15);
// The side panel changes slowly; it is read a few times a second.
constexpr auto kPanelPeriod = std::chrono::milliseconds(200);
// More rectangles than this in one frame travel as their bounding box.
constexpr size_t kMaxTiles = 24;
// A page that reads more slowly than the screen changes gets the whole screen
// again instead of an ever longer queue.
constexpr size_t kMaxQueued = 16;
constexpr size_t kTraceLines = 12, kSoundLines = 8;
// Real time the input waits for the machine to take a change.
constexpr uint32_t kIdleTimeoutMs = 5000, kAdvanceTimeoutMs = 30000;
constexpr uint32_t kMouseButtons = 0x7E;  // the MOUSEEVENTF_ button bits mouse_input takes
constexpr int32_t kMaxCoordinate = 100000;
constexpr uint32_t kMaxAdvanceMs = 60000;

// ---- PNG tiles ---------------------------------------------------------------

void append_png(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// A rectangle of the screen as PNG rows: one byte a pixel into `colours`
// when it has at most 256 of them, else 8-bit RGB.
struct Rows {
  int width = 0, height = 0;
  std::vector<uint32_t> colours;  // empty: RGB
  std::vector<png_byte> bytes;    // the rows, one after the other
};

// The classic look draws with few colours: a rectangle of at most 256 goes
// as a palette of 1, 2, 4 or 8 bits a pixel, several times smaller than RGB.
Rows rows_of(const uint32_t* screen, uint32_t stride, int x, int y, int w, int h) {
  Rows out{w, h, {}, std::vector<png_byte>(static_cast<size_t>(w) * h)};
  std::unordered_map<uint32_t, uint8_t> index;
  uint32_t last = 0;
  uint8_t last_index = 0;
  for (int r = 0; r < h; ++r) {
    const uint32_t* src = screen + static_cast<size_t>(y + r) * stride + x;
    for (int c = 0; c < w; ++c) {
      uint32_t p = src[c] & 0xFFFFFF;
      if (out.colours.empty() || p != last) {
        auto [at, added] = index.try_emplace(p, static_cast<uint8_t>(out.colours.size()));
        if (added && out.colours.size() == 256) {
          out.colours.clear();
          break;
        }
        if (added) out.colours.push_back(p);
        last = p;
        last_index = at->second;
      }
      out.bytes[static_cast<size_t>(r) * w + c] = last_index;
    }
    if (out.colours.empty()) break;
  }
  if (!out.colours.empty()) return out;
  out.bytes.resize(static_cast<size_t>(w) * h * 3);
  for (int r = 0; r < h; ++r) {
    const uint32_t* src = screen + static_cast<size_t>(y + r) * stride + x;
    png_byte* dst = &out.bytes[static_cast<size_t>(r) * w * 3];
    for (int c = 0; c < w; ++c) {
      dst[c * 3] = static_cast<png_byte>(src[c] >> 16);
      dst[c * 3 + 1] = static_cast<png_byte>(src[c] >> 8);
      dst[c * 3 + 2] = static_cast<png_byte>(src[c]);
    }
  }
  return out;
}

int depth_of(size_t colours) { return colours == 0 ? 8 : colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

// The rows as a PNG appended to `out`. (Nothing set between setjmp and a
// longjmp may live in a register: the sizes are read from `rows` each time.)
void encode_png(const Rows& rows, std::string& out) {
  std::vector<png_color> table;
  for (uint32_t c : rows.colours)
    table.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  const size_t start = out.size();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.resize(start);
    throw std::runtime_error("cannot encode a tile of the screen");
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  const size_t n = rows.colours.size();
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), depth_of(n),
               n ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (n) {
    png_set_PLTE(png, info, table.data(), static_cast<int>(n));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);  // indexed rows compress better unfiltered
  }
  png_write_info(png, info);
  if (n) png_set_packing(png);  // a byte a pixel in, packed to the depth
  for (int r = 0; r < rows.height; ++r)
    png_write_row(png, &rows.bytes[static_cast<size_t>(r) * rows.width * (n ? 1 : 3)]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

struct Rect {
  int left, top, right, bottom;
};

// One frame as the page reads it (little-endian): u8 1, u8 whole screen,
// u16 tiles, u32 frame, u16 width, u16 height; then per tile u16 x, u16 y,
// u32 bytes and the PNG.
std::string frame_message(const uint32_t* screen, uint32_t width, uint32_t height, uint64_t frame,
                          std::vector<Rect> rects, bool whole) {
  if (whole) rects = {{0, 0, static_cast<int>(width), static_cast<int>(height)}};
  // Rectangles are the server's, clipped to the screen all the same.
  std::vector<Rect> tiles;
  for (Rect r : rects) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<int>(width));
    r.bottom = std::min(r.bottom, static_cast<int>(height));
    if (r.left < r.right && r.top < r.bottom) tiles.push_back(r);
  }
  if (tiles.size() > kMaxTiles) {
    Rect box = tiles[0];
    for (const Rect& r : tiles) {
      box.left = std::min(box.left, r.left);
      box.top = std::min(box.top, r.top);
      box.right = std::max(box.right, r.right);
      box.bottom = std::max(box.bottom, r.bottom);
    }
    tiles = {box};
  }
  std::string m;
  m.push_back(1);
  m.push_back(whole ? 1 : 0);
  put16(m, static_cast<uint32_t>(tiles.size()));
  put32(m, static_cast<uint32_t>(frame));
  put16(m, width);
  put16(m, height);
  for (const Rect& r : tiles) {
    put16(m, static_cast<uint32_t>(r.left));
    put16(m, static_cast<uint32_t>(r.top));
    size_t at = m.size();
    put32(m, 0);
    encode_png(rows_of(screen, width, r.left, r.top, r.right - r.left, r.bottom - r.top), m);
    uint32_t bytes = static_cast<uint32_t>(m.size() - at - 4);
    for (int i = 0; i < 4; ++i) m[at + i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
  }
  return m;
}

// ---- the address and its token ----------------------------------------------

std::string new_token() {
  std::random_device dev;  // the kernel's random source
  std::string t;
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    uint32_t v = dev();
    for (int j = 0; j < 4; ++j, v >>= 8) {
      t.push_back(hex[(v >> 4) & 0xF]);
      t.push_back(hex[v & 0xF]);
    }
  }
  return t;
}

// The value of `name` in a request target's query, "" when absent.
std::string query_value(std::string_view target, std::string_view name) {
  size_t q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

// Compares in a time that does not depend on where the texts differ.
bool same_token(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// ---- what the threads share ---------------------------------------------------

class Hub;

// The person's requests, from the pages to the input thread.
class InputQueue {
 public:
  void push(json command) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(command));
    }
    ready_.notify_one();
  }
  // Blocks for the next command; nullopt once stopped.
  std::optional<json> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
    if (stopped_) return std::nullopt;
    json j = std::move(queue_.front());
    queue_.pop_front();
    // Moves in a row: only the last one matters, as with a fast hand.
    if (j.value("t", "") == "mouse" && j.value("flags", 0u) == 0 && !queue_.empty() &&
        queue_.front().value("t", "") == "mouse" && queue_.front().value("flags", 0u) == 0)
      return json{{"t", "skip"}};
    return j;
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<json> queue_;
  bool stopped_ = false;
};

// ---- the sessions (network thread only) -------------------------------------

class WsSession;

// The open pages and what every new one must be sent first.
class Hub {
 public:
  Hub(asio::io_context& io, InputQueue& input) : io_(io), input_(input) {}
  asio::io_context& io() { return io_; }
  InputQueue& input() { return input_; }

  void join(const std::shared_ptr<WsSession>& s);
  void leave(const std::shared_ptr<WsSession>& s) { sessions_.erase(s); }
  // A frame from the screen thread: `tiles` for the pages that have the
  // screen, `whole` (when made) for those that wait for it.
  // After a change of the screen's size every page takes the whole screen.
  void frame(std::shared_ptr<const std::string> tiles, std::shared_ptr<const std::string> whole, bool resized);
  // The panel's state: `whole` for pages that join, `news` for the others.
  void panel(std::shared_ptr<const std::string> whole, std::shared_ptr<const std::string> news);
  // What became of a person's request, for every open page to show.
  void say(const std::string& text);
  void close_all();

  // Set when a page waits for the whole screen; the screen thread takes it.
  std::atomic<bool> want_whole{false};

 private:
  asio::io_context& io_;
  InputQueue& input_;
  std::set<std::shared_ptr<WsSession>> sessions_;
  std::shared_ptr<const std::string> panel_;
};

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket&& socket, Hub& hub) : ws_(std::move(socket)), hub_(hub) {}

  void start(http::request<http::string_body> req) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(64 * 1024);  // the page sends small JSON texts only
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->hub_.join(self);
      self->read();
    });
  }

  bool needs_whole = true;

  void send(std::shared_ptr<const std::string> m, bool binary) {
    if (closed_) return;
    if (queue_.size() >= kMaxQueued) {
      // Too slow for the screen's changes: drop what waits and start over
      // from a whole screen.
      std::erase_if(queue_, [](const Out& o) { return o.binary; });
      needs_whole = true;
      hub_.want_whole = true;
      if (!binary) queue_.push_back({std::move(m), binary});
      if (!writing_) write();
      return;
    }
    queue_.push_back({std::move(m), binary});
    if (!writing_) write();
  }

  // At the end: the page sees the connection drop and says so.
  void close() {
    closed_ = true;
    beast::get_lowest_layer(ws_).close();
  }

 private:
  struct Out {
    std::shared_ptr<const std::string> data;
    bool binary;
  };

  void read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->closed_ = true;
        self->hub_.leave(self);
        return;
      }
      self->take(beast::buffers_to_string(self->in_.data()));
      self->in_.consume(self->in_.size());
      self->read();
    });
  }

  // A command of the page; what is not one is dropped (and said on stderr).
  void take(const std::string& text) {
    json j = json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("t") || !j["t"].is_string()) {
      std::cerr << "desk view: ignored a message that is not a command\n";
      return;
    }
    hub_.input().push(std::move(j));
  }

  void write() {
    if (queue_.empty() || closed_) {
      writing_ = false;
      return;
    }
    writing_ = true;
    ws_.binary(queue_.front().binary);
    ws_.async_write(asio::buffer(*queue_.front().data), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->closed_ = true;
        self->queue_.clear();
        self->writing_ = false;
        return;
      }
      self->queue_.pop_front();
      self->write();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  Hub& hub_;
  beast::flat_buffer in_;
  std::deque<Out> queue_;
  bool writing_ = false, closed_ = false;
};

void Hub::join(const std::shared_ptr<WsSession>& s) {
  sessions_.insert(s);
  if (panel_) s->send(panel_, false);
  want_whole = true;
}

void Hub::frame(std::shared_ptr<const std::string> tiles, std::shared_ptr<const std::string> whole, bool resized) {
  for (const auto& s : sessions_) {
    if (s->needs_whole || resized) {
      if (!whole) {
        want_whole = true;  // it joined after the screen thread looked
        continue;
      }
      s->needs_whole = false;
      s->send(whole, true);
    } else if (tiles) {
      s->send(tiles, true);
    }
  }
}

void Hub::panel(std::shared_ptr<const std::string> whole, std::shared_ptr<const std::string> news) {
  panel_ = whole;
  for (const auto& s : sessions_) s->send(news, false);
}

void Hub::say(const std::string& text) {
  auto m = std::make_shared<const std::string>(
      json{{"t", "said"}, {"text", text}}.dump(-1, ' ', false, json::error_handler_t::replace));
  for (const auto& s : sessions_) s->send(m, false);
}

void Hub::close_all() {
  for (const auto& s : sessions_) s->close();
  sessions_.clear();
}

// One HTTP connection: the page's files for the token's holder, and the
// upgrade to the WebSocket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Hub& hub, const std::string& token)
      : stream_(std::move(socket)), hub_(hub), token_(token) {}

  void read() {
    req_ = {};
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(stream_, buffer_, req_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;  // closed, timed out or not HTTP: nothing to answer
      self->answer();
    });
  }

 private:
  void answer() {
    std::string_view target(req_.target().data(), req_.target().size());
    std::string_view path = target.substr(0, target.find('?'));
    bool allowed = same_token(query_value(target, "token"), token_);
    if (allowed && path == "/ws" && websocket::is_upgrade(req_)) {
      stream_.expires_never();
      std::make_shared<WsSession>(stream_.release_socket(), hub_)->start(std::move(req_));
      return;
    }
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(req_.version());
    res->keep_alive(req_.keep_alive());
    res->set(http::field::server, "desk view");
    res->set(http::field::cache_control, "no-store");
    res->set(http::field::content_type, "text/plain; charset=utf-8");
    if (!allowed) {
      res->result(http::status::forbidden);
      res->body() = "This address needs the token desk view printed (?token=...).\n";
    } else if (req_.method() != http::verb::get && req_.method() != http::verb::head) {
      res->result(http::status::method_not_allowed);
      res->body() = "Only GET.\n";
    } else if (const ViewAsset* a = find(path == "/" ? "/index.html" : path)) {
      res->result(http::status::ok);
      res->set(http::field::content_type, beast::string_view(a->type.data(), a->type.size()));
      res->set("X-Content-Type-Options", "nosniff");
      res->body() = std::string(a->body);
      // The page names its script and style with the token, so that they load too.
      if (a->path == "/index.html")
        for (size_t at; (at = res->body().find("{{token}}")) != std::string::npos;)
          res->body().replace(at, 9, token_);
    } else {
      res->result(http::status::not_found);
      res->body() = "Not found.\n";
    }
    res->prepare_payload();
    if (req_.method() == http::verb::head) res->body().clear();  // the length stays the GET's
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
      if (ec || !res->keep_alive()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->read();
    });
  }

  static const ViewAsset* find(std::string_view path) {
    for (const ViewAsset& a : kViewAssets)
      if (a.path == path) return &a;
    return nullptr;
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> req_;
  Hub& hub_;
  const std::string& token_;
};

void accept(tcp::acceptor& acceptor, Hub& hub, const std::string& token) {
  acceptor.async_accept([&acceptor, &hub, &token](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) std::make_shared<HttpSession>(std::move(socket), hub, token)->read();
    accept(acceptor, hub, token);
  });
}

// ---- the screen and the panel (screen thread) --------------------------------

// A connection of its own, opened in the thread that uses it.
void open_like(Context& mine, const Context& main) {
  mine.machine_option = main.machine_option;
  mine.command_line = main.command_line;
}

// Connects at once, so that a lost connection tells the machine has ended.
bool connect(Context& ctx) {
  try {
    ctx.hello();
    return true;
  } catch (const Failure& f) {
    std::cerr << "desk view: " << f.what() << "\n";
    return false;
  }
}

class Watcher {
 public:
  Watcher(const Context& main, Hub& hub) : hub_(hub) { open_like(ctx_, main); }

  // Runs until stopped or until the machine ends (then returns false).
  bool run(const std::atomic<bool>& stop, std::mutex& m, std::condition_variable& wake) {
    if (!connect(ctx_)) return false;
    auto next_panel = Clock::now();
    while (!stop) {
      try {
        screen();
        if (Clock::now() >= next_panel) {
          panel();
          next_panel = Clock::now() + kPanelPeriod;
        }
      } catch (const Failure& f) {
        if (!ctx_.connected()) return false;  // the channel closes itself when the server has gone
        std::cerr << "desk view: " << f.what() << "\n";
      }
      std::unique_lock lock(m);
      wake.wait_for(lock, kFramePeriod, [&] { return stop.load(); });
    }
    return true;
  }

 private:
  void screen() {
    bool whole = hub_.want_whole.exchange(false);
    auto rep = ctx_.call<proto::Req::screen_capture>({frame_}, "cannot capture the screen");
    std::unique_ptr<int, void (*)(int*)> fd(&rep.memory, [](int* p) { close(*p); });
    bool changed = frame_ != 0 && !rep.changed.empty();
    bool resized = frame_ != 0 && (rep.width != width_ || rep.height != height_);
    if (resized) whole = true;
    frame_ = rep.frame;
    width_ = rep.width;
    height_ = rep.height;
    if (!changed && !whole) return;
    size_t bytes = static_cast<size_t>(rep.width) * rep.height * 4;
    void* px = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, rep.memory, 0);
    if (px == MAP_FAILED) throw Failure("cannot read the screen's pixels");
    std::shared_ptr<const std::string> tiles, all;
    try {
      auto screen = static_cast<const uint32_t*>(px);
      if (changed) {
        std::vector<Rect> rects;
        for (const auto& r : rep.changed) rects.push_back({r.left, r.top, r.right, r.bottom});
        tiles = std::make_shared<std::string>(frame_message(screen, rep.width, rep.height, rep.frame, rects, false));
      }
      if (whole) all = std::make_shared<std::string>(frame_message(screen, rep.width, rep.height, rep.frame, {}, true));
    } catch (...) {
      munmap(px, bytes);
      throw;
    }
    munmap(px, bytes);
    asio::post(hub_.io(), [&hub = hub_, tiles, all, resized] { hub.frame(tiles, all, resized); });
  }

  void panel() {
    auto info = ctx_.call<proto::Req::machine_info>({}, "cannot read the clock");
    auto devices = ctx_.call<proto::Req::device_list>({2}, "cannot list the devices");
    auto trace = ctx_.call<proto::Req::trace_read>({trace_seq_, 0, 0}, "cannot read the debug output");
    auto sounds = ctx_.call<proto::Req::sounds_read>({}, "cannot read the sounds played");
    auto ps = ctx_.call<proto::Req::ps>({}, "cannot list the processes");
    json fresh = json::array();
    for (const auto& e : trace.entries) {
      trace_seq_ = std::max(trace_seq_, e.seq);
      std::string text = ctx_.from_machine(e.text);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      trace_.push_back({{"pid", e.pid}, {"text", text}});
      if (trace_.size() > kTraceLines) trace_.pop_front();
      fresh.push_back(trace_.back());
      if (fresh.size() > kTraceLines) fresh.erase(fresh.begin());
    }
    json cameras = json::array();
    for (const auto& d : devices.devices)
      if (d.driver) cameras.push_back({{"name", d.name}, {"present", d.present != 0}});
    json played = json::array();
    size_t first = sounds.entries.size() > kSoundLines ? sounds.entries.size() - kSoundLines : 0;
    for (size_t i = first; i < sounds.entries.size(); ++i)
      played.push_back({{"time_ms", sounds.entries[i].time_ms},
                        {"name", ctx_.from_machine(sounds.entries[i].name)},
                        {"how", sounds.entries[i].how}});
    // The running programs, which the panel can give a command (as another
    // program of the machine would: nothing on the screen sends some of them).
    json programs = json::array();
    for (const auto& p : ps.processes) {
      if (p.kind != 0 || p.state == 2) continue;
      std::string image = ctx_.from_machine(p.image);
      programs.push_back({{"pid", p.pid}, {"name", image.substr(image.find_last_of("\\/") + 1)}});
    }
    json lines = json::array();
    for (const auto& l : trace_) lines.push_back(l);
    // A real clock runs on in the page: only a manual one's time is news.
    json clock = {{"manual", info.clock_manual != 0}, {"now_ms", info.clock_manual ? info.now_ms : 0}};
    json state = {{"t", "panel"},          {"clock", clock},        {"cameras", cameras},
                  {"trace", lines},         {"trace_kept", kTraceLines}, {"sounds", played},
                  {"programs", programs}};
    std::string text = state.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text == last_panel_) return;
    last_panel_ = text;
    // The real clock's time, read now, lets the page run it on.
    if (!info.clock_manual) state["clock"]["now_ms"] = info.now_ms;
    auto dump = [](const json& j) {
      return std::make_shared<const std::string>(j.dump(-1, ' ', false, json::error_handler_t::replace));
    };
    // A page that has the panel gets only the lines it has not seen.
    auto whole = dump(state);
    state.erase("trace");
    if (!fresh.empty()) state["trace_add"] = fresh;
    auto news = dump(state);
    asio::post(hub_.io(), [&hub = hub_, whole, news] { hub.panel(whole, news); });
  }

  Context ctx_;
  Hub& hub_;
  uint64_t frame_ = 0, trace_seq_ = 0;
  uint32_t width_ = 0, height_ = 0;
  std::deque<json> trace_;
  std::string last_panel_;
};

// ---- the person's input (input thread) ---------------------------------------

class Hands {
 public:
  Hands(const Context& main, Hub& hub) : hub_(hub) { open_like(ctx_, main); }

  // Sends each command as it comes; returns false when the machine ended.
  bool run(InputQueue& queue) {
    if (!connect(ctx_)) return false;
    while (auto command = queue.pop()) {
      try {
        take(*command);
      } catch (const Failure& f) {
        if (!ctx_.connected()) return false;  // the channel closes itself when the server has gone
        std::cerr << "desk view: " << f.what() << "\n";
        say(f.what());
      } catch (const json::exception&) {
        std::cerr << "desk view: ignored a command with a field of the wrong type\n";
        say("ignored a command with a field of the wrong type");
      }
    }
    return true;
  }

 private:
  // A whole number within [min, max] from a command, or a Failure naming it.
  static int64_t number(const json& c, const char* name, int64_t min, int64_t max) {
    auto f = c.find(name);
    if (f == c.end() || !f->is_number()) throw Failure(std::string("ignored a command without a number ") + name);
    double v = f->get<double>();
    if (!(v >= static_cast<double>(min) && v <= static_cast<double>(max)))
      throw Failure(std::string("ignored a command whose ") + name + " is out of range");
    return static_cast<int64_t>(v);
  }

  void take(const json& c) {
    const std::string kind = c["t"];
    if (kind == "mouse") {
      auto x = static_cast<int32_t>(number(c, "x", -kMaxCoordinate, kMaxCoordinate));
      auto y = static_cast<int32_t>(number(c, "y", -kMaxCoordinate, kMaxCoordinate));
      auto flags = static_cast<uint32_t>(c.contains("flags") ? number(c, "flags", 0, kMouseButtons) : 0);
      if (flags & ~kMouseButtons) throw Failure("ignored a mouse change with unknown buttons");
      ctx_.call<proto::Req::mouse_input>({x, y, flags}, "cannot move the mouse");
      idle();
    } else if (kind == "key") {
      auto vk = static_cast<uint32_t>(number(c, "vk", 1, 254));
      rtl::Key k = rtl::key_of_vk(static_cast<uint8_t>(vk));
      if (c.value("extended", false)) k.extended = true;
      bool up = c.value("up", false);
      ctx_.call<proto::Req::key_input>({0, k.vk, k.scan, up ? 1u : 0u, k.extended ? 1u : 0u}, "cannot press the key");
      idle();
    } else if (kind == "clock") {
      auto ms = static_cast<uint32_t>(number(c, "ms", 1, kMaxAdvanceMs));
      ctx_.call<proto::Req::clock_advance>({ms, kAdvanceTimeoutMs}, "cannot advance the clock");
    } else if (kind == "plug") {
      std::string name = c.at("name");
      bool present = c.at("present");
      ctx_.call<proto::Req::device_plug>({name, present ? 1u : 0u}, "cannot plug or unplug " + name);
    } else if (kind == "command") {
      auto pid = static_cast<uint32_t>(number(c, "pid", 1, UINT32_MAX));
      auto id = static_cast<uint16_t>(number(c, "id", 0, 0xFFFF));
      auto w = main_window_of(ctx_, pid);
      if (!w) throw Failure("process " + std::to_string(pid) + " has no main window to take a command");
      post_command(ctx_, w->hwnd, id);
      idle();
      say("posted command " + std::to_string(id) + " to window " + hex32(w->hwnd) + " of process " +
          std::to_string(pid));
    } else if (kind != "skip") {
      throw Failure("ignored an unknown command \"" + kind + "\"");
    }
  }

  // Each change is taken before the next, as desk mouse and desk key do.
  void idle() {
    proto::wait_idle_rep rep;
    uint32_t st = ctx_.try_call<proto::Req::wait_idle>({kIdleTimeoutMs}, rep);
    if (st && st != kErrTimeout) ctx_.fail(st, "cannot wait for idleness", {});
  }

  void say(std::string text) {
    asio::post(hub_.io(), [&hub = hub_, text = std::move(text)] { hub.say(text); });
  }

  Context ctx_;
  Hub& hub_;
};

// The browser runs on its own: a grandchild, so that desk has no child to reap.
void open_browser(const std::string& url) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (pid < 0) {
    std::cerr << "desk view: cannot start xdg-open; open the address yourself\n";
    return;
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

void add_view_verbs(CLI::App& app, Context& ctx) {
  struct Opts {
    std::string port = "0";
    bool open = false;
  };
  auto o = std::make_shared<Opts>();
  CLI::App* view = app.add_subcommand("view", "Show the machine's desktop live in a browser, and use it there");
  view->add_option("--port", o->port, "The port on 127.0.0.1 (default: a free one)")->option_text("N");
  view->add_flag("--open", o->open, "Open the address in this computer's browser (xdg-open)");
  view->footer(
      "Serves http://127.0.0.1:N/ to this computer only, with a token that is new at each start: the\n"
      "address printed is the only way in. The page shows the screen as it changes and sends your\n"
      "mouse and keys to the machine; its panel has the clock, the cameras, the debug output, the\n"
      "sounds played, and posts WM_COMMAND to a program's main window (as desk main-window finds\n"
      "it). Runs until the machine stops or Ctrl-C.");
  view->callback([&ctx, o] {
    uint16_t port = static_cast<uint16_t>(parse_number(o->port, "--port", 0, 65535));
    // The machine must be there: a view of nothing is no use.
    ctx.hello();
    auto size = ctx.call<proto::Req::screen_info>({}, "cannot read the screen's size");

    // Ctrl-C and a stop end the loop; the signals go to the network thread's
    // set, not to whichever thread they happen to hit.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    asio::io_context io(1);
    tcp::acceptor acceptor(io);
    beast::error_code ec;
    tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw Failure("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    port = acceptor.local_endpoint().port();

    const std::string token = new_token();
    InputQueue input;
    Hub hub(io, input);
    accept(acceptor, hub, token);

    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
    ctx.print(json{{"url", url}, {"port", port}, {"width", size.width}, {"height", size.height}},
              url + "\n(desk view of " + ctx.machine_dir() + "; Ctrl-C ends it)");
    if (o->open) open_browser(url);

    std::atomic<bool> stop{false};
    std::atomic<bool> machine_ended{false};
    std::mutex m;
    std::condition_variable wake;
    auto end_all = [&] {
      asio::post(io, [&] {
        acceptor.close();
        hub.close_all();
        io.stop();
      });
    };
    std::thread screen([&] {
      Watcher w(ctx, hub);
      if (!w.run(stop, m, wake)) {
        machine_ended = true;
        end_all();
      }
    });
    std::thread hands([&] {
      Hands h(ctx, hub);
      if (!h.run(input)) {
        machine_ended = true;
        end_all();
      }
    });

    asio::signal_set ends(io, SIGINT, SIGTERM, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    ends.async_wait([&](beast::error_code e, int) {
      if (!e) end_all();
    });
    io.run();

    {
      std::lock_guard lock(m);
      stop = true;
    }
    wake.notify_all();
    input.stop();
    screen.join();
    hands.join();
    if (machine_ended) ctx.print(json{{"ended", "machine stopped"}}, "the machine stopped; desk view ends");
  });
}

}  // namespace desk
