// Speed of JpegFile against libjpeg called directly with the same settings on
// the same buffer and the same files, round by round. A program of the machine; prints
// "name=megapixels per second" lines and leaves the picture as a PPM file for
// the command-line tools to be timed on.
#include <chrono>
#include <vector>

#include "pairs.h"  // before the Win32 headers, which define min and max

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "JpegFile.h"

extern "C" {
#include <jpeglib.h>
}

static const UINT kWidth = 1280, kHeight = 1024;

static double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the wrapper does, without the wrapper: the limit it can reach.
static BOOL DirectWrite(const char* pszPath, BYTE* pBuffer, int nQuality)
{
    FILE* f = fopen(pszPath, "wb");
    if (f == NULL)
        return FALSE;
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, nQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = pBuffer + (size_t)cinfo.next_scanline * kWidth * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return fclose(f) == 0;
}

static BYTE* DirectRead(const char* pszPath)
{
    FILE* f = fopen(pszPath, "rb");
    if (f == NULL)
        return NULL;
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    size_t cbRow = (size_t)cinfo.output_width * cinfo.output_components;
    BYTE* p = new BYTE[cbRow * cinfo.output_height];
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = p + (size_t)cinfo.output_scanline * cbRow;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return p;
}

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? atoi(argv[1]) : 10;
    const char* pszWrapper = "C:\\Tests\\bench_wrapper.jpg";
    const char* pszDirect = "C:\\Tests\\bench_direct.jpg";

    // A picture with smooth areas and some texture, like a camera's.
    std::vector<BYTE> picture((size_t)kWidth * kHeight * 3);
    unsigned int seed = 12345;
    for (UINT y = 0; y < kHeight; y++)
        for (UINT x = 0; x < kWidth; x++)
        {
            seed = seed * 1103515245 + 12345;
            int noise = (seed >> 16) % 24;
            BYTE* px = &picture[((size_t)y * kWidth + x) * 3];
            px[0] = (BYTE)(x * 200 / kWidth + noise);
            px[1] = (BYTE)(y * 200 / kHeight + noise);
            px[2] = (BYTE)(((x / 64 + y / 64) % 2) * 150 + noise);
        }
    FILE* ppm = fopen("C:\\Tests\\bench.ppm", "wb");
    if (ppm == NULL)
        return 1;
    fprintf(ppm, "P6\n%u %u\n255\n", kWidth, kHeight);
    fwrite(picture.data(), 1, picture.size(), ppm);
    fclose(ppm);

    // Each round times the wrapper and the direct use side by side (which
    // goes first changes from round to round), so that both meet the same
    // machine; the figures are the medians of the per-round ratios.
    double mp = kWidth * kHeight / 1e6;
    int qualities[] = {75, 100};
    for (int q : qualities)
    {
        bench::Pairs write, read;
        for (int i = 0; i < nRounds; i++)
        {
            double tWrite[2] = {0, 0}, tRead[2] = {0, 0};  // [0] direct, [1] wrapper
            BOOL bWrapperFirst = i % 2 == 0;
            for (int side = 0; side < 2; side++)
            {
                BOOL bWrapper = (side == 0) == bWrapperFirst;
                double t0 = Seconds();
                BOOL bOk = bWrapper
                               ? JpegFile::WriteRgb(pszWrapper, picture.data(), kWidth, kHeight,
                                                    TRUE, q)
                               : DirectWrite(pszDirect, picture.data(), q);
                double t1 = Seconds();
                UINT w = 0, h = 0;
                BYTE* p = bWrapper ? JpegFile::ReadRgb(pszWrapper, &w, &h) : DirectRead(pszDirect);
                double t2 = Seconds();
                if (!bOk || p == NULL)
                    return 1;
                delete[] p;
                tWrite[bWrapper] = t1 - t0;
                tRead[bWrapper] = t2 - t1;
            }
            write.add(tWrite[0], tWrite[1]);
            read.add(tRead[0], tRead[1]);
        }
        struct
        {
            const char* op;
            const bench::Pairs& pairs;
        } figures[] = {{"write", write}, {"read", read}};
        for (auto& f : figures)
        {
            bench::PairedFigure v = f.pairs.figure();
            printf("q%d_%s_direct=%.1f\nq%d_%s_wrapper=%.1f\n", q, f.op, mp / (v.base_us / 1e6), q,
                   f.op, mp / (v.call_us / 1e6));
            printf("q%d_%s_ratio=%.4f\nq%d_%s_q1=%.4f\nq%d_%s_q3=%.4f\n", q, f.op, v.ratio, q, f.op,
                   v.ratio_q1, q, f.op, v.ratio_q3);
        }
    }
    return 0;
}
