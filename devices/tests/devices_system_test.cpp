// The device tree and the camera driver through a real machine: desk's device
// and camera verbs, and a client that opens the camera and sends it requests
// over the session protocol, as the kernel-streaming proxy does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "client.h"
#include "machine.h"

namespace {

using json = nlohmann::json;
using Bytes = std::vector<uint8_t>;
using proto::Req;

json desk_json(const desktest::Machine& m, std::vector<std::string> args) {
  // Puts --json ahead of the verb's own arguments and parses what the verb prints as one JSON
  // value, so a verb whose output isn't JSON makes json::parse throw and fails the test.
  args.insert(args.begin(), "--json");
  return json::parse(m.must(args));
}

// The standard layout of the unit's property set {A7974C56-A77E-4B90-8CBF-1C71EC303000}.
Bytes ksp_node(uint32_t id, uint32_t flags, uint32_t node) {
  Bytes b = {0x56, 0x4C, 0x97, 0xA7, 0x7E, 0xA7, 0x90, 0x4B, 0x8C, 0xBF, 0x1C, 0x71, 0xEC, 0x30, 0x30, 0x00};
  // Appends v least significant byte first, e.g. 8 becomes 08 00 00 00.
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(id);
  put(flags);
  put(node);
  put(0);
  return b;
}

// Formats bytes as lowercase two-digit hex joined by single spaces, e.g. {0x50, 0xFF} gives "50
// ff" and an empty vector gives "". This matches the text the driver log shows for input, data and
// reply.
std::string hex(const Bytes& b) {
  std::string s;
  // Room for two hex digits and the terminating NUL.
  char h[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(h, sizeof h, "%02x", b[i]);
    s += (i ? " " : "") + std::string(h);
  }
  return s;
}

// A client process of the machine that speaks to the driver directly.
class Client {
 public:
  // Opens the channel to the machine's directory and sends hello before any other request. The pid
  // from the reply is kept so tests can match it against the driver log's open, close and request
  // entries.
  explicit Client(const desktest::Machine& m) {
    std::string error;
    EXPECT_TRUE(ch_.open(m.dir(), false, error)) << error;
    proto::hello_req q;
    q.version = proto::kVersion;
    q.kind = 1;
    q.tid = static_cast<uint32_t>(gettid());
    q.image = "devices_system_test";
    proto::hello_rep p;
    EXPECT_EQ(ch_.call<Req::hello>(q, p), 0u);
    pid = p.pid;
  }
  // Returns the device_open status; on success the reply carries the handle and the device info.
  uint32_t open(const std::string& name, proto::device_open_rep& p) { return ch_.call<Req::device_open>({name}, p); }
  // data acts as an in/out buffer. It is sent along with input, and on success the first
  // min(returned, data.size()) reply bytes are copied back over it, so its size never changes. On
  // a failing status data is left as it was.
  uint32_t control(uint32_t h, const Bytes& input, Bytes& data) {
    proto::device_control_rep p;
    uint32_t st = ch_.call<Req::device_control>({h, 0x002F0003, input, data}, p);
    if (st == 0) std::copy(p.data.begin(), p.data.begin() + std::min<size_t>(p.returned, data.size()), data.begin());
    return st;
  }
  // Returns the close status, which the tests check is 0 on the first close and 6 on a second
  // close of the same handle.
  uint32_t close(uint32_t h) { return ch_.call<Req::close_handle>({h}); }
  uint32_t pid = 0;

