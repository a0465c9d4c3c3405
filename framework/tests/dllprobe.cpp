// A shared library with an application object of its own, as a hook
// library has: its initialisation sees the library's own instance handle.
#include <afxwin.h>

static HINSTANCE g_hInstanceSeen = NULL;
static BOOL g_bOwnApp = FALSE;

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    g_hInstanceSeen = AfxGetInstanceHandle();
    g_bOwnApp = AfxGetApp() == this;
    return TRUE;
  }
};

CProbeApp theProbeApp;

extern "C" __attribute__((visibility("default"))) HINSTANCE ProbeInstanceSeen() { return g_hInstanceSeen; }
extern "C" __attribute__((visibility("default"))) BOOL ProbeAppWasOwn() { return g_bOwnApp; }
