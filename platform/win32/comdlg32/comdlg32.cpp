// The common file dialogs: a modal dialog with a file-name edit control. The
// name typed is completed (folder, default extension), checked as the flags
// ask, and handed back with its offsets.
#define NOMINMAX
#include <algorithm>
#include <cstring>
#include <string>

#include "../user32/dlgbuild.h"
#include "commdlg.h"

namespace {

// The dialog's two controls use these IDs, so the template built in run and the handler in
// file_proc refer to the same edit control and label.
constexpr WORD kNameLabel = stc3;
constexpr WORD kNameEdit = edt1;

// Thread-local so that CommDlgExtendedError reports the outcome of the latest dialog call on the
// calling thread; run resets it to 0 at the start of each call.
thread_local DWORD t_error = 0;

// Lives on run's stack for as long as the modal dialog is open; file_proc reaches it through the
// dialog's DWL_USER slot.
struct Request {
  LPOPENFILENAMEA ofn;
  bool save;
  // The caller's lpstrTitle, or "Save As" / "Open" when none is given; it is used for the caption
  // and for every message box.
  std::string title;
};

// Writes is_dir only when the path exists, so callers must set a default value before calling.
bool exists(const std::string& path, bool* is_dir = nullptr) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  if (is_dir) *is_dir = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

// Index of the first character after the last '\', '/' or ':', or 0 when there is none. For
// example, "C:\dir\a.txt" gives 7, "C:a" gives 2, and "C:\dir\" gives its full length.
size_t name_offset(const std::string& p) {
  size_t i = p.find_last_of("\\/:");
  return i == std::string::npos ? 0 : i + 1;
}

// The full path the typed name means, or empty when it cannot mean one.
std::string complete(const Request& r, std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // Only a pair of quotes around the whole name is stripped. A quote anywhere else is rejected by
  // the next check.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty() || name.find_first_of("*?<>|\"") != std::string::npos) return {};
  std::string full = name;
  // A drive path such as "C:\x" or a UNC path such as "\\srv\x" is used as it is; anything else is
  // resolved against a folder.
  bool absolute = (name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/')) ||
                  (name.size() >= 2 && name[0] == '\\' && name[1] == '\\');
  if (!absolute) {
    std::string dir;
    if (r.ofn->lpstrInitialDir && *r.ofn->lpstrInitialDir) {
      dir = r.ofn->lpstrInitialDir;
    } else {
      // If GetCurrentDirectoryA fails or would need a larger buffer, dir stays empty and the name
      // is used unchanged.
      char buf[MAX_PATH];
      DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
      if (n && n < sizeof buf) dir.assign(buf, n);
    }
    // A name rooted without a drive takes the drive of the folder. For example, the folder
    // "C:\work" and the name "\notes" give "C:\notes".
    if (name[0] == '\\' && dir.size() >= 2 && dir[1] == ':') {
      full = dir.substr(0, 2) + name;
    } else {
      if (!dir.empty() && dir.back() != '\\') dir += '\\';
      full = dir + name;
    }
  }
  size_t off = name_offset(full);
  // A name that ends in a separator has no file part, so it is rejected.
  if (off == full.size()) return {};
  // The dot search starts at the file part, so a dot in a folder name does not stop the default
  // extension. For example, "C:\a.b\c" with the default extension "txt" becomes "C:\a.b\c.txt".
  if (full.find('.', off) == std::string::npos && r.ofn->lpstrDefExt && *r.ofn->lpstrDefExt)
    full += std::string(".") + r.ofn->lpstrDefExt;
  return full;
}

// Checks the chosen path as the flags ask; false keeps the dialog open.
bool accept(HWND dlg, Request& r, const std::string& full) {
  DWORD flags = r.ofn->Flags;
  size_t off = name_offset(full);
  // This takes the folder part without its trailing separator. For "C:\x" that gives "C:", which
  // the next line turns into "C:\" so that a drive root is tested as a folder.
  std::string dir = off > 1 ? full.substr(0, off - 1) : full.substr(0, off);
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  bool is_dir = false;
  // An existing folder keeps the dialog open without showing a message.
  if (exists(full, &is_dir) && is_dir) return false;  // a folder: a person would open it
  // The folder is always checked when saving; when opening, it is checked only if one of the two
  // flags asks for it.
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) || r.save) {
    bool d = false;
    if (!exists(dir, &d) || !d) {
      MessageBoxA(dlg, (full + "\nPath does not exist.\nCheck the path and try again.").c_str(),
                  r.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  bool there = exists(full);
  if ((flags & OFN_FILEMUSTEXIST) && !there) {
    MessageBoxA(dlg, (full + "\nFile not found.\nCheck the file name and try again.").c_str(),
                r.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Any answer other than Yes keeps the dialog open so that another name can be typed.
  if (r.save && (flags & OFN_OVERWRITEPROMPT) && there) {
    std::string text = full.substr(off) + " already exists.\nDo you want to replace it?";
    if (MessageBoxA(dlg, text.c_str(), r.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return false;
  }
  return true;
}

// Writes the result into the caller's structure; false when it does not fit.
bool hand_back(Request& r, const std::string& full) {
  OPENFILENAMEA& o = *r.ofn;
  // The path plus its terminator must fit. For example, "C:\a.txt" needs 9 characters, so an
  // nMaxFile of 8 fails here.
  if (full.size() + 1 > o.nMaxFile) {
    // The size needed goes into the first two bytes, as the caller expects.
    if (o.nMaxFile >= 2) {
      // The required size is capped at 0xFFFF so that it fits in the WORD.
      WORD need = static_cast<WORD>(std::min<size_t>(full.size() + 1, 0xFFFF));
      std::memcpy(o.lpstrFile, &need, 2);
    }
    t_error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(o.lpstrFile, full.c_str(), full.size() + 1);
  size_t off = name_offset(full);
  o.nFileOffset = static_cast<WORD>(off);
  size_t dot = full.find_last_of('.');
  // With no extension, this points at the terminator. For "C:\dir\a.txt", nFileOffset is 7 and
  // nFileExtension is 9.
  o.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= off ? dot + 1 : full.size());
  if (o.lpstrFileTitle && o.nMaxFileTitle) {
    std::string title = full.substr(off);
    // The title is cut to nMaxFileTitle - 1 characters so that the terminator always fits.
    size_t n = std::min<size_t>(title.size(), o.nMaxFileTitle - 1);
    std::memcpy(o.lpstrFileTitle, title.data(), n);
    o.lpstrFileTitle[n] = 0;
  }
  std::string ext = dot != std::string::npos && dot >= off ? full.substr(dot + 1) : "";
  // The flag is set only when a default extension was given and the chosen extension differs from
  // it, ignoring case; in every other case it is cleared.
  if (o.lpstrDefExt && lstrcmpiA(ext.c_str(), o.lpstrDefExt) != 0)
    o.Flags |= OFN_EXTENSIONDIFFERENT;
  else
    o.Flags &= ~OFN_EXTENSIONDIFFERENT;
  return true;
}

INT_PTR CALLBACK file_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* r = reinterpret_cast<Request*>(lp);
      SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
      SetWindowTextA(dlg, r->title.c_str());
      // The caller's lpstrFile, if it is not empty, becomes the initial name in the edit control.
      if (r->ofn->lpstrFile && *r->ofn->lpstrFile) SetDlgItemTextA(dlg, kNameEdit, r->ofn->lpstrFile);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* r = reinterpret_cast<Request*>(GetWindowLongA(dlg, DWL_USER));
      // Commands that arrive before WM_INITDIALOG has stored the request are left to the default
      // handling.
      if (!r) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK: {
          char buf[MAX_PATH * 2];
          GetDlgItemTextA(dlg, kNameEdit, buf, sizeof buf);
          std::string full = complete(*r, buf);
          // Returning TRUE without calling EndDialog keeps the dialog open after a rejected name.
          if (full.empty() || !accept(dlg, *r, full)) return TRUE;
          // -2 is distinct from -1, which DialogBoxIndirectParamA returns when it fails, so run
          // does not report a dialog failure here. Instead it returns FALSE with hand_back's error
          // code.
          EndDialog(dlg, hand_back(*r, full) ? IDOK : -2);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// The size of the structure with the fields that Windows 2000 added.
constexpr DWORD kOpenFileNameSize500 = 88;

BOOL run(LPOPENFILENAMEA ofn, bool save) {
  t_error = 0;
  // Only the two known structure sizes are accepted.
  if (!ofn || (ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A &&
               ofn->lStructSize != kOpenFileNameSize500)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || !ofn->nMaxFile) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  Request r{ofn, save, ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open")};
  dlgbuild::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE, 0, 0,
                       0, 280, 60, "", 8, "MS Sans Serif");
  t.add(0x82, SS_LEFT, 7, 10, 50, 8, kNameLabel, "File &name:");
  t.add(0x81, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 60, 8, 150, 12, kNameEdit, "");
  t.add(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 220, 7, 50, 14, IDOK, save ? "&Save" : "&Open");
  t.add(0x80, BS_PUSHBUTTON | WS_TABSTOP, 220, 25, 50, 14, IDCANCEL, "Cancel");
  INT_PTR res = DialogBoxIndirectParamA(nullptr, t.get(), ofn->hwndOwner, file_proc,
                                        reinterpret_cast<LPARAM>(&r));
  if (res == -1) {
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // Cancel and a buffer that is too small both return FALSE. They differ only by
  // CommDlgExtendedError, which gives 0 for Cancel and FNERR_BUFFERTOOSMALL for the small buffer.
  return res == IDOK;
}

}  // namespace

extern "C" {

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return run(ofn, true); }
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return run(ofn, false); }
DWORD WINAPI CommDlgExtendedError(void) { return t_error; }

// Returns -1 for a null path or one that ends in a separator. It returns the required size
// including the terminator when buf is null or too small, and 0 after copying the title.
short WINAPI GetFileTitleA(LPCSTR file, LPSTR buf, WORD size) {
  if (!file) return -1;
  std::string f = file;
  std::string title = f.substr(name_offset(f));
  if (title.empty()) return -1;
  if (!buf || size < title.size() + 1) return static_cast<short>(title.size() + 1);
  std::memcpy(buf, title.c_str(), title.size() + 1);
  return 0;
}

}  // extern "C"
