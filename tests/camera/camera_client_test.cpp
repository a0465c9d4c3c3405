// The camera code (discovery, property channel, extension unit, presence
// check) against the simulated camera of a fresh machine: results from the
// probe program, exact traffic from the driver's own request log.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "machine.h"

using desktest::Machine;
using json = nlohmann::json;

namespace {

// Default program image for probe(); a test passes a different path to run another copy of the
// probe, as the presence test does.
const char* kProbe = "C:\\Tests\\camprobe.exe";

// Result of one probe run: v holds the key/value pairs read back from the probe's printed output,
// and out holds the whole printed text, which failing checks append to their message.
struct ProbeRun {
  std::map<std::string, std::string> v;  // the last value of each key
  std::string out;
  // Const lookup that never inserts; an absent key reads as "(missing)", so a comparison against
  // "0" or "1" still fails and shows what happened.
  std::string operator[](const std::string& k) const {
    auto it = v.find(k);
    return it == v.end() ? "(missing)" : it->second;
  }
};

// Runs the image on the machine and waits for it, with its stdout redirected to a file in the
// machine's directory, then parses that file; args go after the image, so each probe command word
// is passed on in order.
ProbeRun probe(const Machine& m, const std::vector<std::string>& args, const std::string& image = kProbe) {
  std::string out_file = m.dir() + "/camprobe.out";
  std::vector<std::string> cmd = {"run", "--wait", "--stdout", out_file, image};
  cmd.insert(cmd.end(), args.begin(), args.end());
  m.must(cmd);
  auto printed = desktest::read_printed(out_file);
  // Aggregate order is v then out; after this, every probe call also checks "live" against "0", so
  // each test checks it whenever it runs the probe.
  ProbeRun r{std::move(printed.values), std::move(printed.text)};
  // Nothing the camera code took may outlive its use.
  EXPECT_EQ(r["live"], "0") << r.out;
  return r;
}

// The driver's log since the last call, one line per request:
// "open", "close" or "<request> data <hex> -> <status>".
std::vector<std::string> driver_log(const Machine& m, const std::string& dev = "camera") {
  // The --clear flag empties the driver's log as it is read, so each call returns only what
  // happened since the previous read; tests clear the log just before a probe to see only that
  // run.
  json j = json::parse(m.must({"--json", "camera", "log", dev, "--clear"}));
  std::vector<std::string> out;
  for (const auto& e : j["entries"]) {
    // Non-control entries are recorded by kind alone, so open and close appear as bare words.
    if (e["kind"] != "control") {
      out.push_back(e["kind"]);
      continue;
    }
    // A zero status leaves the line bare and any other status appends " -> error", so two calls
    // that differ only in their nonzero status produce the same line.
    out.push_back(e["request"].get<std::string>() + " data " + e["data"].get<std::string>() +
                  (e["status"] == 0 ? "" : " -> error"));
  }
  return out;
}

// Same clearing read as driver_log, but the raw JSON entries are kept, for checks on fields such
// as "input" that driver_log drops.
std::vector<json> driver_entries(const Machine& m, const std::string& dev = "camera") {
  json j = json::parse(m.must({"--json", "camera", "log", dev, "--clear"}));
  return j["entries"].get<std::vector<json>>();
}

// Current state of one simulated device; tests read open_handles from it to confirm that every
// handle was given back.
json device(const Machine& m, const std::string& dev = "camera") {
  return json::parse(m.must({"--json", "device", "show", dev}));
}

// Each element ends with a newline, so a failed comparison of two joined logs prints one request
// per line; an empty vector gives "".
std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s;
}

// The unit's traffic only: requests naming the unit's property set.
std::vector<std::string> unit_traffic(const std::vector<std::string>& log) {
  // Keeps only lines containing "unit:", which drops open, close and requests to other property
  // sets, such as the procamp one.
  std::vector<std::string> out;
  for (const auto& l : log)
    if (l.find("unit:") != std::string::npos) out.push_back(l);
  return out;
}

// The probe's traffic in topology mode (node 1 on the default camera).
const std::vector<std::string> kProbeTraffic = {
    "property set unit:8 node 1 data 50 ff",
    "property get unit:9 node 1 data 00 00",
};

}  // namespace

// ---- discovery ---------------------------------------------------------------

