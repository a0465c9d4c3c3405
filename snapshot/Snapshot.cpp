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

// The frame converters use SSE2 where the compiler targets it.
#if defined(__SSE2__) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define SNAP_SSE2
#include <emmintrin.h>
#endif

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

#ifdef SNAP_SSE2

// Sixteen pixels at a time with SSE2, in integers that give the formula's
// bytes. With u = U - 128 and v = V - 128, and Y an integer:
// - red and blue: Y + 1.4075 v and Y + 1.779 u are integers only at
//   v = 0 and u = 0 (14075 v and 1779 u are multiples of 10000 and 1000
//   nowhere else in -128..127), otherwise at least 0.001 away from one; the
//   formula's rounding errors are near 1e-14, so truncating it gives
//   Y + floor(1.4075 v) and Y + floor(1.779 u), clamped. floor(1.4075 v) is
//   v + floor(v * 26706 / 65536) and floor(1.779 u) is
//   2u + floor(u * -14483 / 65536) for every v and u of the range.
// - green: Y - (3455 u + 7169 v) / 10000 is either an integer or at least
//   1e-4 away from one, so it is Y + floor(-(3455 u + 7169 v) / 10000).
//   The sum is exact in 32 bits; (2n + 1) / 20000 lies at least 5e-5 from
//   an integer and its float product errs by at most 2e-5, so the float
//   floor is exact. Where the sum is a multiple of 10000, the formula's own
//   rounding gives one less for some Y at U = 30, V = 238 only: pixels with
//   that chroma take the formula itself.
// The chroma work is done once per sample, for all the pixels sharing it.
#define SNAP_QUIRK_U 30
#define SNAP_QUIRK_V 238

static inline __m128i FloorOfTenThousandth(__m128i n)
{
    __m128i twice = _mm_add_epi32(_mm_add_epi32(n, n), _mm_set1_epi32(1));
    __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(twice), _mm_set1_ps(1.0f / 20000.0f));
    __m128i t = _mm_cvttps_epi32(f);
    // Truncation rounds negative values up; one less where it did.
    return _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(t))));
}

// Offsets to add to Y for eight chroma samples (U and V as 16-bit values).
struct ChromaOffsets
{
    __m128i r, g, b;
};

static inline ChromaOffsets OffsetsOf(__m128i nU, __m128i nV)
{
    const __m128i c128 = _mm_set1_epi16(128);
    __m128i u = _mm_sub_epi16(nU, c128);
    __m128i v = _mm_sub_epi16(nV, c128);
    ChromaOffsets o;
    o.r = _mm_add_epi16(v, _mm_mulhi_epi16(v, _mm_set1_epi16(26706)));
    o.b = _mm_add_epi16(_mm_add_epi16(u, u), _mm_mulhi_epi16(u, _mm_set1_epi16(-14483)));
    // -3455 u - 7169 v, four samples per 32-bit product sum.
    const __m128i coeff = _mm_set1_epi32((int)(0xE3FF0000u | 0xF281u));
    __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(u, v), coeff);
    __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(u, v), coeff);
    o.g = _mm_packs_epi32(FloorOfTenThousandth(lo), FloorOfTenThousandth(hi));
    return o;
}

// True when one of the eight samples is the chroma the formula rounds on
// its own.
static inline BOOL HasQuirk(__m128i nU, __m128i nV)
{
    __m128i q = _mm_and_si128(_mm_cmpeq_epi16(nU, _mm_set1_epi16(SNAP_QUIRK_U)),
                              _mm_cmpeq_epi16(nV, _mm_set1_epi16(SNAP_QUIRK_V)));
    return _mm_movemask_epi8(q) != 0;
}

// Four pixels held as red, green, blue, 0 become 12 bytes: each 64-bit half
// is closed up to 6 bytes, then the upper half moves down next to the lower.
static inline __m128i CloseUp(__m128i px)
{
    const __m128i low24 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    __m128i halves = _mm_or_si128(_mm_and_si128(px, low24),
                                  _mm_andnot_si128(low24, _mm_srli_epi64(px, 8)));
    const __m128i first6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i next6 = _mm_set_epi32(0, -1, (int)0xFFFF0000u, 0);
    return _mm_or_si128(_mm_and_si128(halves, first6),
                        _mm_and_si128(_mm_srli_si128(halves, 2), next6));
}

