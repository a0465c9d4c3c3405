// The device tree: the new machine's camera, changes that survive a restart,
// settings that are refused whole, handles across unplug and removal, and the
// driver's request log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "devices/devices.h"

namespace devices {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

class TreeTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, named by process id and test name, with the WINDOWS folder
  // that receives still captures.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("devices_tree_test." + std::to_string(getpid()) + "." +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "WINDOWS");
  }
  void TearDown() override { fs::remove_all(dir); }
  // Builds a Tree on the test directory and loads it. When no file exists yet, load creates the
  // default camera and writes the file, so later calls read back what earlier ones saved.
  std::unique_ptr<Tree> fresh() {
    auto t = std::make_unique<Tree>((dir / "devices.json").string(), (dir / "WINDOWS").string());
    std::string problem;
    EXPECT_TRUE(t->load(problem)) << problem;
    return t;
  }
  // A get request for one property id of the camera set: the set identifier at offset 0, the id at
  // 16 and the get type at 20, padded with zeros to the full request size.
  static Bytes get_request(uint32_t id) {
    Bytes b(kCameraRequestSize);
    kCameraPropertySet.store(b.data());
    put_u32(b, 16, id);
    put_u32(b, 20, kTypeGet);
    return b;
  }
  fs::path dir;
};

TEST_F(TreeTest, NewMachineHasThePluggedInCamera) {
  auto t = fresh();
  ASSERT_EQ(t->list().size(), 1u);
  const Config& c = t->list()[0]->config;
  EXPECT_EQ(c.name, "camera");
  EXPECT_TRUE(c.present);
  EXPECT_EQ(c.friendly_name, "KarstCam, USB2.0 Camera");
  EXPECT_EQ(c.clsid, "{17CCA71B-ECD7-11D0-B908-00A0C9223196}");
  ASSERT_FALSE(c.hardware_ids.empty());
  EXPECT_EQ(c.hardware_ids[0], "USB\\VID_7A31&PID_8421&REV_0100");
  EXPECT_EQ(c.chip_id, 0xB0);
  EXPECT_EQ(std::count(c.nodes.begin(), c.nodes.end(), kNodeDevSpecific), 1);
  // Loading with no file also writes one, so even an untouched machine has its configuration on
  // disk.
  EXPECT_TRUE(fs::exists(dir / "devices.json"));
}

TEST_F(TreeTest, ChangesSurviveARestartInTheirOrder) {
  std::vector<std::pair<std::string, std::string>> before;
  {
    auto t = fresh();
    std::string why;
    ASSERT_EQ(t->add(Config::usb("hub"), 0, why), 0u) << why;
    // Position 99 is past the end and is clamped, so second goes last.
    ASSERT_EQ(t->add(Config::camera("second"), 99, why), 0u) << why;
    // Unplugging is saved too, which the reload checks through present being false.
    ASSERT_EQ(t->plug("camera", false, why), 0u);
    // Every setting key is given a value that is not the camera default, so comparing describe()
    // output before and after the reload covers each key's round trip through the file.
    const std::pair<const char*, Strings> settings[] = {
        {"friendly_name", {"Zovorudid \"quoted\" \\ name"}},
        {"hardware_ids", {"PCI\\VEN_1", "usb\\vid_7a31&pid_0001"}},
        {"nodes", {"processing", "xu", "{00000000-0000-0000-0000-000000000001}", "dev_specific"}},
        {"pages", {}},
        {"missing", {"ikscontrol", "IAMVideoProcAmp"}},
        {"bag_unreadable", {"1"}},
        {"bind_fails", {"1"}},
        {"chip_id", {"0xA0"}},
        {"reject", {"camera:12", "unit"}},
        {"fail", {"reg:0x9068", "procamp:13", "all"}},
        {"still_stuck", {"1"}},
        {"still_polls", {"3"}},
        {"format", {"3"}},
        {"width", {"1280"}},
        {"height", {"1024"}},
        {"raw_short", {"17"}},
        {"scene", {"1"}},
        {"powerline", {"2"}},
        {"video", {"0"}},
        {"driver", {"0"}},
        {"clsid", {"{00000000-0000-0000-0000-000000000000}"}},
    };
    for (const auto& [k, v] : settings) ASSERT_EQ(t->set("second", k, v, why), 0u) << k << ": " << why;
    ASSERT_EQ(t->set("hub", "hardware_ids", Strings{}, why), 0u);
    // Taken inside the block, from the first Tree, before that Tree is destroyed and a second one
    // reads the file.
    before = describe(t->find("second")->config);
  }
  auto t = fresh();
  ASSERT_EQ(t->list().size(), 3u);
  EXPECT_EQ(t->list()[0]->config.name, "hub");
  EXPECT_TRUE(t->list()[0]->config.hardware_ids.empty());
  EXPECT_EQ(t->list()[1]->config.name, "camera");
  EXPECT_FALSE(t->list()[1]->config.present);
  EXPECT_EQ(t->list()[2]->config.name, "second");
  EXPECT_EQ(describe(t->list()[2]->config), before);
  // Interface names are stored in a fixed spelling: "ikscontrol" comes back as IKsControl.
  EXPECT_EQ(t->list()[2]->config.missing, (Strings{"IKsControl", "IAMVideoProcAmp"}));
  // The runtime powerline is taken from the config when the device's state is reset on load.
  EXPECT_EQ(t->list()[2]->state.powerline, 2);
}