TEST(CameraDiscovery, NameRulesOfTheTwoNameSearches) {
  // Each case renames the default camera and runs both name searches in a fresh probe; only the
  // friendly name changes between cases.
  Machine m;
  struct Case {
    std::string name;
    const char* moniker;  // FindCameraMoniker
    const char* filter;   // FindCaptureFilter
  } cases[] = {
      {"KarstCam, USB2.0 Camera", "1", "1"},
      {"KarstCam", "0", "1"},             // 8 characters: no comma
      {"karstcam, USB2.0 Camera", "0", "0"},
      {"Zovorudid Camera", "1", "0"},
      {"Pell Lumina", "1", "0"},
      {"Tavona Vu 2", "1", "1"},
      {"Karstic", "0", "1"},
      {"Kar", "0", "0"},
      {"KarstCam," + std::string(191, 'x'), "0", "1"},  // 200 characters: over the 120-byte buffer
      {"KarstCam," + std::string(110, 'x'), "1", "1"},  // 119 bytes and the terminator fit
  };
  // The last two cases bracket the 120-byte buffer: the 9-character prefix plus 110 characters is
  // 119, which fits with its terminator, so the moniker is found; the prefix plus 191 characters
  // is 200, so the moniker is not found, while the filter search still matches.
  for (const auto& c : cases) {
    m.must({"device", "set", "camera", "friendly_name", c.name});
    ProbeRun r = probe(m, {"moniker", "filter"});
    EXPECT_EQ(r["moniker"], c.moniker) << c.name;
    EXPECT_EQ(r["filter"], c.filter) << c.name;
    // filter_hr must be exactly "0x00000000" when the filter is found, and anything else when it
    // is not.
    EXPECT_EQ(r["filter_hr"] == "0x00000000", std::string(c.filter) == "1") << c.name << "\n" << r.out;
  }
}

TEST(CameraDiscovery, EmptyCategoryFindsNothing) {
  Machine m;
  // Unplugging the only camera leaves the category empty, so both searches and the proxy come back
  // empty-handed.
  m.must({"device", "unplug", "camera"});
  ProbeRun r = probe(m, {"moniker", "filter", "proxy"});
  EXPECT_EQ(r["moniker"], "0");
  EXPECT_EQ(r["filter"], "0");
  // Only the first three characters are checked: a code whose top hex digit is 8 has the form of a
  // failure HRESULT.
  EXPECT_EQ(r["filter_hr"].substr(0, 3), "0x8") << "a failure code";
  EXPECT_EQ(r["proxy"], "0");
  EXPECT_EQ(r["com"], "1") << "the extension unit keeps COM started";
}

TEST(CameraDiscovery, FirstOfTwoMatchingCamerasAndSkippedDevices) {
  Machine m;
  // A second camera whose name also matches is added after the default one; with both readable,
  // the first one enumerated wins for both searches.
  m.must({"device", "add", "second", "--kind", "camera"});
  m.must({"device", "set", "second", "friendly_name", "KarstCam, Second"});
  ProbeRun r = probe(m, {"moniker", "filter"});
  EXPECT_EQ(r["moniker_name"], "KarstCam, USB2.0 Camera");
  EXPECT_EQ(r["filter_name"], "KarstCam, USB2.0 Camera");

  // An unreadable bag or an unbindable moniker first: skipped, the next found.
  m.must({"device", "set", "camera", "bag_unreadable", "1"});
  // With the first camera's property bag unreadable, both searches move on to the second camera
  // instead of failing.
  r = probe(m, {"moniker", "filter"});
  EXPECT_EQ(r["moniker_name"], "KarstCam, Second");
  EXPECT_EQ(r["filter_name"], "KarstCam, Second");
  m.must({"device", "set", "camera", "bag_unreadable", "0"});
  m.must({"device", "set", "camera", "bind_fails", "1"});
  // The log is cleared first, and driver_log reads only the "camera" device, so the read served by
  // the second camera does not show up; an empty log means the unbindable camera was never opened.
  m.must({"camera", "log", "camera", "--clear"});
  r = probe(m, {"filter", "read", "0xFF50"});
  EXPECT_EQ(r["filter_name"], "KarstCam, Second");
  EXPECT_EQ(r["read"], "1");
  EXPECT_EQ(r["value"], "176");
  EXPECT_TRUE(driver_log(m).empty()) << "the unbindable camera was never opened";
}