 private:
  proto::Channel ch_;
};

TEST(DeviceVerbs, AddPlugUnplugSetAndRemoveSurviveARestart) {
  desktest::Machine m;
  json list = desk_json(m, {"device", "list"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "camera");
  EXPECT_EQ(list[0]["present"], true);
  EXPECT_EQ(list[0]["friendly_name"], "KarstCam, USB2.0 Camera");
  EXPECT_EQ(list[0]["hardware_ids"][0], "USB\\VID_7A31&PID_8421&REV_0100");
  EXPECT_EQ(list[0]["settings"]["chip_id"], "0xB0");

  // Puts hub first, ahead of camera; second is added without --at and comes after camera, giving
  // the order hub, camera, second that the restart below checks.
  m.must({"device", "add", "hub", "--kind", "usb", "--at", "0"});
  m.must({"device", "add", "second"});
  // A list key given no values is set to empty, so the plain list shows "(no hardware id)".
  m.must({"device", "set", "hub", "hardware_ids"});  // no hardware id at all
  m.must({"device", "set", "second", "friendly_name", "Zovorudid Vu"});
  m.must({"device", "set", "second", "nodes", "xu", "processing", "xu"});
  // The value is given in lowercase and echoed back as 0xA0.
  EXPECT_NE(m.must({"device", "set", "camera", "chip_id", "0xa0"}).find("camera chip_id = 0xA0"), std::string::npos);
  EXPECT_NE(m.must({"device", "unplug", "camera"}).find("camera unplugged"), std::string::npos);
  std::string text = m.must({"device", "list"});
  EXPECT_NE(text.find("hub  plugged in  (no video entry)  (no hardware id)"), std::string::npos) << text;
  EXPECT_NE(text.find("camera  unplugged  \"KarstCam, USB2.0 Camera\""), std::string::npos) << text;

  // Each refused verb must exit with status 1 and print exactly one line on stderr that contains
  // the expected words.
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  const Bad bad[] = {
      {{"device", "add", "camera"}, "a device named camera exists"},
      {{"device", "add", "a/b"}, "is no device name"},
      {{"device", "add", "x", "--kind", "printer"}, "--kind is camera or usb"},
      {{"device", "add", "cam2", "--at", "99999"}, "--at 99999 is past the end: the machine has 3 devices, so N is 0 to 3"},
      {{"device", "remove", "nobody"}, "no device named nobody"},
      {{"device", "plug", "nobody"}, "no device named nobody"},
      {{"device", "set", "camera", "chip_id", "300"}, "chip_id must be a number from 0 to 255"},
      {{"device", "set", "camera", "zoom", "1"}, "unknown key \"zoom\""},
      {{"device", "set", "nobody", "chip_id", "1"}, "no device named nobody"},
      {{"camera", "regs", "nobody"}, "no device named nobody"},
      {{"camera", "regs", "camera", "0x10000"}, "ADDR"},
      {{"camera", "regs", "camera", "0xFFFF", "2"}, "COUNT"},
  };
  for (const auto& b : bad) {
    auto r = m.desk(b.args);
    EXPECT_EQ(r.status, 1) << b.args[1];
    EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }

  // Restarts the server so the list below is read back from the saved device file instead of from
  // memory.
  m.must({"stop"});
  m.must({"start", "--clock", "manual"});
  list = desk_json(m, {"device", "list"});
  // Order, hardware id, plug state, chip_id and node count all survive; camera is still unplugged
  // because unplugging is saved too.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "hub");
  EXPECT_TRUE(list[0]["hardware_ids"].empty());
  EXPECT_EQ(list[1]["name"], "camera");
  EXPECT_EQ(list[1]["present"], false);
  EXPECT_EQ(list[1]["settings"]["chip_id"], "0xA0");
  EXPECT_EQ(list[2]["friendly_name"], "Zovorudid Vu");
  EXPECT_EQ(list[2]["nodes"].size(), 3u);

  // After hub is removed, camera moves to index 0 and is present again.
  m.must({"device", "remove", "hub"});
  m.must({"device", "plug", "camera"});
  list = desk_json(m, {"device", "list"});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["present"], true);
}

TEST(CameraVerbs, RegistersPropertiesAndTheDriverLogShowWhatAClientDid) {
  desktest::Machine m;
  Client c(m);
  proto::device_open_rep opened;
  ASSERT_EQ(c.open("camera", opened), 0u);
  EXPECT_EQ(opened.info.friendly_name, "KarstCam, USB2.0 Camera");
  ASSERT_EQ(opened.info.nodes.size(), 2u);
  EXPECT_EQ(opened.info.nodes[1], "{941C7AC0-C559-11D0-8A2B-00A0C9255AC1}");

  // The chip probe, then a two-byte burst at 0x006B.
  Bytes addr = {0x50, 0xFF}, value = {0, 0};
  ASSERT_EQ(c.control(opened.handle, ksp_node(8, 0x10000002, 1), addr), 0u);
  ASSERT_EQ(c.control(opened.handle, ksp_node(9, 0x10000001, 1), value), 0u);
  EXPECT_EQ(value[0], 0xB0);
  // Writing 2 at 0x9023 before the address 0x006B makes the next value write a two-byte burst, so
  // 0x12 lands at 0x006B and 0x34 at 0x006C. The props verb then reports burst true and the
  // address advanced to 0x6D.
  Bytes mode_addr = {0x23, 0x90}, two = {2, 0}, start = {0x6B, 0x00}, pair = {0x12, 0x34};
  c.control(opened.handle, ksp_node(8, 0x10000002, 1), mode_addr);
  c.control(opened.handle, ksp_node(10, 0x10000002, 1), two);
  c.control(opened.handle, ksp_node(8, 0x10000002, 1), start);
  c.control(opened.handle, ksp_node(11, 0x10000002, 1), pair);
  Bytes wrong = {0, 0};
  // Node 0 is refused with status 1168, and that failing request is still logged as entry 7.
  EXPECT_EQ(c.control(opened.handle, ksp_node(9, 0x10000001, 0), wrong), 1168u);  // not the unit's node
  ASSERT_EQ(c.close(opened.handle), 0u);
  // Closing a handle that is already closed returns 6.
  EXPECT_EQ(c.close(opened.handle), 6u);

  json regs = desk_json(m, {"camera", "regs", "camera", "0x6B", "2"});
  EXPECT_EQ(regs["values"], json({0x12, 0x34}));
  std::string text = m.must({"camera", "regs", "camera", "0xFF50"});
  EXPECT_EQ(text, "0xFF50: b0\n");
  text = m.must({"camera", "regs", "camera"});
  EXPECT_NE(text.find("0x006B = 0x12\n0x006C = 0x34\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0x9023 = 0x02\n"), std::string::npos) << text;

  json props = desk_json(m, {"camera", "props", "camera"});
  EXPECT_EQ(props["powerline"], 1);
  EXPECT_EQ(props["burst"], true);
  EXPECT_EQ(props["address"], 0x6D);
  EXPECT_EQ(props["records"]["12"][1], 1);

  json log = desk_json(m, {"camera", "log", "camera"});
  auto& e = log["entries"];
  // Nine entries: the open, seven control requests and the close.
  ASSERT_EQ(e.size(), 9u) << log.dump(1);
  EXPECT_EQ(e[0]["kind"], "open");
  EXPECT_EQ(e[0]["pid"], c.pid);
  EXPECT_EQ(e[1]["request"], "property set unit:8 node 1");
  EXPECT_EQ(e[1]["input"], hex(ksp_node(8, 0x10000002, 1)));
  EXPECT_EQ(e[1]["data"], "50 ff");
  EXPECT_EQ(e[2]["request"], "property get unit:9 node 1");
  EXPECT_EQ(e[2]["reply"], "b0 00");
  EXPECT_EQ(e[6]["data"], "12 34");
  EXPECT_EQ(e[7]["status"], 1168);
  EXPECT_EQ(e[8]["kind"], "close");

  text = m.must({"camera", "log", "camera", "--clear"});
  // The clearing output numbers entries by seq; the open is #1, so the first request is #2.
  EXPECT_NE(text.find("#2 pid " + std::to_string(c.pid) + " property set unit:8 node 1 -> ok\n"
                      "    request " + hex(ksp_node(8, 0x10000002, 1)) + "\n    data    50 ff\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(m.must({"camera", "log", "camera"}), "no requests\n");
}

TEST(CameraVerbs, StillCaptureLandsInTheMachinesWindowsFolderAndUnplugEndsTheHandle) {
  desktest::Machine m;
  m.must({"device", "set", "camera", "format", "3"});
  // With format 3 the capture is 1280 pixels wide whatever the width setting holds, which gives
  // the 1280 * 1024 * 2 file size checked below.
  m.must({"device", "set", "camera", "height", "1024"});  // 1280 wide, whatever the width says
  Client c(m);
  proto::device_open_rep opened;
  ASSERT_EQ(c.open("camera", opened), 0u);
  // The private set {A7974C56-A77E-4B90-8CBF-1C71EC302000}, id 8, set, word 7 = 1.
  Bytes req = {0x56, 0x4C, 0x97, 0xA7, 0x7E, 0xA7, 0x90, 0x4B, 0x8C, 0xBF, 0x1C, 0x71, 0xEC, 0x30, 0x20, 0x00,
               8, 0, 0, 0, 2, 0, 0, 0};
  // A request is 56 bytes: the 24-byte header (set id, id, type) and then payload words, so
  // payload word 7 sits at offset 24 + 28 = 52.
  req.resize(56);
  req[24 + 28] = 1;
  // req is both input and data, and the reply is copied back into it.
  ASSERT_EQ(c.control(opened.handle, req, req), 0u);
  // The file is read through the machine, by its path in the machine's Windows folder.
  std::string raw = m.read_file("C:\\WINDOWS\\KrSnap.pre");
  ASSERT_EQ(raw.size(), 3u + 1280 * 1024 * 2);
  EXPECT_EQ(raw.substr(0, 3), std::string("\x03\x50\x80", 3));
  // Offset 20 is the request type; the set above used 2 and 1 makes this a get.
  req[20] = 1;  // get: word 7 reads 0 again
  ASSERT_EQ(c.control(opened.handle, req, req), 0u);
  EXPECT_EQ(req[24 + 28], 0);
  EXPECT_EQ(desk_json(m, {"camera", "props", "camera"})["captures"], 1);

  m.must({"device", "unplug", "camera"});
  // Unplugging ends the handle, and every request on it then returns 1167.
  EXPECT_EQ(c.control(opened.handle, req, req), 1167u);
  m.must({"device", "plug", "camera"});
  EXPECT_EQ(c.control(opened.handle, req, req), 1167u) << "a handle from before stays dead";
  // The dead handle still counts as open until the client closes it.
  EXPECT_EQ(desk_json(m, {"device", "list"})[0]["open_handles"], 1);
  EXPECT_EQ(c.close(opened.handle), 0u);
  EXPECT_EQ(desk_json(m, {"device", "list"})[0]["open_handles"], 0);
}

}  // namespace