// Stores sixteen pixels of 3 bytes: the first three groups with 16-byte
// stores whose last 4 bytes the next group writes again, the last exactly.
static inline void StoreRgb16(BYTE* pOut, __m128i r, __m128i g, __m128i b)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i rgLo = _mm_unpacklo_epi8(r, g);
    __m128i rgHi = _mm_unpackhi_epi8(r, g);
    __m128i bLo = _mm_unpacklo_epi8(b, zero);
    __m128i bHi = _mm_unpackhi_epi8(b, zero);
    _mm_storeu_si128((__m128i*)pOut, CloseUp(_mm_unpacklo_epi16(rgLo, bLo)));
    _mm_storeu_si128((__m128i*)(pOut + 12), CloseUp(_mm_unpackhi_epi16(rgLo, bLo)));
    _mm_storeu_si128((__m128i*)(pOut + 24), CloseUp(_mm_unpacklo_epi16(rgHi, bHi)));
    __m128i last = CloseUp(_mm_unpackhi_epi16(rgHi, bHi));
    _mm_storel_epi64((__m128i*)(pOut + 36), last);
    int nTail = _mm_cvtsi128_si32(_mm_srli_si128(last, 8));
    memcpy(pOut + 44, &nTail, 4);
}

// Sixteen pixels from their Y (16 bytes) and the offsets of their chroma,
// each offset serving two neighbouring pixels.
static inline void StorePixels16(BYTE* pOut, __m128i y, const ChromaOffsets& o)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i yLo = _mm_unpacklo_epi8(y, zero);
    __m128i yHi = _mm_unpackhi_epi8(y, zero);
    __m128i r = _mm_packus_epi16(_mm_add_epi16(yLo, _mm_unpacklo_epi16(o.r, o.r)),
                                 _mm_add_epi16(yHi, _mm_unpackhi_epi16(o.r, o.r)));
    __m128i g = _mm_packus_epi16(_mm_add_epi16(yLo, _mm_unpacklo_epi16(o.g, o.g)),
                                 _mm_add_epi16(yHi, _mm_unpackhi_epi16(o.g, o.g)));
    __m128i b = _mm_packus_epi16(_mm_add_epi16(yLo, _mm_unpacklo_epi16(o.b, o.b)),
                                 _mm_add_epi16(yHi, _mm_unpackhi_epi16(o.b, o.b)));
    StoreRgb16(pOut, r, g, b);
}

void ConvertI420(const BYTE* pData, UINT nWidth, UINT nHeight, BYTE* pRgb)
{
    const BYTE* pY = pData;
    const BYTE* pU = pData + nWidth * nHeight;
    const BYTE* pV = pData + nWidth * nHeight * 5 / 4;
    const __m128i zero = _mm_setzero_si128();
    UINT nBlocks = nWidth & ~15u;
    for (UINT y = 0; y < nHeight; y += 2)
    {
        // Two rows share a chroma row; a last odd row goes alone.
        UINT nRows = y + 1 < nHeight ? 2 : 1;
        const BYTE* pRowU = pU + (y / 2) * (nWidth / 2);
        const BYTE* pRowV = pV + (y / 2) * (nWidth / 2);
        for (UINT x = 0; x < nWidth; )
        {
            if (x < nBlocks)
            {
                __m128i u = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(pRowU + x / 2)), zero);
                __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(pRowV + x / 2)), zero);
                if (!HasQuirk(u, v))
                {
                    ChromaOffsets o = OffsetsOf(u, v);
                    for (UINT k = 0; k < nRows; k++)
                        StorePixels16(pRgb + ((y + k) * nWidth + x) * 3,
                                      _mm_loadu_si128((const __m128i*)(pY + (y + k) * nWidth + x)), o);
                    x += 16;
                    continue;
                }
            }
            // The formula itself, for the last pixels of a row and a block
            // with the chroma it rounds on its own.
            UINT nEnd = x < nBlocks ? x + 16 : nWidth;
            for (; x < nEnd; x++)
                for (UINT k = 0; k < nRows; k++)
                    YuvToRgb(pY[(y + k) * nWidth + x], pRowU[x / 2], pRowV[x / 2],
                             pRgb + ((y + k) * nWidth + x) * 3);
        }
    }
}

void ConvertYuy2(const BYTE* pData, UINT nWidth, UINT nHeight, BYTE* pRgb)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    UINT nBlocks = nWidth & ~15u;
    for (UINT y = 0; y < nHeight; y++)
    {
        const BYTE* pRow = pData + y * nWidth * 2;
        BYTE* pOut = pRgb + y * nWidth * 3;
        // Pixels come in pairs: Y0 U Y1 V.
        for (UINT x = 0; x + 1 < nWidth; )
        {
            if (x < nBlocks)
            {
                __m128i a = _mm_loadu_si128((const __m128i*)(pRow + x * 2));
                __m128i b = _mm_loadu_si128((const __m128i*)(pRow + x * 2 + 16));
                __m128i ca = _mm_srli_epi16(a, 8);  // U V U V ... of pixels 0-7
                __m128i cb = _mm_srli_epi16(b, 8);
                __m128i u = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(ca, 16), 16),
                                            _mm_srai_epi32(_mm_slli_epi32(cb, 16), 16));
                __m128i v = _mm_packs_epi32(_mm_srli_epi32(ca, 16), _mm_srli_epi32(cb, 16));
                if (!HasQuirk(u, v))
                {
                    __m128i luma = _mm_packus_epi16(_mm_and_si128(a, lowBytes),
                                                    _mm_and_si128(b, lowBytes));
                    StorePixels16(pOut + x * 3, luma, OffsetsOf(u, v));
                    x += 16;
                    continue;
                }
            }
            UINT nEnd = x < nBlocks ? x + 16 : nWidth;
            for (; x + 1 < nEnd; x += 2)
            {
                const BYTE* pPair = pRow + x * 2;
                YuvToRgb(pPair[0], pPair[1], pPair[3], pOut + x * 3);
                YuvToRgb(pPair[2], pPair[1], pPair[3], pOut + x * 3 + 3);
            }
        }
    }
}

