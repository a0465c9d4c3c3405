// Power-line frequency policy: the country table, the start-up action, the
// customer-31 retry and the "50Hz"/"60Hz" menu commands.
#include "Frequency.h"

#include <stdio.h>
#include <string.h>
#include <shlwapi.h>

#include <CameraPresence.h>
#include <ExtensionUnit.h>

#include "Config.h"
#include "MonitorDlg.h"

#include <resource.h>

static void ReadOemFrequency(char* szBuf, DWORD cchBuf)
{
    // The default "50" is used when the file, the section or the key is absent.
    GetPrivateProfileStringA("Frequency", "PowerFrequency", "50", szBuf, cchBuf, OemIniPath);
}

// "50" and "60" (exactly) select a frequency; any other text selects none.
static int OemFrequencyCode(const char* pszText)
{
    // Matching is exact, so "50 " with a trailing space or "50Hz" gives 0.
    if (strcmp(pszText, "50") == 0)
        return POWERLINE_50HZ;
    if (strcmp(pszText, "60") == 0)
        return POWERLINE_60HZ;
    return 0;
}

static void StorePowerFrequency(DWORD dwValue)
{
    // Stored under the current user: 1 marks a successful set and 2 a pending retry, which
    // RetryFrequency checks.
    WriteRegistryValue(HKEY_CURRENT_USER, kSettingsKey, "PowerFrequency", REG_DWORD,
                       (const BYTE*)&dwValue, sizeof(dwValue));
}

void CMonitorDlg::RunStartupFrequencyAction(DWORD dwPowerFrequency)
{
    // Customers 1 to 19 get the frequency from the locale's country and store nothing;
    // TIMER_END_OF_RUN makes OnMonitorTimer destroy the window 6 s later.
    if (CustomerNumber >= 1 && CustomerNumber <= 19)
    {
        SetTimer(TIMER_END_OF_RUN, 6000, NULL);
        DebugTrace("31init PowerLineFrequency ....................091118");
        if (IsFiftyHertzCountry() == 1)
        {
            if (SetPowerLineFrequency(POWERLINE_50HZ))
                DebugTrace("31init PowerLineFrequency : 50Hz");
            else
                DebugTrace("31init PowerLineFrequency : 50Hz Fail");
        }
        else
        {
            if (SetPowerLineFrequency(POWERLINE_60HZ))
                DebugTrace("31init PowerLineFrequency : 60Hz");
            else
                DebugTrace("31init PowerLineFrequency : 60Hz Fail");
        }
        return;
    }

    // Customer 31 acts only when the stored value is 0 (never set) or 2 (an earlier failure); with
    // 1 it falls through to the read-only path below.
    if (CustomerNumber == 31 && (dwPowerFrequency == 0 || dwPowerFrequency == 2))
    {
        DebugTrace("31init ..%d", CustomerNumber);
        char szBuf[256] = "";
        ReadOemFrequency(szBuf, sizeof(szBuf));
        DebugTrace("31init2 ..%d,szError...%s,szBuf....%s", CustomerNumber, OemIniPath, szBuf);

        int nCode = OemFrequencyCode(szBuf);
        // Text other than "50" or "60" sets nothing and starts no retry timer.
        if (nCode == 0)
            return;

        const char* pszHz = nCode == POWERLINE_50HZ ? "50Hz" : "60Hz";
        if (SetPowerLineFrequency(nCode))
        {
            StorePowerFrequency(1);
            DebugTrace("31init PowerLineFrequency : %s", pszHz);
            CurrentPowerLineCode = nCode;
        }
        else
        {
            DebugTrace("31init PowerLineFrequency : %s Fail", pszHz);
            StorePowerFrequency(2);
            // The 3 s retry timer is stopped only by RetryFrequency after a set succeeds.
            SetTimer(TIMER_FREQUENCY_RETRY, 3000, NULL);
        }
        return;
    }

    // Every other case only reads the camera's current setting into CurrentPowerLineCode; a failed
    // read or a disabled setting leaves it unchanged.
    DebugTrace("init ..%d", CustomerNumber);
    int nCode = 0;
    if (GetPowerLineFrequency(&nCode))
    {
        if (nCode == POWERLINE_DISABLED)
        {
            DebugTrace("init PowerLineFrequency : Disable");
        }
        else if (nCode == POWERLINE_50HZ)
        {
            DebugTrace("init PowerLineFrequency : 50Hz");
            CurrentPowerLineCode = POWERLINE_50HZ;
        }
        else if (nCode == POWERLINE_60HZ)
        {
            DebugTrace("init PowerLineFrequency : 60Hz");
            CurrentPowerLineCode = POWERLINE_60HZ;
        }
    }
}