// ---- the property channel ------------------------------------------------------

TEST(CameraControlTest, GetSendsTheExactRequestAndReturnsAllWords) {
  Machine m;
  m.must({"camera", "log", "camera", "--clear"});
  ProbeRun r = probe(m, {"get", "7"});
  EXPECT_EQ(r["open"], "1");
  EXPECT_EQ(r["result"], "1");
  json props = json::parse(m.must({"--json", "camera", "props", "camera"}));
  std::string want;
  // Builds the expected string from the simulated camera's record 7: each word in unsigned
  // decimal, separated by single spaces, with no separator before the first.
  for (auto w : props["records"]["7"]) want += (want.empty() ? "" : " ") + std::to_string(w.get<unsigned>());
  EXPECT_EQ(r["words"], want);

  auto log = driver_entries(m);
  // Exactly three entries: open, one control request, and close.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["kind"], "open");
  EXPECT_EQ(log[2]["kind"], "close") << "the handle is closed once, when the object goes";
  std::string req =
      "56 4c 97 a7 7e a7 90 4b 8c bf 1c 71 ec 30 20 00 07 00 00 00 01 00 00 00 "
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  EXPECT_EQ(log[1]["input"], req);
  EXPECT_EQ(log[1]["data"], req) << "the request is also the reply buffer";
  // The probe has exited, so no handle may stay open on the device.
  EXPECT_EQ(device(m)["open_handles"], 0);
}

TEST(CameraControlTest, SetSendsTheRecordUnchanged) {
  Machine m;
  m.must({"camera", "log", "camera", "--clear"});
  // Record 12 is set with eight words, the last one above 255, and then read back from the device
  // unchanged.
  ProbeRun r = probe(m, {"set", "12", "1", "2", "3", "4", "5", "6", "7", "300"});
  EXPECT_EQ(r["result"], "1");
  auto log = driver_entries(m);
  ASSERT_EQ(log.size(), 3u);
  // The input string uses three characters per byte, so offset 48 is byte 16, and 23 characters
  // cover bytes 16 to 23; the record number 12 shows there as "0c 00 00 00".
  EXPECT_EQ(log[1]["input"].get<std::string>().substr(48, 23), "0c 00 00 00 02 00 00 00");
  json props = json::parse(m.must({"--json", "camera", "props", "camera"}));
  EXPECT_EQ(props["records"]["12"], json({1, 2, 3, 4, 5, 6, 7, 300}));
}

TEST(CameraControlTest, FailuresLeaveTheRecordUntouched) {
  Machine m;
  // Eight equal words that the probe keeps when nothing is written back; a failed get must leave
  // all of them as they were.
  const std::string untouched = "4008636142 4008636142 4008636142 4008636142 4008636142 4008636142 "
                                "4008636142 4008636142";
  // The device rejects the request for record 11, while opening still succeeds.
  m.must({"device", "set", "camera", "reject", "camera:11"});
  ProbeRun r = probe(m, {"get", "11"});
  EXPECT_EQ(r["open"], "1");
  EXPECT_EQ(r["result"], "0");
  EXPECT_EQ(r["words"], untouched);

  // After the rename no camera matches, so opening fails, get and set both report 0, and the
  // driver sees no traffic at all, not even an open.
  m.must({"device", "set", "camera", "friendly_name", "Other Camera"});
  m.must({"camera", "log", "camera", "--clear"});
  r = probe(m, {"get", "7", "set", "7", "0", "0", "0", "0", "0", "0", "0", "0"});
  EXPECT_EQ(r["open"], "0");
  EXPECT_EQ(r["result"], "0");
  EXPECT_EQ(r["words"], untouched);
  EXPECT_TRUE(driver_log(m).empty());
}

TEST(CameraControlTest, SecondOpenGivesUpTheFirstHandle) {
  Machine m;
  m.must({"camera", "log", "camera", "--clear"});
  // reopen-get opens twice on the same object before reading; "1,1" is the result of each open.
  ProbeRun r = probe(m, {"reopen-get", "7"});
  EXPECT_EQ(r["open"], "1,1");
  EXPECT_EQ(r["result"], "1");
  auto log = driver_log(m);
  // Two opens must be matched by two closes: the second open gives up the first handle, and the
  // object's end closes the second one.
  EXPECT_EQ(std::count(log.begin(), log.end(), "open"), 2) << join(log);
  EXPECT_EQ(std::count(log.begin(), log.end(), "close"), 2) << join(log);
  EXPECT_EQ(device(m)["open_handles"], 0);
}

