// A program of the machine that runs the monitor's configuration reads and
// prints what it found, so that tests can check them from outside.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Config.h"

// Only "HKCU" gives HKEY_CURRENT_USER; any other name, misspellings included, gives
// HKEY_LOCAL_MACHINE.
static HKEY RootOf(const char* name)
{
    if (strcmp(name, "HKCU") == 0) return HKEY_CURRENT_USER;
    return HKEY_LOCAL_MACHINE;
}

int main(int argc, char** argv)
{
    if (argc >= 5 && strcmp(argv[1], "read") == 0)
    {
        // The starting text and kind 99 let the tests see whether the read wrote anything.
        char szText[REG_TEXT_CHARS] = "(untouched)";
        DWORD dwKind = 99, dwValue = 0;
        int n = ReadRegistryValue(RootOf(argv[2]), argv[3], argv[4], &dwKind, szText,
                                  REG_TEXT_CHARS, &dwValue);
        printf("result=%d\nkind=%lu\ndword=%lu\ntext=%s\n", n, dwKind, dwValue, szText);
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "write") == 0)
    {
        // Base 0 accepts "42", "0x2a" and octal alike.
        DWORD dwValue = strtoul(argv[3], NULL, 0);
        LONG l = WriteRegistryValue(HKEY_CURRENT_USER, kSettingsKey, argv[2], REG_DWORD,
                                    (const BYTE*)&dwValue, sizeof(dwValue));
        printf("result=%ld\n", l);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "trace") == 0)
    {
        int n = atoi(argv[2]);
        // One byte more than n, for the terminator.
        char* text = (char*)malloc(n + 1);
        memset(text, 'x', n);
        text[n] = 0;
        printf("result=%d\n", DebugTrace("%s!", text));
        free(text);
        return 0;
    }
    // With no recognised command, or too few arguments for one, runs the start-up read and prints
    // the globals it filled.
    DWORD dwPowerFrequency = ReadStartupConfiguration();
    printf("customer=%lu\noemini=%s\npowerfrequency=%lu\n", CustomerNumber, OemIniPath,
           dwPowerFrequency);
    return 0;
}
