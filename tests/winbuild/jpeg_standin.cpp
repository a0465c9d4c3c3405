// Stands in for libjpeg's entry points in the Windows link of KrMnt.exe: the
// link proves that the program's references resolve against the library's
// interface. Nothing of it runs.
#include <windows.h>
#include <stdio.h>

extern "C" {
#include <jpeglib.h>
}

extern "C" {

struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err) { return err; }
void jpeg_CreateCompress(j_compress_ptr, int, size_t) {}
void jpeg_CreateDecompress(j_decompress_ptr, int, size_t) {}
void jpeg_destroy_compress(j_compress_ptr) {}
void jpeg_destroy_decompress(j_decompress_ptr) {}
void jpeg_stdio_dest(j_compress_ptr, FILE*) {}
void jpeg_stdio_src(j_decompress_ptr, FILE*) {}
void jpeg_set_defaults(j_compress_ptr) {}
void jpeg_set_quality(j_compress_ptr, int, boolean) {}
void jpeg_start_compress(j_compress_ptr, boolean) {}
JDIMENSION jpeg_write_scanlines(j_compress_ptr, JSAMPARRAY, JDIMENSION) { return 0; }
void jpeg_finish_compress(j_compress_ptr) {}
int jpeg_read_header(j_decompress_ptr, boolean) { return 0; }
boolean jpeg_start_decompress(j_decompress_ptr) { return FALSE; }
JDIMENSION jpeg_read_scanlines(j_decompress_ptr, JSAMPARRAY, JDIMENSION) { return 0; }
boolean jpeg_finish_decompress(j_decompress_ptr) { return FALSE; }

}