void CMonitorDlg::RetryFrequency()
{
    char szText[REG_TEXT_CHARS] = "";
    DWORD dwKind = 0;
    DWORD dwValue = 0;
    ReadRegistryValue(HKEY_CURRENT_USER, kSettingsKey, "PowerFrequency", &dwKind, szText,
                      sizeof(szText), &dwValue);
    DebugTrace("TIMER 2.......%d", dwValue);
    // When the stored value is not 2 or the camera is absent, this returns without killing the
    // timer, so the check repeats every 3 s.
    if (dwValue != 2 || !IsCameraPresent(CAMERA_DEVICE_TOKEN))
        return;

    char szBuf[256] = "";
    ReadOemFrequency(szBuf, sizeof(szBuf));
    DebugTrace("tm .szError...%s,szBuf....%s", OemIniPath, szBuf);

    int nCode = OemFrequencyCode(szBuf);
    if (nCode == 0)
        return;

    const char* pszHz = nCode == POWERLINE_50HZ ? "50Hz" : "60Hz";
    if (SetPowerLineFrequency(nCode))
    {
        SetPowerLineFrequency(nCode);
        StorePowerFrequency(1);
        DebugTrace("tm2 PowerLineFrequency : %s", pszHz);
        CurrentPowerLineCode = nCode;
        // Killed only on success; a failed set leaves the timer running for another try.
        KillTimer(TIMER_FREQUENCY_RETRY);
    }
    else
    {
        DebugTrace("tm2 PowerLineFrequency : %s Fail", pszHz);
    }
}

void CMonitorDlg::SwitchFrequency(int nCode)
{
    // Bit 0x04 of the register at 0xFF98 is set for the whole switch; the saved byte is written
    // back as the last register write.
    BYTE bSaved = 0;
    ReadRegister(0xFF98, &bSaved);
    printf(" wRegAddr(%x) - bRegData:(%x)\n ", 0xFF98, bSaved);
    WriteRegister(0xFF98, (BYTE)(bSaved | 0x04));

    BYTE bValue = 0;
    ReadRegister(0xFF96, &bValue);
    printf(" wRegAddr(%x) - bRegData:(%x)\n ", 0xFF96, bValue);
    // Bit 0x04 of 0xFF96 is cleared and, unlike 0xFF98, not restored afterwards.
    WriteRegister(0xFF96, (BYTE)(bValue & 0xFB));

    int nCurrent = 0;
    // The current setting is only printed; it does not change what follows.
    if (GetPowerLineFrequency(&nCurrent))
    {
        if (nCurrent == POWERLINE_DISABLED)
            printf("btn PowerLineFrequency : Disable");
        else if (nCurrent == POWERLINE_50HZ)
            printf("btn PowerLineFrequency : 50Hz");
        else if (nCurrent == POWERLINE_60HZ)
            printf("btn PowerLineFrequency : 60Hz");
    }

    SetPowerLineFrequency(nCode);
    WriteRegister(0x9068, (BYTE)nCode);
    BYTE block[2] = {(BYTE)nCode, (BYTE)nCode};
    WriteRegisterBlock(0x006B, 2, block);
    // Recorded whatever SetPowerLineFrequency returned, so the menu check follows the request.
    CurrentPowerLineCode = nCode;
    WriteRegister(0xFF98, bSaved);
    // The lines are read by whoever watches the program's output.
    fflush(stdout);
}

void CMonitorDlg::OnFrequency50()
{
    SwitchFrequency(POWERLINE_50HZ);
}

void CMonitorDlg::OnFrequency60()
{
    SwitchFrequency(POWERLINE_60HZ);
}

void CMonitorDlg::ApplyFrequencyCheckMark(HMENU hPopup)
{
    // 1 (50 Hz) is odd and checks "50Hz"; 2 and 0 (none known yet) both check "60Hz". Only one
    // item is set, which suffices because ShowPopupMenu loads a fresh menu each time.
    if (CurrentPowerLineCode % 2 == 1)
        CheckMenuItem(hPopup, ID_FREQUENCY_50HZ, MF_BYCOMMAND | MF_CHECKED);
    else
        CheckMenuItem(hPopup, ID_FREQUENCY_60HZ, MF_BYCOMMAND | MF_CHECKED);
}
