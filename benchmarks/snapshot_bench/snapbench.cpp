// A program of the machine: times the whole "Take Picture" capture (request
// to JPEG file), the raw-to-RGB conversion alone and the JPEG write alone on
// the frame the camera gives, and leaves that RGB picture as a PPM file for
// the command-line encoder. Prints "name=milliseconds" lines (medians).
//   snapbench ROUNDS
#include <algorithm>
#include <chrono>
#include <vector>

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include "JpegFile.h"
#include "Snapshot.h"

static const char kFolder[] = "C:\\Tests\\Snapshot\\";
static const char kRawPath[] = "C:\\WINDOWS\\KrSnap.pre";

static double Milliseconds()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? atoi(argv[1]) : 10;
    if (nRounds < 1)
        nRounds = 1;
    CreateDirectoryA("C:\\Tests", NULL);
    CreateDirectoryA(kFolder, NULL);
    CString strJpeg = CString(kFolder) + "KR0000.jpg";

    std::vector<double> whole, convert, write;
    CSnapshot snapshot;
    snapshot.Capture(0, kFolder);  // warm-up: libraries loaded, files cached
    for (int i = 0; i < nRounds; i++)
    {
        DeleteFileA(strJpeg);
        double t0 = Milliseconds();
        snapshot.Capture(0, kFolder);
        whole.push_back(Milliseconds() - t0);
        if (GetFileAttributesA(strJpeg) == INVALID_FILE_ATTRIBUTES)
        {
            fprintf(stderr, "snapbench: no picture was written\n");
            return 1;
        }
    }

    std::vector<BYTE> raw = ReadFileBytes(kRawPath);
    if (raw.size() < 3)
        return 1;
    BYTE header[4] = {raw[0], raw[1], raw[2], 0};
    RawSnapshotHeader info;
    DecodeRawHeader(header, &info);
    DWORD nData = RawDataSize(info.nFormat, info.nWidth, info.nHeight);
    if (nData == 0 || raw.size() < 3 + (size_t)nData)
        return 1;
    std::vector<BYTE> rgb((size_t)info.nWidth * info.nHeight * 3);
    for (int i = 0; i < nRounds; i++)
    {
        double t0 = Milliseconds();
        ConvertRawFrame(info, &raw[3], rgb.data());
        convert.push_back(Milliseconds() - t0);
        t0 = Milliseconds();
        JpegFile::WriteRgb(strJpeg, rgb.data(), info.nWidth, info.nHeight, TRUE,
                           SnapshotQuality(info.nFormat));
        write.push_back(Milliseconds() - t0);
    }

    FILE* ppm = fopen("C:\\Tests\\snap.ppm", "wb");
    if (ppm == NULL)
        return 1;
    fprintf(ppm, "P6\n%u %u\n255\n", info.nWidth, info.nHeight);
    fwrite(rgb.data(), 1, rgb.size(), ppm);
    fclose(ppm);

    printf("width=%u\nheight=%u\nquality=%d\n", info.nWidth, info.nHeight,
           SnapshotQuality(info.nFormat));
    printf("whole_ms=%.3f\nconvert_ms=%.3f\nwrite_ms=%.3f\n", Median(whole), Median(convert),
           Median(write));
    return 0;
}
