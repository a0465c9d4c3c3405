// The resource loader in a real machine: rcprobe prints what FindResourceA,
// LoadResource and LoadStringA give it; the machine's UI language picks the
// language, with the fallback exact, same primary language, neutral, English,
// first found; LoadStringA converts to the system locale's ANSI code page.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "machine.h"

namespace {

using desktest::Machine;

std::map<std::string, std::string> probe(const Machine& m) {
  std::string out_file = m.dir() + "/rcprobe.out";
  m.must({"run", "--wait", "--stdout", out_file, "C:\\Tests\\rcprobe.exe"});
  return desktest::read_printed(out_file).values;
}

struct Expect {
  const char* key;
  const char* value;
};

void check(const std::map<std::string, std::string>& v, std::initializer_list<Expect> want) {
  for (const auto& w : want) {
    auto it = v.find(w.key);
    if (it == v.end())
      ADD_FAILURE() << w.key << " missing";
    else
      EXPECT_EQ(it->second, w.value) << w.key;
  }
}

TEST(Resources, EnglishMachine) {
  Machine m;
  m.must({"language", "1033"});
  auto v = probe(m);
  check(v, {{"ui", "1033"},
            {"acp", "1252"},
            {"string.1", "Hello|5"},
            // Characters cp1252 lacks become '?'.
            {"string.2", "Gr\\xfc\\xdfe ??????|12"},
            {"string.32", "primary:en|10"},
            {"string.48", "neutral:en|10"},
            {"string.64", "english:en|10"},
            // No English, no neutral: the first found (French, the lowest LANGID).
            {"string.80", "first:fr|8"},
            // An empty slot of an existing block, and a block that does not exist.
            {"string.3", "|0"},
            {"string.500", "|0"},
            {"string.truncated", "Hel|3"},
            {"dialog.signature", "0001ffff"},
            {"dialog.items", "2"},
            {"dialog.caption", "Probe"},
            {"menu.popup", "0090,&File"},
            {"menu.item", "0008,32771,&Open"}});
}

TEST(Resources, GermanMachine) {
  Machine m;
  m.must({"language", "1031"});
  auto v = probe(m);
  check(v, {{"ui", "1031"},
            {"string.1", "Hallo Gr\\xf6\\xdfe|11"},
            {"string.2", "Gr\\xfc\\xdfe auf Deutsch|17"},
            {"string.32", "primary:de-CH|13"},  // same primary language
            {"string.48", "neutral:neutral|15"},
            {"string.64", "english:en|10"},
            {"string.80", "first:fr|8"},
            {"string.truncated", "Hal|3"},
            {"dialog.caption", "Pr\\u00fcfung"},
            {"menu.popup", "0090,&Datei"},
            {"menu.item", "0008,32771,&\\u00d6ffnen"}});
}

TEST(Resources, LanguagesWithoutResourcesFallBack) {
  struct Case {
    const char* language;
    const char* hello;
    const char* caption;
    const char* primary;
    const char* neutral;
  } cases[] = {
      // Swiss German: German (the primary language's default) for the blocks it lacks.
      {"2055", "Hallo Gr\\xf6\\xdfe|11", "Pr\\u00fcfung", "primary:de-CH|13", "neutral:neutral|15"},
      // Brazilian Portuguese: nothing of its own, so neutral, then English.
      {"1046", "Hello|5", "Probe", "primary:en|10", "neutral:neutral|15"},
      // British English: the same primary language comes before neutral.
      {"2057", "Hello|5", "Probe", "primary:en|10", "neutral:en|10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Machine m;
    m.must({"language", c.language});
    auto v = probe(m);
    check(v, {{"string.1", c.hello}, {"dialog.caption", c.caption}, {"string.32", c.primary},
              {"string.48", c.neutral}});
  }
}

TEST(Resources, StringsInTheSystemLocalesCodePage) {
  Machine m;
  m.must({"language", "1033"});
  m.must({"locale", "1049"});  // Russian: code page 1251
  auto v = probe(m);
  check(v, {{"acp", "1251"},
            // ü and ß are not in cp1251; the Cyrillic letters are.
            {"string.2", "Gr??e \\xcf\\xf0\\xe8\\xe2\\xe5\\xf2|12"}});
}

TEST(Resources, IconsNamesAndErrors) {
  Machine m;
  auto v = probe(m);
  // Each group lists its images with the RT_ICON ids rc gave them, in order,
  // and the depth read from the images (the .ico files leave it 0).
  check(v, {{"icon.128", "2 1:16x16:32:size-ok:16 2:32x32:32:size-ok:32"},
            {"icon.135", "1 3:16x16:32:size-ok:16"},
            {"named", "found"},
            {"hash-number", "same"},
            {"missing-name", "(nil),1814"},
            {"missing-type", "(nil),1813"},
            {"bad-handle", "(nil),0,6"},
            {"explicit-italian", "first:it"}});
}

}  // namespace

namespace {

TEST(Resources, ProgramWithoutResourcesDoesNotSeeALibrarysOnes) {
  Machine m;
  std::string out_file = m.dir() + "/rcbare.out";
  m.must({"run", "--wait", "--stdout", out_file, "C:\\Tests\\rcbare.exe"});
  EXPECT_EQ(desktest::read_printed(out_file).text, "program=(nil),1812\nstring=|0\nlibrary=42\n");
}

}  // namespace
