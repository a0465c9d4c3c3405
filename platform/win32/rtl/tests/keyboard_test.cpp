/*
 * Tests the keyboard layout tables. key_by_name turns a key name into a virtual-key code, scan
 * code and extended flag. key_for_char finds the key and Shift state that type a character, and
 * char_of_key maps a key and modifier state back to a character.
 */
#include "keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyboardLayout, KeysByTheirNames) {
    struct Case {
        const char* name;
        uint8_t vk, scan;
        bool extended;
    };
    // Names match without case and in several spellings (VK_RETURN, Return, enter). The right-hand
    // Control key and keypad Enter share the scan code of the main key and differ only by the
    // extended flag, while Shift_R has a scan code of its own.
    const Case cases[] = {
        {"A", 0x41, 0x1E, false},        {"a", 0x41, 0x1E, false},       {"VK_RETURN", 0x0D, 0x1C, false},
        {"Return", 0x0D, 0x1C, false},   {"enter", 0x0D, 0x1C, false},   {"KP_Enter", 0x0D, 0x1C, true},
        {"F10", 0x79, 0x44, false},      {"f12", 0x7B, 0x58, false},     {"F24", 0x87, 0x76, false},
        {"ctrl", 0x11, 0x1D, false},     {"Control_R", 0x11, 0x1D, true}, {"alt", 0x12, 0x38, false},
        {"VK_MENU", 0x12, 0x38, false},  {"shift", 0x10, 0x2A, false},   {"Shift_R", 0x10, 0x36, false},
        {"Escape", 0x1B, 0x01, false},   {"BackSpace", 0x08, 0x0E, false}, {"Tab", 0x09, 0x0F, false},
        {"Delete", 0x2E, 0x53, true},    {"Page_Up", 0x21, 0x49, true},  {"pgdn", 0x22, 0x51, true},
        {"Left", 0x25, 0x4B, true},      {"Home", 0x24, 0x47, true},     {"KP_7", 0x67, 0x47, false},
        {"NUMPAD0", 0x60, 0x52, false},  {"KP_Divide", 0x6F, 0x35, true}, {"super", 0x5B, 0x5B, true},
        {"apps", 0x5D, 0x5D, true},      {"space", 0x20, 0x39, false},   {"/", 0xBF, 0x35, false},
        {"minus", 0xBD, 0x0C, false},    {"7", 0x37, 0x08, false},       {"0", 0x30, 0x0B, false},
        {"VK_SLEEP", 0x5F, 0x5F, true},  {"Num_Lock", 0x90, 0x45, true},
    };
    for (const Case& c : cases) {
        auto k = rtl::key_by_name(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->vk, c.vk) << c.name;
        EXPECT_EQ(k->scan, c.scan) << c.name;
        EXPECT_EQ(k->extended, c.extended) << c.name;
    }
    // Only single key names are accepted: F keys run from F1 to F24, and combinations such as
    // "ctrl+s" are refused.
    for (const char* unknown : {"", "VK_", "F0", "F25", "KP_10", "Hyper", "!", "é", "ctrl+s"})
        EXPECT_FALSE(rtl::key_by_name(unknown)) << unknown;
}

TEST(KeyboardLayout, CharactersAndTheirKeysAgree) {
    // Every printable character of the layout is typed by one key, and that
    // key with that Shift state gives the character back.
    for (int c = 0x20; c < 0x7F; ++c) {
        auto typed = rtl::key_for_char(static_cast<char>(c));
        ASSERT_TRUE(typed) << c;
        // The loop covers every printable ASCII character from 0x20 to 0x7E, and each must come
        // back unchanged through its own key.
        EXPECT_EQ(rtl::char_of_key(typed->key.vk, typed->shift, false), c) << static_cast<char>(c);
        EXPECT_NE(typed->key.scan, 0) << static_cast<char>(c);
    }
    EXPECT_TRUE(rtl::key_for_char('!')->shift);
    EXPECT_FALSE(rtl::key_for_char('1')->shift);
    EXPECT_EQ(rtl::key_for_char('\n')->key.vk, 0x0D);
    EXPECT_FALSE(rtl::key_for_char('\xe9'));
    // With Caps Lock on, Shift turns the letter back to lower case.
    EXPECT_EQ(rtl::char_of_key('A', false, true), 'A');  // Caps Lock
    EXPECT_EQ(rtl::char_of_key('A', true, true), 'a');
    EXPECT_EQ(rtl::char_of_key(0x70, false, false), 0);  // F1 types nothing
    // With Ctrl, the fourth argument, a letter gives its control code: 'S' is 0x53, and 0x53 less
    // 0x40 is 0x13. Keys with no control code, such as '1', give 0.
    EXPECT_EQ(rtl::char_of_key('S', false, false, true), 0x13);  // Ctrl+S
    EXPECT_EQ(rtl::char_of_key(0xDB, false, false, true), 0x1B);
    EXPECT_EQ(rtl::char_of_key(0x0D, false, false, true), '\n');
    EXPECT_EQ(rtl::char_of_key('1', false, false, true), 0);
}

}  // namespace
