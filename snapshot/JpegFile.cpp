#include <new>

#include "JpegFile.h"

#include <afxwin.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

extern "C" {
#include <jpeglib.h>
}

// The library's error manager followed by the jump back into the operation
// that owns it; the library hands JpegErrorExit the manager's address.
struct JpegErrorManager
{
    struct jpeg_error_mgr pub;
    jmp_buf setjmpBuffer;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    JpegErrorManager* pError = (JpegErrorManager*)cinfo->err;
    char szBuffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, szBuffer);
    MessageBoxA(NULL, szBuffer, "JPEG Fatal Error", MB_ICONERROR);
    longjmp(pError->setjmpBuffer, 1);
}

// Warnings go to the user; decoding goes on.
static void JpegOutputMessage(j_common_ptr cinfo)
{
    char szBuffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, szBuffer);
    MessageBoxA(GetActiveWindow(), szBuffer, "JPEG Error", MB_OK);
}

static void SetupErrorManager(JpegErrorManager* pError)
{
    jpeg_std_error(&pError->pub);
    pError->pub.error_exit = JpegErrorExit;
    pError->pub.output_message = JpegOutputMessage;
}

static void ReportCantOpen(LPCSTR lpszWho, const CString& strPath)
{
    CString strText;
    strText.Format("%s :\nCan't open %s\n", lpszWho, (LPCSTR)strPath);
    AfxMessageBox(strText);
}

BYTE* JpegFile::ReadRgb(CString strPath, UINT* pWidth, UINT* pHeight)
{
    if (pWidth)
        *pWidth = 0;
    if (pHeight)
        *pHeight = 0;

    FILE* pFile = fopen(strPath, "rb");
    if (pFile == NULL)
    {
        ReportCantOpen("JPEG", strPath);
        return NULL;
    }

    // Everything the jump back must release lives outside the jump's reach:
    // the codec object and the file before it, the result in a volatile.
    struct jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    BYTE* volatile pResult = NULL;
    cinfo.err = &jerr.pub;
    SetupErrorManager(&jerr);
    if (setjmp(jerr.setjmpBuffer))
    {
        jpeg_destroy_decompress(&cinfo);
        fclose(pFile);
        delete[] pResult;
        return NULL;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, pFile);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);

    // The size is worked out wide: a header can announce more than a 32-bit
    // process can hold, and that is the same as running out of memory.
    unsigned long long cbResult =
        (unsigned long long)cinfo.output_width * 3 * cinfo.output_height;
    BYTE* pNew = NULL;
    if (cbResult <= 0x7FFFFFFFull)
        pNew = new (std::nothrow) BYTE[(size_t)cbResult];
    if (pNew == NULL)
    {
        AfxMessageBox("JpegFile :\nOut of memory", MB_ICONERROR);
        jpeg_destroy_decompress(&cinfo);
        fclose(pFile);
        return NULL;
    }
    // Rows of other component counts are not copied: they come out black.
    if (cinfo.out_color_components != 1 && cinfo.out_color_components != 3)
        memset(pNew, 0, (size_t)cbResult);
    pResult = pNew;

    if (pWidth)
        *pWidth = cinfo.output_width;
    if (pHeight)
        *pHeight = cinfo.output_height;

    // Rows are decoded straight into the result: a colour row is the
    // result's row as it is, a grey row goes into the last third of its
    // result row and is spread over the pixels from the front, where
    // writing pixel x never reaches a grey value not yet read. Only other
    // component counts need the library's own row.
    size_t cbRow = (size_t)cinfo.output_width * 3;
    int nComponents = cinfo.out_color_components;
    JSAMPARRAY pOther = NULL;
    if (nComponents != 1 && nComponents != 3)
        pOther = (*cinfo.mem->alloc_sarray)(
            (j_common_ptr)&cinfo, JPOOL_IMAGE, cinfo.output_width * cinfo.output_components, 1);

    while (cinfo.output_scanline < cinfo.output_height)
    {
        BYTE* pDest = pResult + (size_t)cinfo.output_scanline * cbRow;
        JSAMPROW pRow = pDest;
        if (nComponents == 1)
            pRow = pDest + cbRow - cinfo.output_width;
        // The file source never suspends; a zero here would loop for ever.
        if (jpeg_read_scanlines(&cinfo, pOther != NULL ? pOther : &pRow, 1) != 1)
            break;
        if (nComponents == 1)
        {
            const JSAMPLE* pGrey = pRow;
            for (UINT x = 0; x < cinfo.output_width; x++)
            {
                BYTE grey = pGrey[x];
                pDest[0] = pDest[1] = pDest[2] = grey;
                pDest += 3;
            }
        }
    }

    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(pFile);
    return pResult;
}

