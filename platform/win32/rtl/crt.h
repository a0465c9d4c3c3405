#pragma once
// C runtime and shlwapi helpers with their Windows semantics.

namespace rtl {

inline constexpr int kMaxDrive = 3;   // _MAX_DRIVE
inline constexpr int kMaxDir = 256;   // _MAX_DIR
inline constexpr int kMaxFname = 256; // _MAX_FNAME
inline constexpr int kMaxExt = 256;   // _MAX_EXT

// _splitpath: splits `path` into drive ("C:"), directory (up to and including
// the last '\' or '/'), file name and extension (from the last '.' of the last
// component). Any output may be null; outputs must hold kMaxDrive, kMaxDir,
// kMaxFname and kMaxExt chars and are cut to fit. A null path gives empty parts.
void splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// StrToIntA: an optional leading '-' then decimal digits up to the first
// non-digit; 0 when there are none (or for a null string). No blanks or '+'
// are skipped. Overflow wraps around like the 32-bit arithmetic it mirrors.
int str_to_int(const char* s);

}  // namespace rtl
