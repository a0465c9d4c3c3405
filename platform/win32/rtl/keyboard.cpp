/*
 * Translates among key names, virtual-key codes, scan codes and characters for one US layout,
 * using only the constant tables below. key_of_vk is the base: it computes letters, digits and
 * F1..F24 from their runs and searches kKeys for every other key, so key_by_name and key_for_char
 * both build their result with it and then only adjust it. key_for_char and char_of_key read the
 * same kPunct and kDigitsShifted tables in opposite directions, so for a letter, digit or
 * punctuation character, the key and Shift that key_for_char returns give the same character back
 * from char_of_key. Nothing is kept between calls.
 */
#include "keyboard.h"

#include <array>
#include <cctype>
#include <string>

namespace rtl {
namespace {

// Every key of the layout: its virtual-key code, scan code and extended bit.
struct KeyRow {
    uint8_t vk, scan;
    bool extended;
};
// key_of_vk searches this by vk from the top, so row order does not matter and the first row for a
// vk wins; letters, digits and F1..F24 are absent because key_of_vk handles them before reaching
// this table.
constexpr KeyRow kKeys[] = {
    {0x08, 0x0E, false}, {0x09, 0x0F, false}, {0x0C, 0x4C, false}, {0x0D, 0x1C, false},
    {0x10, 0x2A, false}, {0x11, 0x1D, false}, {0x12, 0x38, false}, {0x13, 0x45, false},
    {0x14, 0x3A, false}, {0x1B, 0x01, false}, {0x20, 0x39, false}, {0x21, 0x49, true},
    {0x22, 0x51, true},  {0x23, 0x4F, true},  {0x24, 0x47, true},  {0x25, 0x4B, true},
    {0x26, 0x48, true},  {0x27, 0x4D, true},  {0x28, 0x50, true},  {0x2C, 0x37, true},
    {0x2D, 0x52, true},  {0x2E, 0x53, true},  {0x5B, 0x5B, true},  {0x5C, 0x5C, true},
    {0x5D, 0x5D, true},  {0x5F, 0x5F, true},  {0x60, 0x52, false}, {0x61, 0x4F, false},
    {0x62, 0x50, false}, {0x63, 0x51, false}, {0x64, 0x4B, false}, {0x65, 0x4C, false},
    {0x66, 0x4D, false}, {0x67, 0x47, false}, {0x68, 0x48, false}, {0x69, 0x49, false},
    {0x6A, 0x37, false}, {0x6B, 0x4E, false}, {0x6D, 0x4A, false}, {0x6E, 0x53, false},
    {0x6F, 0x35, true},  {0x90, 0x45, true},  {0x91, 0x46, false}, {0xA0, 0x2A, false},
    {0xA1, 0x36, false}, {0xA2, 0x1D, false}, {0xA3, 0x1D, true},  {0xA4, 0x38, false},
    {0xA5, 0x38, true},  {0xBA, 0x27, false}, {0xBB, 0x0D, false}, {0xBC, 0x33, false},
    {0xBD, 0x0C, false}, {0xBE, 0x34, false}, {0xBF, 0x35, false}, {0xC0, 0x29, false},
    {0xDB, 0x1A, false}, {0xDC, 0x2B, false}, {0xDD, 0x1B, false}, {0xDE, 0x28, false},
    {0xE2, 0x56, false},
};

// Letters in the order of VK_A to VK_Z, and the digits' keys from 1 to 0.
constexpr uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// F1..F24.
constexpr uint8_t kFunctionScans[24] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                                        0x43, 0x44, 0x57, 0x58, 0x64, 0x65, 0x66, 0x67,
                                        0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};

// The punctuation keys: unshifted and shifted character.
struct Punct {
    // char_of_key finds a row by vk; key_for_char tests each row's plain character before its
    // shifted one.
    uint8_t vk;
    char plain, shifted;
};
constexpr Punct kPunct[] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
    {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
    {0xDE, '\'', '"'},
};
// Indexed by digit value: index 2 is '@', so key_for_char('@') gives key '2' with Shift. The loops
// read only indexes 0..9, so the array's terminating NUL is never matched.
constexpr char kDigitsShifted[] = ")!@#$%^&*(";  // Shift with 0..9

struct Name {
    // Matched to the caller's text with iequal, so entries written in upper case accept any case;
    // the first matching entry wins.
    const char* name;
    uint8_t vk;
    int8_t extended;  // -1: as the key has it; 0 or 1: this side's key
    uint8_t scan;     // 0: as the key has it
};
// Windows' names (without "VK_"), then X's and xdotool's, then common ones.
constexpr Name kNames[] = {
    {"BACK", 0x08, -1, 0},       {"TAB", 0x09, -1, 0},        {"CLEAR", 0x0C, -1, 0},
    {"RETURN", 0x0D, -1, 0},     {"SHIFT", 0x10, -1, 0},      {"CONTROL", 0x11, -1, 0},
    {"MENU", 0x12, -1, 0},       {"PAUSE", 0x13, -1, 0},      {"CAPITAL", 0x14, -1, 0},
    {"ESCAPE", 0x1B, -1, 0},     {"SPACE", 0x20, -1, 0},      {"PRIOR", 0x21, -1, 0},
    {"NEXT", 0x22, -1, 0},       {"END", 0x23, -1, 0},        {"HOME", 0x24, -1, 0},
    {"LEFT", 0x25, -1, 0},       {"UP", 0x26, -1, 0},         {"RIGHT", 0x27, -1, 0},
    {"DOWN", 0x28, -1, 0},       {"SELECT", 0x29, -1, 0},     {"PRINT", 0x2A, -1, 0},
    {"EXECUTE", 0x2B, -1, 0},    {"SNAPSHOT", 0x2C, -1, 0},   {"INSERT", 0x2D, -1, 0},
    {"DELETE", 0x2E, -1, 0},     {"HELP", 0x2F, -1, 0},       {"LWIN", 0x5B, -1, 0},
    {"RWIN", 0x5C, -1, 0},       {"APPS", 0x5D, -1, 0},       {"SLEEP", 0x5F, -1, 0},
    {"MULTIPLY", 0x6A, -1, 0},   {"ADD", 0x6B, -1, 0},        {"SEPARATOR", 0x6C, -1, 0},
    {"SUBTRACT", 0x6D, -1, 0},   {"DECIMAL", 0x6E, -1, 0},    {"DIVIDE", 0x6F, -1, 0},
    {"NUMLOCK", 0x90, -1, 0},    {"SCROLL", 0x91, -1, 0},     {"LSHIFT", 0xA0, -1, 0},
    {"RSHIFT", 0xA1, -1, 0},     {"LCONTROL", 0xA2, -1, 0},   {"RCONTROL", 0xA3, -1, 0},
    {"LMENU", 0xA4, -1, 0},      {"RMENU", 0xA5, -1, 0},      {"OEM_1", 0xBA, -1, 0},
    {"OEM_PLUS", 0xBB, -1, 0},   {"OEM_COMMA", 0xBC, -1, 0},  {"OEM_MINUS", 0xBD, -1, 0},
    {"OEM_PERIOD", 0xBE, -1, 0}, {"OEM_2", 0xBF, -1, 0},      {"OEM_3", 0xC0, -1, 0},
    {"OEM_4", 0xDB, -1, 0},      {"OEM_5", 0xDC, -1, 0},      {"OEM_6", 0xDD, -1, 0},
    {"OEM_7", 0xDE, -1, 0},      {"OEM_102", 0xE2, -1, 0},
    // X keysyms, as xdotool takes them; the right-hand modifiers are the
    // generic keys of the other side, as the keyboard reports them.
    {"BACKSPACE", 0x08, -1, 0},  {"KP_ENTER", 0x0D, 1, 0},    {"SHIFT_L", 0x10, -1, 0},
    {"SHIFT_R", 0x10, 0, 0x36},  {"CONTROL_L", 0x11, -1, 0},  {"CONTROL_R", 0x11, 1, 0},
    {"ALT_L", 0x12, -1, 0},      {"ALT_R", 0x12, 1, 0},       {"CAPS_LOCK", 0x14, -1, 0},
    {"PAGE_UP", 0x21, -1, 0},    {"PAGE_DOWN", 0x22, -1, 0},  {"NUM_LOCK", 0x90, -1, 0},
    {"SCROLL_LOCK", 0x91, -1, 0}, {"SUPER_L", 0x5B, -1, 0},   {"SUPER_R", 0x5C, -1, 0},
    {"KP_MULTIPLY", 0x6A, -1, 0}, {"KP_ADD", 0x6B, -1, 0},    {"KP_SUBTRACT", 0x6D, -1, 0},
    {"KP_DECIMAL", 0x6E, -1, 0}, {"KP_DIVIDE", 0x6F, -1, 0},  {"MINUS", 0xBD, -1, 0},
    {"EQUAL", 0xBB, -1, 0},      {"BRACKETLEFT", 0xDB, -1, 0}, {"BRACKETRIGHT", 0xDD, -1, 0},
    {"BACKSLASH", 0xDC, -1, 0},  {"SEMICOLON", 0xBA, -1, 0},  {"APOSTROPHE", 0xDE, -1, 0},
    {"GRAVE", 0xC0, -1, 0},      {"COMMA", 0xBC, -1, 0},      {"PERIOD", 0xBE, -1, 0},
    {"SLASH", 0xBF, -1, 0},
    // What people write.
    {"ENTER", 0x0D, -1, 0},      {"ESC", 0x1B, -1, 0},        {"DEL", 0x2E, -1, 0},
    {"INS", 0x2D, -1, 0},        {"PGUP", 0x21, -1, 0},       {"PGDN", 0x22, -1, 0},
    {"PAGEUP", 0x21, -1, 0},     {"PAGEDOWN", 0x22, -1, 0},   {"CTRL", 0x11, -1, 0},
    {"ALT", 0x12, -1, 0},        {"ALTGR", 0x12, 1, 0},       {"CAPSLOCK", 0x14, -1, 0},
    {"SUPER", 0x5B, -1, 0},      {"WIN", 0x5B, -1, 0},        {"PRINTSCREEN", 0x2C, -1, 0},
    {"PRTSC", 0x2C, -1, 0},
};

// ASCII case-insensitive equality; each char is cast to unsigned char before std::toupper because
// passing it a negative char value is undefined.
bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The checks run in order: letters index kLetterScans by vk - 'A' ('Q' is 0x51, index 16, scan
// 0x10), '1'..'9' take consecutive scans from 0x02 ('5' gives 0x06) with '0' after them at 0x0B,
// 0x70..0x87 index kFunctionScans, and anything else comes from kKeys.
Key key_of_vk(uint8_t vk) {
    if (vk >= 'A' && vk <= 'Z') return {vk, kLetterScans[vk - 'A'], false};
    if (vk >= '1' && vk <= '9') return {vk, static_cast<uint8_t>(0x02 + vk - '1'), false};
    if (vk == '0') return {vk, 0x0B, false};
    if (vk >= 0x70 && vk <= 0x87) return {vk, kFunctionScans[vk - 0x70], false};
    for (const KeyRow& k : kKeys)
        if (k.vk == vk) return {vk, k.scan, k.extended};
    // An unknown vk still yields a Key, with scan 0 and no extended bit, rather than a failure.
    return {vk, 0, false};
}

std::optional<Key> key_by_name(std::string_view name) {
    // Only stripped when something follows, so "VK_" alone is looked up as written and matches
    // nothing.
    if (name.size() > 3 && iequal(name.substr(0, 3), "VK_")) name.remove_prefix(3);
    if (name.empty()) return std::nullopt;
    // A single character is the typed key, checked before F-keys, so "f" is the letter F and not a
    // function key. Letters are accepted in either case even though an upper-case one needs Shift;
    // any other shifted character, such as '?', gives nullopt.
    if (name.size() == 1) {
        auto typed = key_for_char(name[0]);
        bool letter = std::isalpha(static_cast<unsigned char>(name[0])) != 0;
        if (typed && (!typed->shift || letter)) return typed->key;
        return std::nullopt;
    }
    // F1..F24 and NUMPAD0..NUMPAD9 (also KP_0..KP_9).
    auto number_after = [&](std::string_view prefix, int lo, int hi) -> int {
        // Returns -1 unless the name is the prefix followed by at least one character, all of them
        // digits.
        if (name.size() <= prefix.size() || !iequal(name.substr(0, prefix.size()), prefix)) return -1;
        int n = 0;
        for (char c : name.substr(prefix.size())) {
            // Stopping once n passes 100 keeps long digit strings from overflowing; leading zeros
            // are fine, so "F07" is F7.
            if (c < '0' || c > '9' || n > 100) return -1;
            n = n * 10 + (c - '0');
        }
        return n >= lo && n <= hi ? n : -1;
    };
    // F1 maps to 0x6F + 1 = 0x70, the first code key_of_vk reads from kFunctionScans; "f10" gives
    // 0x79.
    if (int f = number_after("F", 1, 24); f > 0) return key_of_vk(static_cast<uint8_t>(0x6F + f));
    for (std::string_view prefix : {"NUMPAD", "KP_"})
        if (int d = number_after(prefix, 0, 9); d >= 0) return key_of_vk(static_cast<uint8_t>(0x60 + d));
    for (const Name& n : kNames) {
        if (!iequal(name, n.name)) continue;
        Key k = key_of_vk(n.vk);
        // Entries can override the side or scan code: "SHIFT_R" starts from vk 0x10 with scan 0x2A
        // and ends with scan 0x36 and no extended bit, while "CONTROL_R" keeps scan 0x1D and sets
        // extended.
        if (n.extended >= 0) k.extended = n.extended != 0;
        if (n.scan) k.scan = n.scan;
        return k;
    }
    return std::nullopt;
}

std::optional<Typed> key_for_char(char c) {
    auto key = [](uint8_t vk, bool shift) { return Typed{key_of_vk(vk), shift}; };
    // Lower-case letters use the upper-case letter's vk without Shift and upper-case ones add
    // Shift, so 'q' and 'Q' share a key.
    if (c >= 'a' && c <= 'z') return key(static_cast<uint8_t>(c - 'a' + 'A'), false);
    if (c >= 'A' && c <= 'Z') return key(static_cast<uint8_t>(c), true);
    if (c >= '0' && c <= '9') return key(static_cast<uint8_t>(c), false);
    // Shifted digits are tried before kPunct.
    for (int d = 0; d < 10; ++d)
        if (kDigitsShifted[d] == c) return key(static_cast<uint8_t>('0' + d), true);
    for (const Punct& p : kPunct) {
        if (p.plain == c) return key(p.vk, false);
        if (p.shifted == c) return key(p.vk, true);
    }
    switch (c) {
        case ' ': return key(0x20, false);
        case '\t': return key(0x09, false);
        // Both line endings map to Return, which char_of_key without Ctrl turns into '\r', so '\n'
        // does not round-trip.
        case '\n':
        case '\r': return key(0x0D, false);
        case '\b': return key(0x08, false);
        case 0x1B: return key(0x1B, false);
        default: return std::nullopt;
    }
}

char char_of_key(uint8_t vk, bool shift, bool caps, bool ctrl) {
    if (ctrl) {
        // The control characters: Ctrl with a letter, [ \ ] ^ _, Return and
        // Backspace; other keys type nothing with Ctrl held.
        if (vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 1);
        switch (vk) {
            case 0xDB: return shift ? 0 : 0x1B;
            case 0xDC: return shift ? 0 : 0x1C;
            case 0xDD: return shift ? 0 : 0x1D;
            case '6': return shift ? 0x1E : 0;
            case 0xBD: return shift ? 0x1F : 0;
            // With Ctrl, Return types '\n' and Backspace 0x7F, where without Ctrl they type '\r'
            // and '\b'; Space is unchanged.
            case 0x0D: return '\n';
            case 0x08: return 0x7F;
            case 0x20: return ' ';
            default: return 0;
        }
    }
    // Caps Lock inverts Shift for letters only: Shift with Caps gives 'a' for vk 'A'; digits and
    // punctuation ignore caps.
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift != caps ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return shift ? kDigitsShifted[vk - '0'] : static_cast<char>(vk);
    for (const Punct& p : kPunct)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    switch (vk) {
        case 0x20: return ' ';
        case 0x0D: return '\r';
        case 0x08: return '\b';
        case 0x09: return '\t';
        case 0x1B: return 0x1B;
        default: return 0;
    }
}

}  // namespace rtl
