// JPEG files to and from plain RGB buffers, over libjpeg.
//
// An RGB buffer holds width x height pixels of 3 bytes (red, green, blue),
// top row first, rows packed without alignment. Buffers returned here are
// allocated with new[]; the caller owns them and frees them with delete[].
#ifndef JPEGFILE_H
#define JPEGFILE_H

#include <afx.h>

struct jpeg_common_struct;

class JpegFile
{
public:
    // Reads a JPEG file into a new RGB buffer. Null on failure, after a
    // message box. Both outputs are 0 until the picture's size is known; a
    // picture that fails while decoding leaves them at its size.
    static BYTE* ReadRgb(CString strPath, UINT* pWidth, UINT* pHeight);

    // Writes an RGB buffer as a baseline JPEG file with the given quality
    // (0-100), in colour or as one grey component. An existing file is
    // replaced; a write that fails leaves no file behind.
    static BOOL WriteRgb(CString strPath, BYTE* pBuffer, UINT nWidth, UINT nHeight,
                         BOOL bColor, int nQuality);

    // Exchanges the first and third byte of every pixel: RGB <-> BGR.
    static BOOL SwapRedBlue(BYTE* pBuffer, UINT nWidth, UINT nHeight);

    // Reverses the order of the rows: top-down <-> bottom-up.
    static BOOL FlipRows(BYTE* pBuffer, UINT nRowBytes, UINT nRows);
};

// The library's fatal-error routine while JpegFile works: shows the library's
// message and jumps back into the operation, which cleans up and fails.
void JpegErrorExit(struct jpeg_common_struct* cinfo);

#endif