// The compression of WriteRgb and WriteRgbRows. Rows are taken from pRows
// (width x components bytes each) or, without it, from the source a band
// at a time into pBand.
static BOOL Compress(const CString& strPath, UINT nWidth, UINT nHeight, BOOL bColor, int nQuality,
                     BYTE* pRows, JpegRowSource pfnSource, void* pContext, BYTE* pBand)
{
    struct jpeg_compress_struct cinfo;
    JpegErrorManager jerr;
    FILE* volatile pFile = NULL;
    cinfo.err = &jerr.pub;
    SetupErrorManager(&jerr);
    if (setjmp(jerr.setjmpBuffer))
    {
        jpeg_destroy_compress(&cinfo);
        if (pFile != NULL)
        {
            // What was written so far is no picture: leave none behind.
            fclose(pFile);
            DeleteFileA(strPath);
        }
        return FALSE;
    }

    jpeg_create_compress(&cinfo);
    pFile = fopen(strPath, "wb");
    if (pFile == NULL)
    {
        ReportCantOpen("JpegFile", strPath);
        jpeg_destroy_compress(&cinfo);
        return FALSE;
    }

    jpeg_stdio_dest(&cinfo, pFile);
    cinfo.image_width = nWidth;
    cinfo.image_height = nHeight;
    if (bColor)
    {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    else
    {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, nQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    size_t cbRow = bColor ? (size_t)nWidth * 3 : (size_t)nWidth;
    while (cinfo.next_scanline < cinfo.image_height)
    {
        UINT nFirst = cinfo.next_scanline;
        UINT nRows = 1;
        BYTE* pFirst = pRows != NULL ? pRows + (size_t)nFirst * cbRow : pBand;
        if (pRows == NULL)
        {
            nRows = nHeight - nFirst < (UINT)JpegFile::BandRows ? nHeight - nFirst
                                                                 : (UINT)JpegFile::BandRows;
            if (!pfnSource(pContext, nFirst, nRows, pBand))
            {
                jpeg_destroy_compress(&cinfo);
                fclose(pFile);
                DeleteFileA(strPath);
                return FALSE;
            }
        }
        for (UINT i = 0; i < nRows; i++)
        {
            JSAMPROW pRow = pFirst + (size_t)i * cbRow;
            jpeg_write_scanlines(&cinfo, &pRow, 1);
        }
    }

    jpeg_finish_compress(&cinfo);
    // The last bytes reach the disk only now; a file cut short is removed.
    BOOL bClosed = fclose(pFile) == 0;
    pFile = NULL;
    jpeg_destroy_compress(&cinfo);
    if (!bClosed)
    {
        DeleteFileA(strPath);
        return FALSE;
    }
    return TRUE;
}

BOOL JpegFile::WriteRgb(CString strPath, BYTE* pBuffer, UINT nWidth, UINT nHeight, BOOL bColor,
                        int nQuality)
{
    if (pBuffer == NULL || nWidth == 0 || nHeight == 0)
        return FALSE;

    BYTE* pGrey = NULL;
    if (!bColor)
    {
        unsigned long long cbGrey = (unsigned long long)nWidth * nHeight;
        if (cbGrey <= 0x7FFFFFFFull)
            pGrey = new (std::nothrow) BYTE[(size_t)cbGrey];
        if (pGrey == NULL)
        {
            AfxMessageBox("Memory error");
            return FALSE;
        }
        const BYTE* pSrc = pBuffer;
        for (size_t i = 0; i < (size_t)cbGrey; i++)
        {
            pGrey[i] = (BYTE)(0.299 * pSrc[0] + 0.587 * pSrc[1] + 0.114 * pSrc[2]);
            pSrc += 3;
        }
    }
    BOOL bWritten = Compress(strPath, nWidth, nHeight, bColor, nQuality, bColor ? pBuffer : pGrey,
                             NULL, NULL, NULL);
    delete[] pGrey;
    return bWritten;
}

BOOL JpegFile::WriteRgbRows(CString strPath, UINT nWidth, UINT nHeight, int nQuality,
                            JpegRowSource pfnSource, void* pContext)
{
    if (pfnSource == NULL || nWidth == 0 || nHeight == 0)
        return FALSE;
    unsigned long long cbBand = (unsigned long long)nWidth * 3 * BandRows;
    BYTE* pBand = NULL;
    if (cbBand <= 0x7FFFFFFFull)
        pBand = new (std::nothrow) BYTE[(size_t)cbBand];
    if (pBand == NULL)
    {
        AfxMessageBox("Memory error");
        return FALSE;
    }
    BOOL bWritten = Compress(strPath, nWidth, nHeight, TRUE, nQuality, NULL, pfnSource, pContext,
                             pBand);
    delete[] pBand;
    return bWritten;
}

BOOL JpegFile::SwapRedBlue(BYTE* pBuffer, UINT nWidth, UINT nHeight)
{
    if (pBuffer == NULL)
        return FALSE;
    size_t nPixels = (size_t)nWidth * nHeight;
    for (size_t i = 0; i < nPixels; i++)
    {
        BYTE b = pBuffer[0];
        pBuffer[0] = pBuffer[2];
        pBuffer[2] = b;
        pBuffer += 3;
    }
    return TRUE;
}

BOOL JpegFile::FlipRows(BYTE* pBuffer, UINT nRowBytes, UINT nRows)
{
    if (pBuffer == NULL)
        return FALSE;
    BYTE* pTemp = new (std::nothrow) BYTE[nRowBytes ? nRowBytes : 1];
    if (pTemp == NULL)
        return FALSE;
    // Widened: (n + 1) / 2 must not wrap for the largest count.
    for (unsigned long long i = 0; i < ((unsigned long long)nRows + 1) / 2; i++)
    {
        BYTE* pTop = pBuffer + (size_t)i * nRowBytes;
        BYTE* pBottom = pBuffer + (size_t)(nRows - 1 - i) * nRowBytes;
        memcpy(pTemp, pTop, nRowBytes);
        memmove(pTop, pBottom, nRowBytes);
        memcpy(pBottom, pTemp, nRowBytes);
    }
    delete[] pTemp;
    return TRUE;
}