// ---- the extension unit ----------------------------------------------------------

TEST(ExtensionUnitTest, TransportByNodeOrByPropertySet) {
  // With nodes, the node number used is the index of the last dev_specific node: 1 in the first
  // case, and 2 rather than 0 in the second. With no nodes, the unit is reached through the whole
  // property-set buffer on unit:7 and unit:8.
  Machine m;
  struct Case {
    std::vector<std::string> nodes;
    std::vector<std::string> traffic;  // of ReadRegister 0x1234
  } cases[] = {
      {{"processing", "dev_specific"},
       {"property set unit:8 node 1 data 50 ff", "property get unit:9 node 1 data 00 00",
        "property set unit:8 node 1 data 34 12", "property get unit:9 node 1 data 00 00"}},
      {{"dev_specific", "processing", "dev_specific"},
       {"property set unit:8 node 2 data 50 ff", "property get unit:9 node 2 data 00 00",
        "property set unit:8 node 2 data 34 12", "property get unit:9 node 2 data 00 00"}},
      {{},
       {"property set unit:7 data 56 4c 97 a7 7e a7 90 4b 8c bf 1c 71 ec 30 30 00 07 00 00 00 02 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 50 ff 00 00",
        "property get unit:8 data 56 4c 97 a7 7e a7 90 4b 8c bf 1c 71 ec 30 30 00 08 00 00 00 01 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "property set unit:7 data 56 4c 97 a7 7e a7 90 4b 8c bf 1c 71 ec 30 30 00 07 00 00 00 02 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 34 12 00 00",
        "property get unit:8 data 56 4c 97 a7 7e a7 90 4b 8c bf 1c 71 ec 30 30 00 08 00 00 00 01 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> set = {"device", "set", "camera", "nodes"};
    set.insert(set.end(), c.nodes.begin(), c.nodes.end());
    m.must(set);
    m.must({"camera", "log", "camera", "--clear"});
    // The write runs in one probe and the read in a fresh one, so the value must stay in the
    // simulated device between runs; 0x5A reads back as 90.
    ProbeRun r = probe(m, {"write", "0x1234", "0x5A", "proxy"});
    EXPECT_EQ(r["write"], "1");
    EXPECT_EQ(r["proxy"], "1");
    // The probe reports mode 2 when the device has nodes, and 1 when it has none.
    EXPECT_EQ(r["mode"], c.nodes.empty() ? "1" : "2");
    m.must({"camera", "log", "camera", "--clear"});
    r = probe(m, {"read", "0x1234"});
    EXPECT_EQ(r["read"], "1");
    EXPECT_EQ(r["value"], "90");
    // Each read sends the register address low byte first ("34 12" for 0x1234, "50 ff" for 0xFF50)
    // and then reads the value; the 0xFF50 pair comes first in every run.
    EXPECT_EQ(join(unit_traffic(driver_log(m))), join(c.traffic));
  }
  // The exact KSP_NODE: set, flags SET|TOPOLOGY, node 1, reserved 0.
  m.must({"device", "set", "camera", "nodes", "processing", "dev_specific"});
  m.must({"camera", "log", "camera", "--clear"});
  probe(m, {"read", "0xFF50"});
  auto log = driver_entries(m);
  // log[0] is the open, so log[1] is the first request, the read of 0xFF50.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1]["input"],
            "56 4c 97 a7 7e a7 90 4b 8c bf 1c 71 ec 30 30 00 08 00 00 00 02 00 00 10 01 00 00 00 00 00 00 00");
  EXPECT_EQ(log[1]["data"], "50 ff");
}

TEST(ExtensionUnitTest, ChipOtherThanB0RefusesEverything) {
  Machine m;
  // Any chip id other than the accepted one makes every unit operation fail after the check.
  m.must({"device", "set", "camera", "chip_id", "0xA0"});
  m.must({"camera", "log", "camera", "--clear"});
  ProbeRun r = probe(m, {"read", "0x10", "write", "0x10", "1", "block", "0x10", "1", "2", "setpl", "2", "getpl"});
  EXPECT_EQ(r["read"], "0");
  // 238 and, below, 77 are the values the probe keeps when an operation writes nothing back.
  EXPECT_EQ(r["value"], "238") << "out byte untouched";
  EXPECT_EQ(r["write"], "0");
  EXPECT_EQ(r["block"], "0");
  EXPECT_EQ(r["setpl"], "0");
  EXPECT_EQ(r["getpl"], "0");
  EXPECT_EQ(r["code"], "77");
  // Five opens, each only the probe's two transfers.
  auto log = driver_log(m);
  // The expected traffic of one operation: open, the two probe transfers, and close. The probe's
  // five operations repeat it five times, so no operation reaches its own register traffic.
  std::vector<std::string> one = {"open"};
  one.insert(one.end(), kProbeTraffic.begin(), kProbeTraffic.end());
  one.push_back("close");
  std::vector<std::string> want;
  for (int i = 0; i < 5; ++i) want.insert(want.end(), one.begin(), one.end());
  EXPECT_EQ(join(log), join(want));
  json props = json::parse(m.must({"--json", "camera", "props", "camera"}));
  EXPECT_EQ(props["powerline"], 1) << "not changed";
}

TEST(ExtensionUnitTest, BlockWritesOfZeroToThreeBytes) {
  Machine m;
  // a sets the register address (unit:8), w writes a value at it (unit:10), b sends block data
  // (unit:11), and rd reads a value (unit:9). Each read-modify-write in the prologue is an
  // address, a read, the same address again, and a write.
  const std::string a = "property set unit:8 node 1 data ", w = "property set unit:10 node 1 data ",
                    b = "property set unit:11 node 1 data ", rd = "property get unit:9 node 1 data 00 00";
  // Before each block: 0xFF98 |= 4, 0xFF96 &= ~4.
  const std::vector<std::string> prologue = {a + "98 ff", rd, a + "98 ff", w + "04 00",
                                             a + "96 ff", rd, a + "96 ff", w + "00 00"};
  struct Case {
    std::vector<std::string> bytes;
    std::vector<std::string> body;
  } cases[] = {
      {{}, {a + "23 90", w + "02 00", a + "00 20", a + "23 90", w + "01 00"}},
      {{"17"}, {a + "00 20", b + "11 00"}},
      {{"17", "34"}, {a + "23 90", w + "02 00", a + "00 20", b + "11 22", a + "23 90", w + "01 00"}},
      {{"17", "34", "51"},
       {a + "23 90", w + "02 00", a + "00 20", b + "11 22", a + "23 90", w + "01 00", a + "02 20", b + "33 00"}},
  };
  // Bytes are sent in pairs through b, and an odd last byte goes alone, padded with 00, at its own
  // address: 17, 34 and 51 become "11 22" at 0x2000 and "33 00" at 0x2002. The pairs are bracketed
  // by writing 2 and then 1 to 0x9023, a bracket that a count of zero also gets and a single byte
  // does not.
  for (const auto& c : cases) {
    m.must({"camera", "log", "camera", "--clear"});
    std::vector<std::string> args = {"block", "0x2000"};
    args.insert(args.end(), c.bytes.begin(), c.bytes.end());
    ProbeRun r = probe(m, args);
    EXPECT_EQ(r["block"], "1");
    std::vector<std::string> want(kProbeTraffic);
    want.insert(want.end(), prologue.begin(), prologue.end());
    want.insert(want.end(), c.body.begin(), c.body.end());
    EXPECT_EQ(join(unit_traffic(driver_log(m))), join(want)) << c.bytes.size() << " bytes";
  }
  // The cases run in order on the same device, so the registers hold what the three-byte case
  // wrote last.
  json regs = json::parse(m.must({"--json", "camera", "regs", "camera", "0x2000", "3"}));
  EXPECT_EQ(regs["values"], json({17, 34, 51}));
  // 0xFF98 ends up exactly 4 after the prologue's OR.
  regs = json::parse(m.must({"--json", "camera", "regs", "camera", "0xFF98", "1"}));
  EXPECT_EQ(regs["values"], json({4}));
}

TEST(ExtensionUnitTest, LastMatchingProxyDeviceDecides) {
  Machine m;
  // A second camera with a refused chip is added after the accepted one; the last matching proxy
  // device is the one used, so the read fails.
  m.must({"device", "add", "bad", "--kind", "camera"});
  m.must({"device", "set", "bad", "chip_id", "0xA0"});
  ProbeRun r = probe(m, {"read", "0xFF50", "proxy"});
  EXPECT_EQ(r["read"], "0") << "accepted camera first, refused one last";
  EXPECT_EQ(r["proxy"], "0");
  EXPECT_EQ(device(m, "camera")["open_handles"], 0);

  m.must({"device", "remove", "bad"});
  // The same refused camera is placed first, so the accepted camera is last and the read succeeds
  // with 0xFF50's value.
  m.must({"device", "add", "bad", "--kind", "camera", "--at", "0"});
  m.must({"device", "set", "bad", "chip_id", "0xA0"});
  r = probe(m, {"read", "0xFF50"});
  EXPECT_EQ(r["read"], "1");
  EXPECT_EQ(r["value"], "176");

  // The accepted camera first and a device that cannot be bound after it:
  // that device is skipped and the camera stands, for registers and for the
  // power-line frequency alike.
  m.must({"device", "remove", "bad"});
  m.must({"device", "add", "unbound", "--kind", "camera"});
  m.must({"device", "set", "unbound", "bind_fails", "1"});
  r = probe(m, {"read", "0xFF50", "proxy", "setpl", "2", "getpl"});
  EXPECT_EQ(r["read"], "1");
  EXPECT_EQ(r["value"], "176");
  EXPECT_EQ(r["proxy"], "1");
  EXPECT_EQ(r["setpl"], "1");
  EXPECT_EQ(r["getpl"], "1");
  EXPECT_EQ(r["code"], "2");
  EXPECT_EQ(device(m, "camera")["open_handles"], 0);
  m.must({"device", "remove", "unbound"});

  // A proxy device lacking an interface is dropped at acquire time.
  m.must({"device", "set", "camera", "missing", "IKsPropertySet"});
  r = probe(m, {"read", "0xFF50"});
  EXPECT_EQ(r["read"], "0");
}

TEST(ExtensionUnitTest, FailedReadTransferGivesOneAndZero) {
  Machine m;
  // The register transfer fails, yet the read still reports 1 with a value of 0, so a caller
  // cannot tell this apart from a register that holds 0.
  m.must({"device", "set", "camera", "fail", "reg:0x1234"});
  ProbeRun r = probe(m, {"read", "0x1234"});
  EXPECT_EQ(r["read"], "1");
  EXPECT_EQ(r["value"], "0");
}

TEST(ExtensionUnitTest, PowerLineThroughTheProcAmp) {
  Machine m;
  m.must({"camera", "log", "camera", "--clear"});
  ProbeRun r = probe(m, {"setpl", "2", "getpl"});
  EXPECT_EQ(r["setpl"], "1");
  EXPECT_EQ(r["getpl"], "1");
  EXPECT_EQ(r["code"], "2");
  json props = json::parse(m.must({"--json", "camera", "props", "camera"}));
  EXPECT_EQ(props["powerline"], 2);
  // The frequency is written with flags 2, which the existing note calls manual.
  EXPECT_EQ(props["powerline_flags"], 2) << "written as manual";
  auto log = driver_entries(m);
  bool saw = false;
  // Only the procamp:13 set request is checked; the substring from offset 72 is everything from
  // byte 24 onward.
  for (const auto& e : log)
    if (e["kind"] == "control" && e["request"] == "property set procamp:13") {
      saw = true;
      // Value, Flags, Capabilities, and the padding of the 8-aligned structure.
      EXPECT_EQ(e["input"].get<std::string>().substr(72), "02 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00");
    }
  EXPECT_TRUE(saw);

  // With procamp requests failing, getpl leaves code at the probe's 77, and setpl reports 0.
  m.must({"device", "set", "camera", "fail", "procamp"});
  r = probe(m, {"getpl", "setpl", "1"});
  EXPECT_EQ(r["getpl"], "0");
  EXPECT_EQ(r["code"], "77");
  EXPECT_EQ(r["setpl"], "0");
}

// ---- presence ------------------------------------------------------------------

TEST(CameraPresence, HardwareIdRules) {
  Machine m;
  // A USB device with no hardware id is placed first, so the search must step past it to reach the
  // camera.
  m.must({"device", "add", "plain", "--kind", "usb", "--at", "0"});
  m.must({"device", "set", "plain", "hardware_ids"});  // no hardware id: skipped
  struct Case {
    std::vector<std::string> ids;
    const char* present;
  } cases[] = {
      {{"USB\\VID_7A31&PID_8421&REV_0100"}, "1"},
      {{"usb\\vid_7a31&pid_0001"}, "1"},
      {{"PCI\\VEN_1234", "USB\\VID_7A31"}, "1"},
      {{"USB\\VID_7A3"}, "0"},
      {{"USB\\VID_7A32&PID_8421"}, "0"},
      {{}, "0"},
  };
  // Each case replaces the camera's hardware id list. The text matches without regard to case and
  // in any entry of the list, a shorter prefix such as VID_7A3 does not count, and an empty list
  // gives 0.
  for (const auto& c : cases) {
    std::vector<std::string> set = {"device", "set", "camera", "hardware_ids"};
    set.insert(set.end(), c.ids.begin(), c.ids.end());
    m.must(set);
    EXPECT_EQ(probe(m, {"present", "VID_7A31"})["present"], c.present) << (c.ids.empty() ? "" : c.ids[0]);
  }
  m.must({"device", "set", "camera", "hardware_ids", "USB\\VID_7A31&PID_8421"});
  // The matching id is restored and then the camera is unplugged, so an unplugged device is not
  // counted even when its id matches.
  m.must({"device", "unplug", "camera"});
  EXPECT_EQ(probe(m, {"present", "VID_7A31"})["present"], "0");
}

TEST(CameraPresence, MissingEntryPointBesideTheProgramCountsAsPresent) {
  Machine m;
  m.must({"device", "unplug", "camera"});
  // Only the image differs between the two runs, with the same unplugged camera: the copy in
  // Partial reports present, the normal copy does not.
  EXPECT_EQ(probe(m, {"present", "VID_7A31"}, "C:\\Tests\\Partial\\camprobe.exe")["present"], "1");
  EXPECT_EQ(probe(m, {"present", "VID_7A31"})["present"], "0");
}

TEST(CaptureProgram, StartedOnceWhileItsWindowExists) {
  Machine m;
  m.must({"device", "set", "camera", "powerline", "2"});
  m.must({"device", "unplug", "camera"});
  m.must({"device", "plug", "camera"});
  probe(m, {"launch"});
  std::string hwnd = m.must({"wait", "window", "--class", "#1000", "--title", "KarstCap"});
  // The second launch comes after the window exists, so exactly one running process of the program
  // must remain.
  probe(m, {"launch"});
  json ps = json::parse(m.must({"--json", "ps"}));
  int running = 0;
  for (const auto& p : ps)
    if (p["image"].get<std::string>().find("KarstCap.exe") != std::string::npos && p["state"] == "running")
      ++running;
  EXPECT_EQ(running, 1);
  // What it shows: the camera's name and power-line setting.
  bool shown = false;
  for (const auto& t : m.trace())
    if (t == "KarstCam, USB2.0 Camera - power line 60 Hz") shown = true;
  EXPECT_TRUE(shown);
}

TEST(CaptureProgram, MissingProgramDoesNothingVisible) {
  Machine m;
  // The program is deleted from the host side of the machine; the launch still reports 1, and no
  // window of that class may appear.
  std::remove(m.host("C:\\WINDOWS\\KarstCam\\KarstCap.exe").c_str());
  ProbeRun r = probe(m, {"launch"});
  EXPECT_EQ(r["launched"], "1");
  json wins = json::parse(m.must({"--json", "windows"}));
  for (const auto& w : wins) EXPECT_NE(w.value("class", ""), "#1000");
}

// Device names are converted to the system locale's ANSI code page.
TEST(AnsiCodePage, FollowsTheSystemLocale) {
  Machine m;
  struct Case {
    const char* lcid;
    const char* bytes;  // of U+00E9 U+4E2D
  } cases[] = {
      {"1033", "e93f"},    // 1252: the ideograph has no byte
      {"1041", "3f9286"},  // 932
      {"2052", "a8a6d6d0"},  // 936
  };
  for (const auto& c : cases) {
    m.must({"locale", c.lcid});
    // The argument lists the two code points in hex, separated by a comma; the probe prints the
    // bytes of their conversion in the active code page.
    ProbeRun r = probe(m, {"acp", "e9,4e2d"});
    EXPECT_EQ(r["acp"], c.bytes) << c.lcid;
  }
}
