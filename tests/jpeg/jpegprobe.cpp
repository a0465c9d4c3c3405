// A program of the machine that drives JpegFile and prints what came out as
// "key=value" lines, for the tests outside to check.
#include <string>

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "JpegFile.h"
#include "Snapshot.h"

extern "C" {
#include <jpeglib.h>
}

// A small fixed-seed generator, so that a failing case can be replayed.
static unsigned int g_nRandom = 1;
// Xorshift step with shifts 13, 17 and 5 on a 32-bit state; a state of zero would stay zero for
// good, which is why Fuzz maps a seed of 0 to 1.
static unsigned int Random()
{
    g_nRandom ^= g_nRandom << 13;
    g_nRandom ^= g_nRandom >> 17;
    g_nRandom ^= g_nRandom << 5;
    return g_nRandom;
}

// "flat:R,G,B", "gradient" or "noise".
static BYTE* MakePicture(const char* pszPattern, UINT nWidth, UINT nHeight)
{
    // The extra byte means even a 0-by-N picture gives a real allocation that the caller can
    // delete[].
    BYTE* p = new BYTE[(size_t)nWidth * nHeight * 3 + 1];
    int r = 0, g = 0, b = 0;
    // Flat only when all three numbers parse, so "flat:1,2" and any unknown name fall through to
    // the gradient branch.
    BOOL bFlat = sscanf(pszPattern, "flat:%d,%d,%d", &r, &g, &b) == 3;
    for (UINT y = 0; y < nHeight; y++)
        for (UINT x = 0; x < nWidth; x++)
        {
            BYTE* px = p + ((size_t)y * nWidth + x) * 3;
            if (bFlat)
            {
                px[0] = (BYTE)r;
                px[1] = (BYTE)g;
                px[2] = (BYTE)b;
            }
            else if (strcmp(pszPattern, "noise") == 0)
            {
                // Noise draws on the shared generator state, so the picture depends on what was
                // drawn before it.
                px[0] = (BYTE)Random();
                px[1] = (BYTE)Random();
                px[2] = (BYTE)Random();
            }
            else
            {
                // Dividing by width-1 makes the last column reach 255 (width 13: x=12 gives
                // 12*255/12=255); the guard keeps a one-pixel width from dividing by zero. Blue
                // stays below 127 because x+y is always less than width+height.
                px[0] = (BYTE)(x * 255 / (nWidth > 1 ? nWidth - 1 : 1));
                px[1] = (BYTE)(y * 255 / (nHeight > 1 ? nHeight - 1 : 1));
                px[2] = (BYTE)((x + y) * 127 / (nWidth + nHeight));
            }
        }
    return p;
}

static void PrintPicture(BYTE* p, UINT nWidth, UINT nHeight)
{
    // Width and height are printed as the caller holds them, even when the picture is null.
    printf("result=%d\nwidth=%u\nheight=%u\n", p != NULL, nWidth, nHeight);
    if (p == NULL)
        return;
    size_t n = (size_t)nWidth * nHeight;
    size_t nNonZero = 0;
    BOOL bGreyEqual = TRUE;
    for (size_t i = 0; i < n; i++)
    {
        const BYTE* px = p + i * 3;
        // Counts channel bytes, not pixels, so the figure runs from 0 to 3*n.
        nNonZero += (px[0] != 0) + (px[1] != 0) + (px[2] != 0);
        // Stays TRUE only if every pixel has three equal channels, and is TRUE for an empty
        // picture.
        if (px[0] != px[1] || px[1] != px[2])
            bGreyEqual = FALSE;
    }
    printf("nonzero=%u\ngreyequal=%d\n", (unsigned)nNonZero, bGreyEqual);
    if (n > 0)
        printf("first=%d,%d,%d\n", p[0], p[1], p[2]);
}

