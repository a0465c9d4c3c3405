// The machine's settings: locale, language, drive, path.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "context.h"
#include "locales.h"

namespace desk {

namespace {

// Upper bound for the --country text. It is compared with size(), so it counts the bytes of the
// UTF-8 argument before conversion to the machine's code page. The test gives 81 characters and
// expects "too long".
constexpr size_t kMaxCountryText = 80;

// Looks the id up in the rtl locale table. An id the table lacks still gets a printable name,
// "unknown", so an unlisted LANGID such as 0x7777 can be shown.
std::string locale_name(uint32_t id) {
  const rtl::LocaleInfo* l = rtl::find_locale(id);
  return l ? l->english_name : "unknown";
}

// Reads the machine's current state instead of echoing what was asked, so after a change it shows
// what the machine really holds. The country arrives in the machine's code page and is turned into
// UTF-8 before printing. The text form gives the id in decimal and hex, e.g. "locale 1036 (0x40c)
// French (France), country "0033"".
void print_locale(Context& ctx) {
  auto m = ctx.call<proto::Req::machine_info>({}, "cannot read the machine's settings");
  m.country = ctx.from_machine(m.country);
  ctx.print(json{{"locale", m.locale}, {"name", locale_name(m.locale)}, {"country", m.country}},
            "locale " + std::to_string(m.locale) + " (" + hex32(m.locale) + ") " +
                locale_name(m.locale) + ", country \"" + m.country + "\"");
}

// Same read as print_locale, but only the numeric UI language is shown, so nothing needs code-page
// conversion.
void print_language(Context& ctx) {
  auto m = ctx.call<proto::Req::machine_info>({}, "cannot read the machine's settings");
  ctx.print(json{{"language", m.ui_language}, {"name", locale_name(m.ui_language)}},
            "language " + std::to_string(m.ui_language) + " (" + hex32(m.ui_language) + ") " +
                locale_name(m.ui_language));
}

// Accepts "d", "D", "d:" or "D:" and returns the upper-case letter. "1:" fails isalpha and throws.
// The cast to unsigned char keeps isalpha and toupper defined for bytes above 0x7F.
char parse_letter(const std::string& s) {
  if ((s.size() == 1 || (s.size() == 2 && s[1] == ':')) && std::isalpha(static_cast<unsigned char>(s[0])))
    return static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  throw Failure("a drive is a letter with a colon such as D:, not \"" + s + "\"");
}

}  // namespace

// Registers the locale, language, drive and path verbs on app. Each callback captures ctx by
// reference, so ctx must outlive app's parsing and callbacks.
void add_settings_verbs(CLI::App& app, Context& ctx) {
  struct LocaleOpts {
    std::string lcid, country;
    bool list = false;
  };
  // The option targets live in a shared_ptr that the callback captures by value. The storage CLI11
  // writes into therefore stays valid after this function returns.
  auto lo = std::make_shared<LocaleOpts>();
  CLI::App* locale = app.add_subcommand(
      "locale", "Show or set the system locale and its country text (LOCALE_ICOUNTRY)");
  locale->add_option("LCID", lo->lcid, "The locale: 1031, 0x0407 or de-DE");
  locale->add_option("--country", lo->country, "Use any text as the country (not only a number)")
      ->option_text("TEXT");
  locale->add_flag("--list", lo->list, "List the known locales with their country codes");
  locale->footer(
      "Setting LCID gives the locale's usual country code and drops an earlier --country.\n"
      "--country TEXT overrides it with any text of up to 80 characters, so that every code,\n"
      "and a text that is not a number, can be tried.");
  // Modes in order: --list wins over everything else, no arguments only prints, otherwise one
  // set_locale request carries the new LCID, the country text, or both.
  locale->callback([&ctx, lo, locale] {
    if (lo->list) {
      json j = json::array();
      std::string t;
      // One row per locale; snprintf truncates a row that would exceed the 160-byte buffer instead
      // of overflowing it.
      char line[160];
      for (const auto& l : rtl::all_locales()) {
        j.push_back({{"locale", l.lcid}, {"name", l.english_name}, {"tag", l.name}, {"country", l.country_code}});
        std::snprintf(line, sizeof line, "%5u  0x%04x  %-12s  %-5s  %s\n", l.lcid, l.lcid, l.name, l.country_code,
                      l.english_name);
        t += line;
      }
      ctx.print(j, t);
      return;
    }
    // count() tells an explicit --country "" apart from no option at all. The empty text must
    // still be sent, and the test expects country "" afterwards.
    bool set_country = locale->count("--country") > 0;
    // Only the paths that change something call allow_start; showing the locale does not.
    if (lo->lcid.empty() && !set_country) return print_locale(ctx);
    ctx.allow_start();
    proto::set_locale_req q;
    if (!lo->lcid.empty()) {
      // The LCID may be decimal, hex or a tag such as de-DE, capped at 0xFFFFF. It must also be in
      // the rtl table, so 0x9999 is refused before anything is sent.
      q.locale = parse_lcid(lo->lcid, "LCID", 0xFFFFF);
      if (!rtl::find_locale(q.locale))
        throw Failure("unknown locale " + lo->lcid + "; 'desk locale --list' shows the known ones");
    }
    if (set_country) {
      if (lo->country.size() > kMaxCountryText)
        throw Failure("the country text is too long (" + std::to_string(lo->country.size()) +
                      " characters; at most " + std::to_string(kMaxCountryText) + ")");
      // With an LCID alone, set_country stays unset and the machine brings back the locale's own
      // code. The test sets 1036 with "0033", then 1036 alone, and gets "33" back.
      q.set_country = 1;
      // Converts UTF-8 to the machine's code page; the label names the text in any conversion
      // failure.
      q.country = ctx.to_machine(lo->country, "the country text");
    }
    ctx.call<proto::Req::set_locale>(q, "cannot set the locale");
    print_locale(ctx);
  });

  auto langid = std::make_shared<std::string>();
  CLI::App* language = app.add_subcommand("language", "Show or set the user-interface language");
  language->add_option("LANGID", *langid, "The language: 1031, 0x0407 or de-DE");
  language->footer(
      "Any LANGID from 1 to 0xFFFF is accepted, also one the programs have no resources for,\n"
      "so that their fallback can be tried.");
  // LANGID is capped at 0xFFFF. The test expects 0 and 65536 to fail with "between 1 and 65535".
  // Any id in range is sent even without an rtl entry.
  language->callback([&ctx, langid] {
    if (!langid->empty()) {
      ctx.allow_start();
      uint32_t id = parse_lcid(*langid, "LANGID", 0xFFFF);
      ctx.call<proto::Req::set_language>({id}, "cannot set the language");
    }
    print_language(ctx);
  });

  struct DriveOpts {
    std::string letter, dir;
    bool remove = false;
  };
  auto dro = std::make_shared<DriveOpts>();
  CLI::App* drive = app.add_subcommand("drive", "Map a drive letter onto a host directory; list drives");
  drive->add_option("LETTER", dro->letter, "The drive, e.g. D:");
  drive->add_option("HOSTDIR", dro->dir, "An existing host directory");
  drive->add_flag("--remove", dro->remove, "Remove the drive's mapping (C: stays)");
  drive->footer("Without arguments lists the mapped drives; with LETTER alone shows that one.");
  // Three modes: no LETTER lists all mapped drives; LETTER with HOSTDIR or --remove changes a
  // mapping; LETTER alone shows one mapping.
  drive->callback([&ctx, dro] {
    if (dro->letter.empty()) {
      if (dro->remove) throw Failure("--remove needs the drive LETTER");
      json j = json::array();
      std::string t;
      const auto& d = ctx.hello().drives;
      // Slot i stands for letter 'A'+i, e.g. d[3] is D:. Empty slots are unmapped and skipped, and
      // slots past 26 have no letter.
      for (size_t i = 0; i < d.size() && i < 26; ++i) {
        if (d[i].empty()) continue;
        std::string l = std::string(1, static_cast<char>('A' + i)) + ":";
        j.push_back({{"drive", l}, {"path", d[i]}});
        t += l + "  " + d[i] + "\n";
      }
      ctx.print(j, t);
      return;
    }
    char l = parse_letter(dro->letter);
    std::string name = std::string(1, l) + ":";
    if (dro->remove || !dro->dir.empty()) {
      ctx.allow_start();
      // The letter travels as its character code. An empty host_dir in the request means "remove
      // the mapping".
      proto::set_drive_req q{static_cast<uint32_t>(l), ""};
      if (dro->remove) {
        if (!dro->dir.empty()) throw Failure("--remove takes no HOSTDIR");
        if (l == 'C') throw Failure("drive C: cannot be removed");
      } else {
        // The directory is made absolute and checked on the host before sending. A missing one
        // fails with strerror's text, e.g. "No such file or directory"; a regular file fails with
        // "not a directory".
        q.host_dir = absolute_host_path(dro->dir);
        struct stat st;
        if (stat(q.host_dir.c_str(), &st) != 0)
          throw Failure("cannot map " + name + " onto " + q.host_dir + ": " + std::strerror(errno));
        if (!S_ISDIR(st.st_mode))
          throw Failure("cannot map " + name + " onto " + q.host_dir + ": not a directory");
      }
      ctx.call<proto::Req::set_drive>(q, "cannot map drive " + name);
      ctx.print(json{{"drive", name}, {"path", q.host_dir}},
                q.host_dir.empty() ? "removed drive " + name : name + "  " + q.host_dir);
      return;
    }
    const auto& d = ctx.hello().drives;
    // 'D' - 'A' gives 3. An index past the end of drives counts as unmapped, like an empty slot.
    size_t i = static_cast<size_t>(l - 'A');
    std::string root = i < d.size() ? d[i] : std::string();
    if (root.empty()) throw Failure("drive " + name + " is not mapped");
    ctx.print(json{{"drive", name}, {"path", root}}, name + "  " + root);
  });

  auto winpath = std::make_shared<std::string>();
  CLI::App* path = app.add_subcommand("path", "Print the host path of a Windows path of the machine");
  path->add_option("WINPATH", *winpath, "e.g. 'C:\\Program Files\\KarstCam\\OEM.ini'")->required();
  path->footer(
      "Existing names are matched case-insensitively; missing ones are kept as given. A\n"
      "relative path is taken from C:\\.");
  // host_path_of fills full with the normalized Windows path. The test expects
  // "c:/windows/../Windows" to come back as "C:\Windows".
  path->callback([&ctx, winpath] {
    ctx.allow_start();
    std::string full;
    std::string host = host_path_of(ctx, *winpath, &full);
    ctx.print(json{{"winpath", full}, {"path", host}}, host);
  });
}

}  // namespace desk
