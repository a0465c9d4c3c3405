#pragma once
// The machine's keyboard: the US 101/102-key layout Windows calls kbdus.
// Virtual-key codes by name, the scan code and extended bit of each key, the
// key that types a character and the character a key types.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rtl {

struct Key {
    uint8_t vk = 0;
    uint8_t scan = 0;  // set 1; 0 for a key the keyboard does not have
    bool extended = false;
};

// A key by name, in any case: Windows' names with or without "VK_"
// ("VK_RETURN", "F10", "MENU" is Alt), the names xdotool and X use
// ("Return", "BackSpace", "Page_Up", "KP_Add", "ctrl", "alt", "super"),
// common ones ("Enter", "Esc", "Del", "PgUp") and a character of the layout
// that needs no Shift ("a", "7", "/"; a letter in either case).
std::optional<Key> key_by_name(std::string_view name);

// The key of a virtual-key code on this keyboard.
Key key_of_vk(uint8_t vk);

// The key that types `c` and whether Shift is held for it (VkKeyScan);
// nullopt for a character the layout has no key for.
struct Typed {
    Key key;
    bool shift = false;
};
std::optional<Typed> key_for_char(char c);

// The character a key types with Shift, Caps Lock and Ctrl as given, 0 for
// none: what TranslateMessage turns a key into (Ctrl+S is 0x13).
char char_of_key(uint8_t vk, bool shift, bool caps, bool ctrl = false);

}  // namespace rtl
