// Which countries use 50 Hz mains, by the system locale's country code.
#include "Frequency.h"

#include <shlwapi.h>
#include <stddef.h>

// International telephone country codes of the 50 Hz countries, as ranges.
static const struct
{
    short first;
    short last;
} kFiftyHertzCodes[] = {
    {7, 7},     {20, 20},   {27, 27},   {30, 34},   {36, 36},   {39, 41},   {43, 49},
    {54, 54},   {56, 56},   {60, 62},   {64, 66},   {84, 84},   {86, 86},   {90, 95},
    {98, 98},   {212, 213}, {216, 216}, {218, 218}, {220, 230}, {232, 238}, {240, 242},
    {244, 245}, {248, 258}, {260, 269}, {291, 291}, {298, 299}, {350, 359}, {370, 372},
    {374, 377}, {380, 381}, {385, 387}, {389, 389}, {420, 421}, {500, 500}, {590, 591},
    {594, 595}, {598, 599}, {670, 670}, {673, 676}, {678, 679}, {682, 682}, {685, 687},
    {850, 850}, {852, 853}, {855, 856}, {880, 880}, {960, 965}, {967, 968}, {971, 977},
    {992, 995}, {998, 998},
};

// Scans the ranges in order, both ends inclusive: 49 lies in {43, 49} and gives 1, while 1 lies in
// no range and gives 0.
int IsFiftyHertzCountryCode(int nCountryCode)
{
    for (size_t i = 0; i < sizeof(kFiftyHertzCodes) / sizeof(kFiftyHertzCodes[0]); i++)
    {
        if (nCountryCode >= kFiftyHertzCodes[i].first && nCountryCode <= kFiftyHertzCodes[i].last)
            return 1;
    }
    return 0;
}

int IsFiftyHertzCountry()
{
    char szCountry[500] = "";
    // LOCALE_ICOUNTRY yields the country code as decimal text; StrToIntA turns text holding no
    // number into 0, which is in no range, so such a locale counts as 60 Hz.
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, szCountry, sizeof(szCountry));
    return IsFiftyHertzCountryCode(StrToIntA(szCountry));
}
