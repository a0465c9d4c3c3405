// JPEG files to and from plain RGB buffers, over libjpeg.
//
// An RGB buffer holds width x height pixels of 3 bytes (red, green, blue),
// top row first, rows packed without alignment. Buffers returned here are
// allocated with new[]; the caller owns them and frees them with delete[].
#ifndef JPEGFILE_H
#define JPEGFILE_H

#include <afx.h>

struct jpeg_common_struct;

// Fills nRows rows of an RGB picture, from row nFirst on, into pRows (rows
// packed as in an RGB buffer). FALSE ends the picture as failed.
typedef BOOL (*JpegRowSource)(void* pContext, UINT nFirst, UINT nRows, BYTE* pRows);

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

    // Writes a colour picture whose rows a source gives a band at a time,
    // as WriteRgb writes a buffer, without the whole picture in memory. A
    // source that fails leaves no file behind and shows no message.
    static BOOL WriteRgbRows(CString strPath, UINT nWidth, UINT nHeight, int nQuality,
                             JpegRowSource pfnSource, void* pContext);

    // Rows a source is asked for at a time (the last band may be shorter):
    // a multiple of 16, so that bands of a 4:2:0 picture keep their chroma.
    enum { BandRows = 16 };

    // Exchanges the first and third byte of every pixel: RGB <-> BGR.
    static BOOL SwapRedBlue(BYTE* pBuffer, UINT nWidth, UINT nHeight);

    // Reverses the order of the rows: top-down <-> bottom-up.
    static BOOL FlipRows(BYTE* pBuffer, UINT nRowBytes, UINT nRows);
};

// The library's fatal-error routine while JpegFile works: shows the library's
// message and jumps back into the operation, which cleans up and fails.
void JpegErrorExit(struct jpeg_common_struct* cinfo);

#endif