TEST_F(TreeTest, BadSettingsAreRefusedWholeAndNamed) {
  auto t = fresh();
  // Refused settings must leave no trace: the config is compared with this copy both in memory and
  // after reloading from disk.
  const auto saved = describe(t->find("camera")->config);
  struct Case {
    const char* key;
    Strings values;
    const char* says;
  };
  const Case cases[] = {
      {"colour", {"1"}, "unknown key"},
      {"chip_id", {"256"}, "chip_id"},
      {"chip_id", {}, "exactly one"},
      {"chip_id", {"1", "2"}, "exactly one"},
      {"video", {"yes"}, "0 or 1"},
      {"width", {"641"}, "multiple of 8"},
      {"height", {"2048"}, "2040"},
      {"powerline", {"3"}, "powerline"},
      {"format", {"-1"}, "format"},
      {"nodes", {"xu", "nonsense"}, "node type"},
      {"pages", {"{1234}"}, "GUID"},
      {"missing", {"IKsObject", "IUnknown"}, "no interface"},
      {"reject", {"camera:x"}, "not a number"},
      {"fail", {"reg"}, "register address"},
      {"fail", {"reg:0x10000"}, "register address"},
      {"fail", {"lens"}, "no request selector"},
      {"hardware_ids", {"USB\\A", ""}, "empty"},
      {"friendly_name", {std::string("a\0b", 3)}, "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::string why;
    // Every bad value is reported as kInvalidParameter, and why names the problem.
    EXPECT_EQ(t->set("camera", c.key, c.values, why), err::kInvalidParameter);
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  EXPECT_EQ(describe(t->find("camera")->config), saved);
  EXPECT_EQ(describe(fresh()->find("camera")->config), saved);

  std::string why;
  // Each of these fails before touching the tree, so only the default camera remains.
  EXPECT_EQ(t->set("nobody", "chip_id", Strings{"1"}, why), err::kFileNotFound);
  EXPECT_EQ(t->add(Config::camera("camera"), 0, why), err::kAlreadyExists);
  EXPECT_EQ(t->add(Config::camera("bad name"), 0, why), err::kInvalidName);
  EXPECT_EQ(t->add(Config::camera(""), 0, why), err::kInvalidName);
  EXPECT_EQ(t->remove("nobody", why), err::kFileNotFound);
  EXPECT_EQ(t->plug("nobody", true, why), err::kFileNotFound);
  EXPECT_EQ(t->list().size(), 1u);
}

TEST_F(TreeTest, DamagedConfigurationIsKeptAsideAndANewCameraServes) {
  // The file parses as JSON, but chip_id 300 fails the same check that device set applies.
  std::ofstream(dir / "devices.json") << "{\"devices\": [ {\"name\": \"x\", \"chip_id\": \"300\"} ]}";
  Tree t((dir / "devices.json").string(), (dir / "WINDOWS").string());
  std::string problem;
  EXPECT_FALSE(t.load(problem));
  EXPECT_NE(problem.find("chip_id"), std::string::npos) << problem;
  // The rejected file is renamed aside, and the new default camera is written in its place.
  EXPECT_TRUE(fs::exists(dir / "devices.json.damaged"));
  ASSERT_EQ(t.list().size(), 1u);
  EXPECT_EQ(t.list()[0]->config.name, "camera");

  // Each text fails a different check: empty text, a list at the top, devices that is not a list,
  // the same name twice, a node that is not a string, and bytes that don't parse. Each one leaves
  // only the default camera.
  for (const char* text : {"", "[]", "{\"devices\": 5}", "{\"devices\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}",
                           "{\"devices\": [{\"name\": \"a\", \"nodes\": [1]}]}", "\xff\xfe"}) {
    SCOPED_TRACE(text);
    std::ofstream(dir / "devices.json", std::ios::trunc) << text;
    Tree u((dir / "devices.json").string(), (dir / "WINDOWS").string());
    EXPECT_FALSE(u.load(problem));
    EXPECT_EQ(u.list().size(), 1u);
  }
}

TEST_F(TreeTest, HandlesLogTheirRequestsAndDieWithUnplugAndRemoval) {
  auto t = fresh();
  std::shared_ptr<Handle> h;
  ASSERT_EQ(t->open("camera", 42, h), 0u);
  auto dev = t->find("camera");
  EXPECT_EQ(dev->open_handles, 1u);
  Bytes req = get_request(7);
  // req is passed as both input and data.
  auto r = t->control(*h, kIoctlKsProperty, req, req);
  ASSERT_EQ(r.status, 0u);
  Bytes bad = get_request(9);
  // An id the camera doesn't serve fails with kNotFound, and the failure is logged too.
  EXPECT_EQ(t->control(*h, kIoctlKsProperty, bad, bad).status, err::kNotFound);

  // The entries are the open, the successful get and the failed get, numbered 1 to 3.
  ASSERT_EQ(dev->log.size(), 3u);
  EXPECT_EQ(dev->log[0].kind, LogEntry::Kind::Open);
  EXPECT_EQ(dev->log[0].pid, 42u);
  EXPECT_EQ(dev->log[1].kind, LogEntry::Kind::Control);
  EXPECT_EQ(dev->log[1].input, req);
  EXPECT_EQ(dev->log[1].data, req);
  EXPECT_EQ(dev->log[1].reply, r.output);
  EXPECT_EQ(dev->log[1].returned, 56u);
  EXPECT_EQ(dev->log[2].status, err::kNotFound);
  EXPECT_EQ(dev->log[2].seq, 3u);

  // Unplugged: the handle is dead and stays dead after the camera returns.
  dev->state.records[7].words[0] = 77;
  std::string why;
  ASSERT_EQ(t->plug("camera", false, why), 0u);
  // Unplugging bumped the generation, so this handle's device() returns null from now on.
  EXPECT_EQ(t->control(*h, kIoctlKsProperty, req, req).status, err::kDeviceNotConnected);
  std::shared_ptr<Handle> h2;
  EXPECT_EQ(t->open("camera", 42, h2), err::kDeviceNotConnected);
  ASSERT_EQ(t->plug("camera", true, why), 0u);
  EXPECT_EQ(t->control(*h, kIoctlKsProperty, req, req).status, err::kDeviceNotConnected);
  ASSERT_EQ(t->open("camera", 43, h2), 0u);
  EXPECT_EQ(dev->open_handles, 2u);
  // Replugging reset the state, so record 7 reads 7 again instead of 77.
  EXPECT_EQ(get_u32(t->control(*h2, kIoctlKsProperty, req, req).output, 24), 7u) << "powered up afresh";

  // Dropping the last reference runs the Handle destructor, which lowers the count and logs a
  // close under the handle's pid.
  h.reset();
  EXPECT_EQ(dev->open_handles, 1u);
  EXPECT_EQ(dev->log.back().kind, LogEntry::Kind::Close);
  EXPECT_EQ(dev->log.back().pid, 42u);

  ASSERT_EQ(t->remove("camera", why), 0u);
  EXPECT_EQ(t->control(*h2, kIoctlKsProperty, req, req).status, err::kDeviceNotConnected);
  // A removed name is unknown, not merely absent.
  EXPECT_EQ(t->open("camera", 1, h2), err::kFileNotFound);
  // dev still holds the removed Device, so the destructor finds it alive and logs the close on it.
  h2.reset();  // closing a handle of a removed device is harmless
}

TEST_F(TreeTest, OnlyPresentDevicesWithTheDriverOpen) {
  auto t = fresh();
  std::string why;
  ASSERT_EQ(t->add(Config::usb("mouse"), 99, why), 0u);
  std::shared_ptr<Handle> h;
  // A usb device opens as kFileNotFound, the same status as a missing name; Tree::open gives this
  // when the config has no driver.
  EXPECT_EQ(t->open("mouse", 1, h), err::kFileNotFound);
  EXPECT_EQ(t->open("nothing", 1, h), err::kFileNotFound);
  EXPECT_EQ(h, nullptr);
}

TEST_F(TreeTest, StillCaptureWritesIntoTheWindowsFolder) {
  auto t = fresh();
  std::shared_ptr<Handle> h;
  ASSERT_EQ(t->open("camera", 1, h), 0u);
  Bytes set = get_request(8);
  put_u32(set, 20, kTypeSet);
  put_u32(set, 24 + 28, 1);
  ASSERT_EQ(t->control(*h, kIoctlKsProperty, set, set).status, 0u);
  // With the default format the file is 3 + 640 * 480 * 3 bytes, against 2 bytes per pixel for
  // format 3 in the system test.
  EXPECT_EQ(fs::file_size(dir / "WINDOWS" / "KrSnap.pre"), 3u + 640 * 480 * 3);
}

TEST_F(TreeTest, TheLogKeepsTheNewestEntries) {
  auto t = fresh();
  std::shared_ptr<Handle> h;
  ASSERT_EQ(t->open("camera", 1, h), 0u);
  Bytes req = get_request(7);
  // The open plus kMaxLog + 5 requests make kMaxLog + 6 entries. The 6 oldest, seq 1 to 6, are
  // dropped, so the front entry is seq 7.
  for (size_t i = 0; i < kMaxLog + 5; ++i) t->control(*h, kIoctlKsProperty, req, req);
  auto dev = t->find("camera");
  EXPECT_EQ(dev->log.size(), kMaxLog);
  EXPECT_EQ(dev->dropped, 6u);
  EXPECT_EQ(dev->log.front().seq, 7u);
}

}  // namespace
}  // namespace devices
