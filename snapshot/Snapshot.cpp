// The snapshot pipeline: still-capture request, shutter sound, raw frame to
// JPEG.
#include "Snapshot.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <mmsystem.h>

#include <CameraControl.h>

#include "JpegFile.h"
#include <Config.h>

CString LastSnapshotPath;

// The flag must clear within this much real time; a busy wait does not let
// a machine clock move, so the bound is taken from the performance counter.
#define STILL_CAPTURE_TIMEOUT_SECONDS 5

void DecodeRawHeader(const BYTE header[4], RawSnapshotHeader* pHeader)
{
    pHeader->nFormat = header[0];
    pHeader->nWidth = (UINT)header[1] * 8;
    pHeader->nHeight = (UINT)header[2] * 8;
    switch (pHeader->nHeight)
    {
    case 768:
        pHeader->nWidth = 1024;
        break;
    case 800:
    case 960:
    case 1024:
        pHeader->nWidth = 1280;
        break;
    }
}

DWORD RawDataSize(int nFormat, UINT nWidth, UINT nHeight)
{
    switch (nFormat)
    {
    case SNAP_FMT_BGR24:
        return nWidth * nHeight * 3;
    case SNAP_FMT_I420:
        return nWidth * nHeight * 3 / 2;
    case SNAP_FMT_YUY2:
        return nWidth * nHeight * 2;
    }
    return 0;
}

// Above 255 becomes 255, below 0 becomes 0, then truncation toward zero.
// The formula's values lie between -300 and 600, well inside an int, so
// truncating first and clamping the integer gives the same byte, and the
// compiler clamps an integer without branches (noisy pictures would
// mispredict them on every other pixel).
static inline BYTE ClampComponent(double value)
{
    int n = (int)value;
    n = n < 0 ? 0 : n;
    n = n > 255 ? 255 : n;
    return (BYTE)n;
}

void YuvToRgb(int nY, int nU, int nV, BYTE* pRgb)
{
    double u = nU - 128;
    double v = nV - 128;
    pRgb[0] = ClampComponent(nY + 1.4075 * v);
    pRgb[1] = ClampComponent(nY - 0.3455 * u - 0.7169 * v);
    pRgb[2] = ClampComponent(nY + 1.779 * u);
}

// The formula for a whole frame, with its work looked up rather than done
// again per pixel. Every entry is the formula's own double-precision value
// and the sums are made in the same order, so each result is exactly what
// YuvToRgb gives.
struct YuvTables
{
    BYTE red[256][256];   // [V][Y]: Y + 1.4075 v, clamped
    BYTE blue[256][256];  // [U][Y]: Y + 1.779 u, clamped
    double greenU[256];   // 0.3455 u
    double greenV[256];   // 0.7169 v

    YuvTables()
    {
        for (int c = 0; c < 256; c++)
        {
            double d = c - 128;
            for (int y = 0; y < 256; y++)
            {
                red[c][y] = ClampComponent(y + 1.4075 * d);
                blue[c][y] = ClampComponent(y + 1.779 * d);
            }
            greenU[c] = 0.3455 * d;
            greenV[c] = 0.7169 * d;
        }
    }
};

static const YuvTables& Tables()
{
    static const YuvTables s_tables;  // made on the first conversion
    return s_tables;
}

static inline void TableYuvToRgb(const YuvTables& t, int nY, int nU, int nV, BYTE* pRgb)
{
    pRgb[0] = t.red[nV][nY];
    pRgb[1] = ClampComponent(nY - t.greenU[nU] - t.greenV[nV]);
    pRgb[2] = t.blue[nU][nY];
}

void ConvertI420(const BYTE* pData, UINT nWidth, UINT nHeight, BYTE* pRgb)
{
    const YuvTables& t = Tables();
    const BYTE* pY = pData;
    const BYTE* pU = pData + nWidth * nHeight;
    const BYTE* pV = pData + nWidth * nHeight * 5 / 4;
    for (UINT y = 0; y < nHeight; y++)
    {
        const BYTE* pRowY = pY + y * nWidth;
        const BYTE* pRowU = pU + (y / 2) * (nWidth / 2);
        const BYTE* pRowV = pV + (y / 2) * (nWidth / 2);
        BYTE* pOut = pRgb + y * nWidth * 3;
        for (UINT x = 0; x < nWidth; x++)
            TableYuvToRgb(t, pRowY[x], pRowU[x / 2], pRowV[x / 2], pOut + x * 3);
    }
}

void ConvertYuy2(const BYTE* pData, UINT nWidth, UINT nHeight, BYTE* pRgb)
{
    const YuvTables& t = Tables();
    for (UINT y = 0; y < nHeight; y++)
    {
        // Widths are multiples of 8, so pixels always come in pairs.
        for (UINT x = 0; x + 1 < nWidth; x += 2)
        {
            const BYTE* pPair = pData + (y * nWidth + x) * 2;
            BYTE* pOut = pRgb + (y * nWidth + x) * 3;
            TableYuvToRgb(t, pPair[0], pPair[1], pPair[3], pOut);
            TableYuvToRgb(t, pPair[2], pPair[1], pPair[3], pOut + 3);
        }
    }
}

