// A program of the machine: times, in one loop, the whole "Take Picture"
// capture (request to JPEG file), the in-process encode of the same picture
// (JpegFile::WriteRgb) and the raw-to-RGB conversion alone, done in place for
// BGR24 as the capture does it. Prints "name=value" lines: medians in
// milliseconds and the per-round ratios' medians with their quartiles, and
// leaves the RGB picture as a PPM file for the command-line encoder.
//   snapbench ROUNDS
#include <algorithm>
#include <chrono>
#include <vector>

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "JpegFile.h"
#include "Snapshot.h"
#include "pairs.h"

static const char kFolder[] = "C:\\Tests\\Snapshot\\";
static const char kRawPath[] = "C:\\WINDOWS\\KrSnap.pre";

static double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static std::vector<BYTE> ReadFileBytes(const char* pszPath)
{
    std::vector<BYTE> bytes;
    FILE* f = fopen(pszPath, "rb");
    if (f == NULL)
        return bytes;
    BYTE chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

static void Print(const char* name, const bench::Pairs& pairs)
{
    bench::PairedFigure f = pairs.figure();
    printf("%s=%.4f\n%s_q1=%.4f\n%s_q3=%.4f\n", name, f.ratio, name, f.ratio_q1, name,
           f.ratio_q3);
}

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? atoi(argv[1]) : 10;
    if (nRounds < 1)
        nRounds = 1;
    CreateDirectoryA("C:\\Tests", NULL);
    CreateDirectoryA(kFolder, NULL);
    CString strJpeg = CString(kFolder) + "KR0000.jpg";
    const char* pszEncoded = "C:\\Tests\\encoded.jpg";

    CSnapshot snapshot;
    snapshot.Capture(0, kFolder);  // warm-up: libraries loaded, files cached
    std::vector<BYTE> raw = ReadFileBytes(kRawPath);
    if (raw.size() < 3)
        return 1;
    BYTE header[4] = {raw[0], raw[1], raw[2], 0};
    RawSnapshotHeader info;
    DecodeRawHeader(header, &info);
    DWORD nData = RawDataSize(info.nFormat, info.nWidth, info.nHeight);
    if (nData == 0 || raw.size() < 3 + (size_t)nData)
        return 1;
    size_t nRgb = (size_t)info.nWidth * info.nHeight * 3;
    std::vector<BYTE> rgb(nRgb), work(nRgb > nData ? nRgb : nData);
    ConvertRawFrame(info, &raw[3], rgb.data());
    int nQuality = SnapshotQuality(info.nFormat);

    // whole / encode and convert / whole, round by round.
    bench::Pairs wholeByEncode, convertByWhole;
    std::vector<double> whole, encode, convert;
    for (int i = 0; i < nRounds; i++)
    {
        DeleteFileA(strJpeg);
        double t0 = Seconds();
        snapshot.Capture(0, kFolder);
        double tWhole = Seconds() - t0;
        if (GetFileAttributesA(strJpeg) == INVALID_FILE_ATTRIBUTES)
        {
            fprintf(stderr, "snapbench: no picture was written\n");
            return 1;
        }

        t0 = Seconds();
        BOOL bWritten = JpegFile::WriteRgb(pszEncoded, rgb.data(), info.nWidth, info.nHeight,
                                           TRUE, nQuality);
        double tEncode = Seconds() - t0;
        if (!bWritten)
            return 1;

        // BGR24 is converted where it was read, as the capture does.
        const BYTE* pSource = &raw[3];
        if (info.nFormat == SNAP_FMT_BGR24)
        {
            memcpy(work.data(), &raw[3], nData);
            pSource = work.data();
        }
        t0 = Seconds();
        ConvertRawFrame(info, pSource, work.data());
        double tConvert = Seconds() - t0;
        if (memcmp(work.data(), rgb.data(), nRgb) != 0)
        {
            fprintf(stderr, "snapbench: the conversion gave another picture\n");
            return 1;
        }

        whole.push_back(tWhole);
        encode.push_back(tEncode);
        convert.push_back(tConvert);
        wholeByEncode.add(tEncode, tWhole);
        convertByWhole.add(tWhole, tConvert);
    }

    // The capture and the encode alone made the same file of the same
    // picture, or the figures compare different work.
    if (ReadFileBytes(strJpeg) != ReadFileBytes(pszEncoded))
    {
        fprintf(stderr, "snapbench: the capture wrote another file than the encode\n");
        return 1;
    }

    FILE* ppm = fopen("C:\\Tests\\snap.ppm", "wb");
    if (ppm == NULL)
        return 1;
    fprintf(ppm, "P6\n%u %u\n255\n", info.nWidth, info.nHeight);
    fwrite(rgb.data(), 1, rgb.size(), ppm);
    fclose(ppm);

    double tConvert = bench::quantile(convert, 0.5);
    printf("width=%u\nheight=%u\nquality=%d\n", info.nWidth, info.nHeight, nQuality);
    printf("whole_ms=%.3f\nencode_ms=%.3f\nconvert_ms=%.3f\n", bench::quantile(whole, 0.5) * 1e3,
           bench::quantile(encode, 0.5) * 1e3, tConvert * 1e3);
    printf("convert_mpx_s=%.1f\n", tConvert > 0 ? info.nWidth * info.nHeight / tConvert / 1e6 : 0);
    Print("whole_by_encode", wholeByEncode);
    Print("convert_by_whole", convertByWhole);
    return 0;
}