#else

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

#endif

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

// Where the bands of a picture come from: the raw file, read a band at a
// time into pRaw (BGR24 straight into the band of rows) and converted.
struct RawBandSource
{
    FILE* pFile;
    RawSnapshotHeader info;
    BYTE* pRaw;
    BOOL bReadFailed;

    RawBandSource() : pFile(NULL), pRaw(NULL), bReadFailed(FALSE) {}
};

static BOOL ReadAt(FILE* pFile, long nOffset, BYTE* pBuffer, size_t nBytes)
{
    return fseek(pFile, nOffset, SEEK_SET) == 0 && fread(pBuffer, 1, nBytes, pFile) == nBytes;
}

// Rows nFirst to nFirst + nRows - 1 of the picture (nRows even, as every
// band of a picture whose height is a multiple of 8 is) into pRgb.
static BOOL ReadRawBand(void* pContext, UINT nFirst, UINT nRows, BYTE* pRgb)
{
    RawBandSource* pSource = (RawBandSource*)pContext;
    const RawSnapshotHeader& info = pSource->info;
    FILE* pFile = pSource->pFile;
    long nWidth = (long)info.nWidth, nHeight = (long)info.nHeight;
    BYTE* pRaw = pSource->pRaw;
    BOOL bRead = FALSE;
    switch (info.nFormat)
    {
    case SNAP_FMT_BGR24:
        // Stored bottom row first: the band's rows are the file's rows just
        // above the ones of the bands below it, in reverse.
        pRaw = pRgb;
        bRead = ReadAt(pFile, 3 + (nHeight - (long)nFirst - (long)nRows) * nWidth * 3, pRaw,
                       (size_t)nRows * nWidth * 3);
        break;
    case SNAP_FMT_I420:
        // The band's luma rows and its half as many chroma rows of each
        // plane, laid out as an I420 frame of the band's height.
        bRead = ReadAt(pFile, 3 + (long)nFirst * nWidth, pRaw, (size_t)nRows * nWidth) &&
                ReadAt(pFile, 3 + nWidth * nHeight + (long)(nFirst / 2) * (nWidth / 2),
                       pRaw + (size_t)nRows * nWidth, (size_t)(nRows / 2) * (nWidth / 2)) &&
                ReadAt(pFile, 3 + nWidth * nHeight * 5 / 4 + (long)(nFirst / 2) * (nWidth / 2),
                       pRaw + (size_t)nRows * nWidth * 5 / 4, (size_t)(nRows / 2) * (nWidth / 2));
        break;
    case SNAP_FMT_YUY2:
        bRead = ReadAt(pFile, 3 + (long)nFirst * nWidth * 2, pRaw, (size_t)nRows * nWidth * 2);
        break;
    }
    if (!bRead)
    {
        pSource->bReadFailed = TRUE;
        return FALSE;
    }
    RawSnapshotHeader band = info;
    band.nHeight = nRows;
    return ConvertRawFrame(band, pRaw, pRgb);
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

    // The picture goes from the raw file into the JPEG file a band of rows
    // at a time: nothing of its size is held in memory, and each band is
    // converted while it is still in the cache.
    RawBandSource source;
    source.info = info;
    source.pFile = fopen(szRawPath, "rb");
    source.pRaw = (BYTE*)malloc(RawDataSize(SNAP_FMT_YUY2, info.nWidth, JpegFile::BandRows));
    long nHave = -1;
    if (source.pFile != NULL && source.pRaw != NULL && fseek(source.pFile, 0, SEEK_END) == 0)
        nHave = ftell(source.pFile) - 3;
    if (source.pRaw == NULL)
    {
        DebugTrace("snapshot: no memory for a band of the picture, nothing converted");
    }
    else if (nHave < (long)nDataSize)
    {
        DebugTrace("snapshot: %s holds %u of %u bytes of pixel data, nothing converted",
                   szRawPath, (unsigned)(nHave > 0 ? nHave : 0), (unsigned)nDataSize);
    }
    else if (!JpegFile::WriteRgbRows(LastSnapshotPath, info.nWidth, info.nHeight,
                                     SnapshotQuality(info.nFormat), ReadRawBand, &source) &&
             source.bReadFailed)
    {
        DebugTrace("snapshot: %s could not be read to its end, no picture written", szRawPath);
    }
    if (source.pFile != NULL)
        fclose(source.pFile);
    free(source.pRaw);
}