BOOL ConvertRawFrame(const RawSnapshotHeader& info, const BYTE* pData, BYTE* pRgb)
{
    switch (info.nFormat)
    {
    case SNAP_FMT_BGR24:
        if (pData != pRgb)
            memcpy(pRgb, pData, RawDataSize(info.nFormat, info.nWidth, info.nHeight));
        JpegFile::SwapRedBlue(pRgb, info.nWidth, info.nHeight);
        JpegFile::FlipRows(pRgb, info.nWidth * 3, info.nHeight);
        return TRUE;
    case SNAP_FMT_I420:
        ConvertI420(pData, info.nWidth, info.nHeight, pRgb);
        return TRUE;
    case SNAP_FMT_YUY2:
        ConvertYuy2(pData, info.nWidth, info.nHeight, pRgb);
        return TRUE;
    }
    return FALSE;
}

int SnapshotQuality(int nFormat)
{
    return nFormat == SNAP_FMT_BGR24 ? 100 : 75;
}

static double SecondsNow()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

// Asks for a frame; returns 1 when the request was written. The wait ends
// when the flag clears, at the first failed read, or after the time bound.
static int RequestStillFrame()
{
    CameraControl* pCamera = new CameraControl;
    pCamera->Open();
    CameraPropertyRecord record;
    memset(&record, 0, sizeof(record));
    pCamera->GetProperty(STILL_CAPTURE_PROPERTY, record);
    record.Words[7] = 1;
    int nWritten = pCamera->SetProperty(STILL_CAPTURE_PROPERTY, record);
    if (nWritten)
    {
        double start = SecondsNow();
        while (record.Words[7] == 1)
        {
            if (!pCamera->GetProperty(STILL_CAPTURE_PROPERTY, record))
                break;
            if (record.Words[7] == 1 && SecondsNow() - start > STILL_CAPTURE_TIMEOUT_SECONDS)
            {
                DebugTrace("still capture: the driver did not clear the flag");
                nWritten = 0;
                break;
            }
        }
        // A read that failed before the flag cleared means no frame either.
        if (record.Words[7] == 1)
            nWritten = 0;
    }
    pCamera->Close();
    delete pCamera;
    return nWritten;
}

void CSnapshot::Capture(int nNumber, CString strFolder)
{
    if (!RequestStillFrame())
        return;

    PlaySoundA("kaka.Wav", NULL, SND_ASYNC);

    char szRawPath[256] = "";
    GetWindowsDirectoryA(szRawPath, sizeof(szRawPath));
    strncat(szRawPath, "\\KrSnap.pre", sizeof(szRawPath) - strlen(szRawPath) - 1);

    BYTE header[4] = {0, 0, 0, 0};
    FILE* pFile = fopen(szRawPath, "r+b");
    size_t nHeader = 0;
    if (pFile != NULL)
    {
        nHeader = fread(header, 1, sizeof(header), pFile);
        fclose(pFile);
    }

    CString strName;
    strName.Format("KR%04d.jpg", nNumber);
    LastSnapshotPath = strFolder + strName;

    if (pFile == NULL || nHeader < 3)
        return;

    RawSnapshotHeader info;
    DecodeRawHeader(header, &info);
    // Formats that are not converted, and empty pictures, write nothing.
    DWORD nDataSize = RawDataSize(info.nFormat, info.nWidth, info.nHeight);
    if (nDataSize == 0)
        return;

    // BGR24 becomes RGB where it is read; the YUV formats need a second buffer.
    BOOL bInPlace = info.nFormat == SNAP_FMT_BGR24;
    BYTE* pRgb = (BYTE*)malloc(info.nWidth * info.nHeight * 3);
    BYTE* pData = bInPlace ? pRgb : (BYTE*)malloc(nDataSize);
    size_t nRead = 0;
    pFile = (pData != NULL && pRgb != NULL) ? fopen(szRawPath, "rb") : NULL;
    if (pFile != NULL)
    {
        if (fseek(pFile, 3, SEEK_SET) == 0)
            nRead = fread(pData, 1, nDataSize, pFile);
        fclose(pFile);
    }
    if (pFile == NULL || nRead < nDataSize)
    {
        DebugTrace("snapshot: %s holds %u of %u bytes of pixel data, nothing converted",
                   szRawPath, (unsigned)nRead, (unsigned)nDataSize);
        if (!bInPlace)
            free(pData);
        free(pRgb);
        return;
    }

    if (ConvertRawFrame(info, pData, pRgb))
        JpegFile::WriteRgb(LastSnapshotPath, pRgb, info.nWidth, info.nHeight, TRUE,
                           SnapshotQuality(info.nFormat));
    if (!bInPlace)
        free(pData);
    free(pRgb);
}
