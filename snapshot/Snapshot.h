// CSnapshot: asks the camera driver for a still frame, plays the shutter
// sound and turns the driver's raw frame file into a JPEG file.
#ifndef SNAPSHOT_H
#define SNAPSHOT_H

#include <afx.h>

// Pixel format codes of the raw snapshot file.
#define SNAP_FMT_BGR24 0
#define SNAP_FMT_I420 1
#define SNAP_FMT_YUY2 3

#define STILL_CAPTURE_PROPERTY 8

// The JPEG file of the last snapshot; empty before the first one.
extern CString LastSnapshotPath;

class CSnapshot
{
public:
    void Capture(int nNumber, CString strFolder);
};

// Header of the raw file: format code and size, with the size overrides.
struct RawSnapshotHeader
{
    int nFormat;
    UINT nWidth;
    UINT nHeight;
};
void DecodeRawHeader(const BYTE header[4], RawSnapshotHeader* pHeader);

// Bytes of pixel data a format needs, 0 for a format that is not converted.
DWORD RawDataSize(int nFormat, UINT nWidth, UINT nHeight);

// YUV to red, green, blue as the camera's frames need it.
void YuvToRgb(int nY, int nU, int nV, BYTE* pRgb);

// Convert pixel data into a top-row-first RGB buffer of width x height x 3.
void ConvertI420(const BYTE* pData, UINT nWidth, UINT nHeight, BYTE* pRgb);
void ConvertYuy2(const BYTE* pData, UINT nWidth, UINT nHeight, BYTE* pRgb);

// The whole conversion of a raw frame's pixel data (RawDataSize bytes) into
// that RGB buffer, by format code; FALSE for a format that is not converted.
// BGR24 may be converted in place (pData the same buffer as pRgb).
BOOL ConvertRawFrame(const RawSnapshotHeader& info, const BYTE* pData, BYTE* pRgb);

// JPEG quality a format's picture is written with.
int SnapshotQuality(int nFormat);

#endif