// A JPEG written with the library directly, for kinds JpegFile never writes.
static int WriteDirect(const char* pszPath, const char* pszKind, UINT nWidth, UINT nHeight)
{
    FILE* f = fopen(pszPath, "wb");
    if (f == NULL)
        return 0;
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = nWidth;
    cinfo.image_height = nHeight;
    // Only "cmyk" gets four components; every other kind is RGB, and "baseline" or an unknown kind
    // keeps the library defaults.
    BOOL bCmyk = strcmp(pszKind, "cmyk") == 0;
    cinfo.input_components = bCmyk ? 4 : 3;
    cinfo.in_color_space = bCmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (strcmp(pszKind, "progressive") == 0)
        jpeg_simple_progression(&cinfo);
    // One restart interval per MCU row, so the file carries restart markers.
    if (strcmp(pszKind, "restart") == 0)
        cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    // Each row is filled with a fixed pattern (i*7 + scanline*13, cut to a byte), so the same
    // arguments give the same file.
    std::string row(nWidth * cinfo.input_components, '\0');
    while (cinfo.next_scanline < cinfo.image_height)
    {
        for (size_t i = 0; i < row.size(); i++)
            row[i] = (char)(i * 7 + cinfo.next_scanline * 13);
        JSAMPROW r = (JSAMPROW)&row[0];
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(f);
    return 1;
}

static std::string ReadAll(const char* pszPath)
{
    std::string s;
    FILE* f = fopen(pszPath, "rb");
    if (f == NULL)
        return s;
    char buf[4096];
    size_t n;
    // Reads in 4096-byte blocks until fread returns 0; a missing file gives an empty string.
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

static BOOL WriteAll(const char* pszPath, const std::string& s)
{
    FILE* f = fopen(pszPath, "wb");
    if (f == NULL)
        return FALSE;
    // Success needs both the full byte count written and a clean fclose.
    BOOL bOk = fwrite(s.data(), 1, s.size(), f) == s.size();
    return fclose(f) == 0 && bOk;
}

// The lowest free descriptor: a call that left a file open pushes it up.
static int NextDescriptor(const char* pszPath)
{
    // The C runtime hands out the lowest free descriptor, so the same open returns the same number
    // unless something else kept one open; -1 if the file cannot be opened.
    FILE* f = fopen(pszPath, "rb");
    if (f == NULL)
        return -1;
    int fd = fileno(f);
    fclose(f);
    return fd;
}

static std::string Mutate(const std::string& seed)
{
    std::string s = seed;
    // One to four edits, each at a position inside the current length; the loop stops early if an
    // edit empties the string.
    int nEdits = 1 + Random() % 4;
    for (int i = 0; i < nEdits && !s.empty(); i++)
    {
        size_t at = Random() % s.size();
        switch (Random() % 6)
        {
        // Overwriting a byte takes two of the six cases, so it is twice as likely as any other
        // edit.
        case 0:
        case 1:
            s[at] = (char)Random();
            break;
        case 2:
            s[at] ^= (char)(1 << (Random() % 8));
            break;
        case 3:
            // Truncates at the chosen position; since at < size this always shortens the data.
            s.resize(at);
            break;
        case 4:
            s.insert(at, 1 + Random() % 8, (char)Random());
            break;
        case 5:
            // Erasing past the end is clamped by std::string, so near the end this just cuts the
            // tail.
            s.erase(at, 1 + Random() % 16);
            break;
        }
    }
    return s;
}

static int Fuzz(const char* pszFolder, unsigned int nCases, unsigned int nSeed)
{
    std::string strFolder = pszFolder;
    std::string strInput = strFolder + "\\fuzz.jpg";
    std::string strSeed = strFolder + "\\seed.jpg";
    // Seeds come from the three library-written kinds at 24x16 plus a grey 13x9 file at quality 50
    // from JpegFile. Each is written to the same seed.jpg and read back before the next overwrite.
    const char* kinds[] = {"baseline", "progressive", "restart"};
    std::string seeds[5];
    int nSeeds = 0;
    for (const char* kind : kinds)
    {
        WriteDirect(strSeed.c_str(), kind, 24, 16);
        seeds[nSeeds++] = ReadAll(strSeed.c_str());
    }
    BYTE* pGrey = MakePicture("gradient", 13, 9);
    JpegFile::WriteRgb(strSeed.c_str(), pGrey, 13, 9, FALSE, 50);
    delete[] pGrey;
    seeds[nSeeds++] = ReadAll(strSeed.c_str());
    // A seed under 100 bytes, including an empty read, is taken as not written.
    for (int i = 0; i < nSeeds; i++)
        if (seeds[i].size() < 100)
        {
            printf("error=seed %d not written\n", i);
            return 1;
        }

    // Reseeding after the seeds are built (the gradient seed uses no random numbers) makes the
    // cases depend only on nSeed.
    g_nRandom = nSeed ? nSeed : 1;
    int fdBefore = NextDescriptor(strSeed.c_str());
    unsigned int nDecoded = 0, nRefused = 0, nLeaks = 0;
    for (unsigned int i = 0; i < nCases; i++)
    {
        std::string data = Mutate(seeds[Random() % nSeeds]);
        if (!WriteAll(strInput.c_str(), data))
        {
            printf("error=cannot write case %u\n", i);
            return 1;
        }
        // Preset to 99 so a decode that leaves the size untouched still gives a defined value to
        // loop over.
        UINT w = 99, h = 99;
        BYTE* p = JpegFile::ReadRgb(strInput.c_str(), &w, &h);
        if (p != NULL)
        {
            // Touch every byte of the announced size.
            unsigned int sum = 0;
            for (size_t k = 0; k < (size_t)w * h * 3; k++)
                sum += p[k];
            (void)sum;
            nDecoded++;
        }
        else
            nRefused++;
        delete[] p;
        // After a reported leak the baseline is taken again, so one leaked descriptor is reported
        // once and later cases are measured from the new level.
        if (NextDescriptor(strSeed.c_str()) != fdBefore)
        {
            printf("leak=case %u\n", i);
            nLeaks++;
            fdBefore = NextDescriptor(strSeed.c_str());
        }
    }
    // decoded plus refused always equals cases.
    printf("cases=%u\ndecoded=%u\nrefused=%u\nleaks=%u\n", nCases, nDecoded, nRefused, nLeaks);
    return 0;
}

static std::string Rows(const BYTE* p, size_t n)
{
    return std::string((const char*)p, n);
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* verb = argv[1];

    // Example: "write out.jpg 16 8 1 75 gradient"; the colour flag and quality go to WriteRgb as
    // parsed integers.
    if (strcmp(verb, "write") == 0 && argc >= 8)
    {
        // write PATH W H COLOUR QUALITY PATTERN
        UINT w = atoi(argv[3]), h = atoi(argv[4]);
        BYTE* p = MakePicture(argv[7], w, h);
        BOOL b = JpegFile::WriteRgb(argv[2], p, w, h, atoi(argv[5]), atoi(argv[6]));
        delete[] p;
        printf("write=%d\n", b);
        return 0;
    }
    if (strcmp(verb, "capture") == 0 && argc >= 3)
    {
        // capture FOLDER: takes a snapshot into FOLDER, which is written a
        // band at a time, and says whether it is byte for byte the file
        // WriteRgb makes of the whole frame converted at once.
        CString strFolder = argv[2];
        CSnapshot().Capture(0, strFolder);
        FILE* pFile = fopen("C:\\WINDOWS\\KrSnap.pre", "rb");
        BYTE header[4] = {0, 0, 0, 0};
        // Exits with 1 if the raw frame file is missing or holds fewer than 3 header bytes.
        if (pFile == NULL || fread(header, 1, 3, pFile) != 3)
            return 1;
        RawSnapshotHeader info;
        DecodeRawHeader(header, &info);
        DWORD nData = RawDataSize(info.nFormat, info.nWidth, info.nHeight);
        BYTE* pRaw = new BYTE[nData + 1];
        BYTE* pRgb = new BYTE[(size_t)info.nWidth * info.nHeight * 3 + 1];
        BOOL bRead = fread(pRaw, 1, nData, pFile) == nData;
        fclose(pFile);
        // Short-circuit: conversion and the whole-frame write happen only after the full raw data
        // was read.
        BOOL bWhole = bRead && ConvertRawFrame(info, pRaw, pRgb) &&
                      JpegFile::WriteRgb(strFolder + "whole.jpg", pRgb, info.nWidth, info.nHeight,
                                         TRUE, SnapshotQuality(info.nFormat));
        // No separator is added, so FOLDER must end in a backslash for these paths to land inside
        // it.
        std::string banded = ReadAll(strFolder + "KR0000.jpg"), whole = ReadAll(strFolder + "whole.jpg");
        printf("width=%u\nheight=%u\nwhole=%d\nsize=%u\nsame=%d\n", info.nWidth, info.nHeight,
               bWhole, (unsigned)banded.size(), !banded.empty() && banded == whole);
        delete[] pRaw;
        delete[] pRgb;
        return 0;
    }
    if (strcmp(verb, "read") == 0 && argc >= 3)
    {
        UINT w = 99, h = 99;
        BYTE* p = JpegFile::ReadRgb(argv[2], &w, &h);
        PrintPicture(p, w, h);
        delete[] p;
        return 0;
    }
    if (strcmp(verb, "roundtrip") == 0 && argc >= 8)
    {
        // roundtrip PATH W H COLOUR QUALITY PATTERN: the largest difference
        // per byte between what was written and what came back (for grey,
        // against the grey value of the pixel).
        UINT w = atoi(argv[3]), h = atoi(argv[4]);
        BOOL bColor = atoi(argv[5]);
        BYTE* p = MakePicture(argv[7], w, h);
        BOOL b = JpegFile::WriteRgb(argv[2], p, w, h, bColor, atoi(argv[6]));
        UINT rw = 0, rh = 0;
        // The file is read back whether or not the write reported success.
        BYTE* q = JpegFile::ReadRgb(argv[2], &rw, &rh);
        printf("write=%d\n", b);
        PrintPicture(q, rw, rh);
        // maxdiff is printed only when the read-back size matches the written one.
        if (q != NULL && rw == w && rh == h)
        {
            int nMax = 0;
            for (size_t i = 0; i < (size_t)w * h; i++)
                for (int c = 0; c < 3; c++)
                {
                    const BYTE* px = p + i * 3;
                    // The grey value truncates the weighted sum: a pixel of (255,0,0) gives
                    // 0.299*255=76.245, so 76.
                    int want = bColor ? px[c]
                                      : (int)(0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]);
                    int d = abs(want - q[i * 3 + c]);
                    if (d > nMax)
                        nMax = d;
                }
            printf("maxdiff=%d\n", nMax);
        }
        delete[] p;
        delete[] q;
        return 0;
    }
    if (strcmp(verb, "direct") == 0 && argc >= 6)
    {
        // direct PATH KIND W H: a file written by the library itself.
        printf("write=%d\n", WriteDirect(argv[2], argv[3], atoi(argv[4]), atoi(argv[5])));
        return 0;
    }
    if (strcmp(verb, "buffers") == 0)
    {
        // Rows of two bytes: "aa" "bb" "cc" ...
        for (UINT n = 0; n <= 4; n++)
        {
            // Eight bytes hold up to four rows of two; n runs 0 to 4, so the zero-row case is also
            // printed.
            BYTE rows[8];
            for (UINT i = 0; i < n * 2; i++)
                rows[i] = (BYTE)('a' + i / 2);
            BOOL b = JpegFile::FlipRows(rows, 2, n);
            // With n=0, Rows gives an empty string, so the line ends right after the colon.
            printf("flip%u=%d:%s\n", n, b, Rows(rows, n * 2).c_str());
        }
        BYTE px[] = {'1', '2', '3', '4', '5', '6'};
        // Two pixels by one row cover all six bytes; the second call on the same buffer shows
        // whether swapping twice restores it.
        BOOL b1 = JpegFile::SwapRedBlue(px, 2, 1);
        printf("swap=%d:%s\n", b1, Rows(px, 6).c_str());
        BOOL b2 = JpegFile::SwapRedBlue(px, 2, 1);
        printf("swaptwice=%d:%s\n", b2, Rows(px, 6).c_str());
        printf("swapnull=%d\nflipnull=%d\n", JpegFile::SwapRedBlue(NULL, 2, 1),
               JpegFile::FlipRows(NULL, 2, 1));
        BYTE one[3] = {1, 2, 3};
        // A null buffer, a zero width and a zero height, each written on its own.
        printf("writenull=%d\nwritew0=%d\nwriteh0=%d\n",
               JpegFile::WriteRgb("C:\\Tests\\null.jpg", NULL, 1, 1, TRUE, 75),
               JpegFile::WriteRgb("C:\\Tests\\w0.jpg", one, 0, 1, TRUE, 75),
               JpegFile::WriteRgb("C:\\Tests\\h0.jpg", one, 1, 0, FALSE, 75));
        return 0;
    }
    if (strcmp(verb, "fuzz") == 0 && argc >= 5)
        return Fuzz(argv[2], strtoul(argv[3], NULL, 10), strtoul(argv[4], NULL, 10));
    // An unknown verb or too few arguments gives exit code 2, as no verb does.
    return 2;
}
